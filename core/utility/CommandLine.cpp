/*
 * Keeps the launch arguments by pointer and scans them afresh for each switch query.
 * ParseCommandLineSwitches has to run first: until then the count is 0 and every switch reads as
 * absent. The two mode flags are looked up once there and served from statics afterwards.
 */
#include "core/utility/CommandLine.h"
#include "core/utility/StringUtility.h"

namespace
{
int s_ArgumentCount = 0;
const char* const* s_Arguments = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;

// Index of the first argument equal to "-" + name, or -1.
int FindSwitch(const char* name)
{
    if (name == nullptr)
        return -1;
    std::string pattern = std::string("-") + name;
    for (int i = 0; i < s_ArgumentCount; ++i)
    {
        const char* argument = s_Arguments[i];
        if (argument != nullptr && StrICmp(argument, pattern.c_str()) == 0)
            return i;
    }
    return -1;
}
}

void ParseCommandLineSwitches(int argc, const char* const* argv)
{
    // A null argv or a non-positive argc gives a count of 0, which keeps FindSwitch from touching
    // the array.
    s_ArgumentCount = argv != nullptr && argc > 0 ? argc : 0;
    s_Arguments = argv;
    s_BatchMode = HasCommandLineArgument("batchmode");
    s_Automated = HasCommandLineArgument("automated");
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) >= 0;
}

std::vector<std::string> GetCommandLineArgumentValues(const char* name)
{
    std::vector<std::string> values;
    int index = FindSwitch(name);
    if (index < 0)
        return values;
    values.reserve(s_ArgumentCount);
    for (int i = index + 1; i < s_ArgumentCount; ++i)
    {
        const char* argument = s_Arguments[i] != nullptr ? s_Arguments[i] : "";
        // For "-size 4 -5" only "4" is collected: the leading '-' ends the list, so a negative
        // number can't be a value.
        if (argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstCommandLineArgumentValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineArgumentValues(name);
    return values.empty() ? std::string() : values[0];
}

bool IsBatchMode() { return s_BatchMode; }
bool IsAutomated() { return s_Automated; }
bool IsInteractiveSession() { return !s_BatchMode && !s_Automated; }
