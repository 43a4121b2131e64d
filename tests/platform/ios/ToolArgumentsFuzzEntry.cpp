/*
 * Feeds one fuzz input as a command line to one of three parsers and aborts when the result does
 * not follow from the words. The words become an argv, the chosen parser fills its arguments
 * struct, and the fields are then looked up in the same words. A status of -1 means the line was
 * taken, and most checks apply only then.
 */
#include "ToolArgumentsFuzzEntry.h"
#include "FuzzWords.h"
#include "platform/ios/LaunchArguments.h"
#include "platform/ios/ToolArguments.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace toolargumentsfuzz
{
using fuzzwords::Require;
using fuzzwords::Words;

// Counts at any position, for make-data, whose scene options stand alone and are not followed by a
// value.
size_t CountOf(const std::vector<std::string>& words, const std::string& word)
{
    return size_t(std::count(words.begin(), words.end(), word));
}

// How often the option stands in an option's place: an accepted command line
// of quarn-hostinfo or quarn-window is all option and value pairs, and a value
// may itself read like an option ("--profile --profile").
size_t OptionCount(const std::vector<std::string>& words, const std::string& option)
{
    size_t count = 0;
    // Starting at 1 skips the program name, and steps of 2 skip the values. In "quarn-hostinfo
    // --profile --profile" index 1 is counted and index 2 is passed over, so the count is 1.
    for (size_t i = 1; i < words.size(); i += 2)
        count += words[i] == option ? 1 : 0;
    return count;
}

// The value given after the option, when the words hold it once.
bool Given(const std::vector<std::string>& words, const std::string& option, const std::string& value)
{
    // Looks at each neighbouring pair. The bound on i + 1 keeps an option that is the last word
    // from reading past the end.
    for (size_t i = 1; i + 1 < words.size(); ++i)
        if (words[i] == option && words[i + 1] == value)
            return true;
    return false;
}
} // namespace toolargumentsfuzz

int ToolArgumentsFuzzOne(const uint8_t* data, size_t size)
{
    using namespace toolargumentsfuzz;
    if (size < 1)
        return 0;
    const int program = data[0] % 3;
    std::vector<std::string> words = Words(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    words.insert(words.begin(), program == 0 ? "quarn-hostinfo" : program == 1 ? "quarn-window" : "make-data");
    std::vector<const char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until the
    // checks are done. That is why the program name is inserted before this loop.
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    // Leaves out the closing null: an input of byte 1 and then "--frames", zero, "5" gives argc 3
    // and four argv entries.
    const int argc = int(words.size());
    int status = -1;
    if (program == 0)
    {
        ios::HostInfoArguments arguments;
        // A marker that works both ways: a refused line must leave it in place, and a taken line
        // must replace it with the given profile or an empty text.
        arguments.profilePath = "untouched";
        status = ios::ParseHostInfoArguments(argc, argv.data(), &arguments);
        if (status == -1)
        {
            // Each option was given at most once, and what was taken is its value.
            for (const char* option : {"--profile", "--data-home", "--bundle-root"})
                Require(OptionCount(words, option) <= 1);
            Require(arguments.profilePath.empty() || Given(words, "--profile", arguments.profilePath));
            Require(arguments.dataHome.empty() || Given(words, "--data-home", arguments.dataHome));
            Require(arguments.bundleRoot.empty() || Given(words, "--bundle-root", arguments.bundleRoot));
        }
        else
            Require(arguments.profilePath == "untouched");
    }
    else if (program == 1)
    {
        ios::WindowArguments arguments;
        status = ios::ParseWindowArguments(argc, argv.data(), &arguments);
        if (status == -1)
        {
            Require(arguments.frames >= 0 && arguments.frames <= ios::kMaximumFrameCount);
            Require(arguments.screenshot.empty() || (arguments.frames > 0 && Given(words, "--screenshot", arguments.screenshot)));
            Require(arguments.profilePath.empty() || Given(words, "--profile", arguments.profilePath));
            Require(arguments.dataHome.empty() || Given(words, "--data-home", arguments.dataHome));
            for (const char* option : {"--frames", "--screenshot", "--profile", "--data-home"})
                Require(OptionCount(words, option) <= 1);
            // 120 is the count that stands without --frames, so any other count must come from the
            // option. The reverse is not required, since "--frames 120" is valid too.
            Require(arguments.frames == 120 || OptionCount(words, "--frames") == 1);
        }
    }
    else
    {
        ios::MakeDataArguments arguments;
        status = ios::ParseMakeDataArguments(argc, argv.data(), &arguments);
        if (status == -1)
        {
            // The field holds the option word itself, dashes included, or nothing when no scene
            // option was given.
            Require(arguments.scenes.empty() || arguments.scenes == "--empty-scene" ||
                    arguments.scenes == "--render-check" || arguments.scenes == "--input-check");
            Require(CountOf(words, arguments.folder) >= 1);
            Require(arguments.scenes.empty() || CountOf(words, arguments.scenes) >= 1);
        }
    }
    Require(status == -1 || status == 0 || status == 2);
    return 0;
}
