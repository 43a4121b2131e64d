#include "platform/ios/InputScript.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <sys/stat.h>

namespace ios
{
namespace
{
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// A finite decimal number and nothing else (no blanks, no hexadecimal, no
// infinities).
bool ParseNumber(const std::string& text, double* out)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// The words of each line that has any, with its number (from 1); a '#'
// starts a comment to the end of its line.
std::vector<std::pair<int, std::vector<std::string>>> LinesOfWords(const std::string& text)
{
    std::vector<std::pair<int, std::vector<std::string>>> lines;
    int lineNumber = 0;
    size_t begin = 0;
    while (begin < text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> words = Words(line);
        if (!words.empty())
            lines.emplace_back(lineNumber, std::move(words));
    }
    return lines;
}

// Reads the file and parses it; the errors name the file (what names its role).
template<class T>
bool ReadAndParse(const std::string& path, const char* what,
                  bool (*parse)(const std::string&, std::vector<T>*, std::string*), std::vector<T>* out,
                  std::string* error)
{
    // Only a file is read: a folder would read as nothing at all, and a FIFO
    // would wait for a writer.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        if (error != nullptr)
            *error = std::string("cannot read the ") + what + " " + path + ": " +
                     (S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a file");
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        if (error != nullptr)
            *error = std::string("cannot read the ") + what + " " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
    {
        if (error != nullptr)
            *error = std::string("cannot read the ") + what + " " + path;
        return false;
    }
    std::string reason;
    if (!parse(text.str(), out, &reason))
    {
        if (error != nullptr)
            *error = std::string("the ") + what + " " + path + ": " + reason;
        return false;
    }
    return true;
}
} // namespace

bool ParseInputScript(const std::string& text, std::vector<InputScriptEntry>* out, std::string* error)
{
    std::vector<InputScriptEntry> entries;
    bool down[kInputScriptFingers] = {};
    double last = 0.0;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    for (const auto& [number, words] : LinesOfWords(text))
    {
        lineNumber = number;
        InputScriptEntry entry;
        entry.line = lineNumber;
        if (!ParseNumber(words[0], &entry.time) || entry.time < 0.0)
            return fail("the time must be a number of seconds of 0 or more: " + words[0]);
        if (entry.time < last)
            return fail("the time goes back: " + words[0]);
        if (words.size() < 2)
            return fail("an action (begin, move, end, wait or key) must follow the time");
        const std::string& action = words[1];
        size_t expected = 0;
        if (action == "begin")
            entry.action = InputScriptEntry::kBegin, expected = 5;
        else if (action == "move")
            entry.action = InputScriptEntry::kMove, expected = 5;
        else if (action == "end")
            entry.action = InputScriptEntry::kEnd, expected = 3;
        else if (action == "wait")
            entry.action = InputScriptEntry::kWait, expected = 2;
        else if (action == "key")
            entry.action = InputScriptEntry::kKey, expected = 4;
        else
            return fail("unknown action " + action);
        if (entry.action == InputScriptEntry::kKey)
        {
            if (words.size() != 4 || (words[3] != "down" && words[3] != "up"))
                return fail("key wants a key name and down or up: <name> down|up");
            entry.key = words[2];
            entry.pressed = words[3] == "down";
            last = entry.time;
            entries.push_back(entry);
            continue;
        }
        if (words.size() != expected)
            return fail(action + (expected == 5 ? " wants a finger and a point: <finger> <x> <y>"
                                  : expected == 3 ? " wants a finger"
                                                  : " takes nothing more"));
        if (expected >= 3)
        {
            double finger = 0.0;
            if (!ParseNumber(words[2], &finger) || finger != std::floor(finger) || finger < 0.0 ||
                finger >= kInputScriptFingers)
                return fail("a finger is a whole number from 0 to 9: " + words[2]);
            entry.finger = int(finger);
            if (entry.action == InputScriptEntry::kBegin && down[entry.finger])
                return fail("finger " + words[2] + " is already down");
            if (entry.action != InputScriptEntry::kBegin && !down[entry.finger])
                return fail("finger " + words[2] + " is not down");
            down[entry.finger] = entry.action != InputScriptEntry::kEnd;
        }
        if (expected == 5 && (!ParseNumber(words[3], &entry.x) || !ParseNumber(words[4], &entry.y)))
            return fail("a point is two numbers of screen points: " + words[3] + " " + words[4]);
        last = entry.time;
        entries.push_back(entry);
    }
    *out = std::move(entries);
    return true;
}

bool ReadInputScript(const std::string& path, std::vector<InputScriptEntry>* out, std::string* error)
{
    return ReadAndParse(path, "input script", &ParseInputScript, out, error);
}

bool ParseFrameTimes(const std::string& text, std::vector<double>* out, std::string* error)
{
    std::vector<double> times;
    for (const auto& [number, words] : LinesOfWords(text))
        for (const std::string& word : words)
        {
            double seconds = 0.0;
            if (!ParseNumber(word, &seconds) || !(seconds > 0.0) || seconds > kLongestFrameTime)
            {
                if (error != nullptr)
                    *error = "line " + std::to_string(number) +
                             ": a frame time is a number of seconds above 0 and at most 10: " + word;
                return false;
            }
            times.push_back(seconds);
        }
    if (times.empty())
    {
        if (error != nullptr)
            *error = "no frame time in it";
        return false;
    }
    *out = std::move(times);
    return true;
}

bool ReadFrameTimes(const std::string& path, std::vector<double>* out, std::string* error)
{
    return ReadAndParse(path, "frame times", &ParseFrameTimes, out, error);
}
}
