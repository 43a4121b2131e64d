/*
 * Turns the command lines of three small programs into option structs, or into an exit status once
 * help or a refusal has been printed. The first two readers walk option and value pairs themselves
 * and stop at the first problem, while the third takes out its scene options and leaves the other
 * words to ParseOperands. The structs are filled in only when the whole line was accepted, so
 * after a status of 0 or 2 the caller's struct is unchanged.
 */
#include "platform/ios/ToolArguments.h"
#include "platform/ios/LaunchArguments.h"
#include "platform/ios/ShownText.h"
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace ios
{
namespace
{
const char kHostInfoUsage[] =
    "usage: quarn-hostinfo [--profile FILE] [--data-home DIR] [--bundle-root DIR]\n"
    "Prints the application's folders, the device and the installed application as the\n"
    "device host and the shell's device services answer them.\n"
    "Exit status: 0 done; 1 the device host did not start; 2 the command line was refused.\n";

const char kWindowUsage[] =
    "usage: quarn-window [--frames N] [--screenshot FILE.png] [--profile FILE] [--data-home DIR]\n"
    "Shows the main display in an X11 window (DISPLAY) for N frames (120 when left out; 0: none),\n"
    "then with --screenshot writes the window's contents as a PNG image (which needs a frame).\n"
    "Exit status: 0 done; 1 no window or no screenshot; 2 the command line was refused.\n";

const char kMakeDataUsage[] =
    "[--empty-scene | --render-check | --input-check] <Data folder>\n"
    "Writes the player's default data (mainData with the boot scene, level0 with the main scene,\n"
    "sharedassets0.assets, sharedassets1.assets, \"quarn default resources\",\n"
    "Managed/global-metadata.dat) into the folder, which is made when missing. With --empty-scene\n"
    "the folder holds one empty scene instead of the game's (a baseline for benchmarks); with\n"
    "--render-check one scene of drawn objects and cameras (a check that the cameras draw); with\n"
    "--input-check one scene of a camera and the input bootstrap (a check of the input package).\n";

// Returns the refusal status, so that a reader can print and leave in one statement.
int Refuse(const char* program, const std::string& problem, const char* usage)
{
    std::fprintf(stderr, "%s: %s\n%s", program, problem.c_str(), usage);
    return 2;
}

std::string GivenTwice(const std::string& option)
{
    return option + " is given twice: it takes one value";
}
} // namespace

// Words are judged from left to right, so help counts only where an option is expected: "--profile
// --help" takes "--help" as the file, and an unknown option before "--help" is refused first.
int ParseHostInfoArguments(int argc, const char* const* argv, HostInfoArguments* out)
{
    HostInfoArguments result;
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        std::string problem;
        if (IsHelpOption(arg))
        {
            std::fputs(kHostInfoUsage, stdout);
            return 0;
        }
        // A lone "-" is too short to be an option and is reported as an unexpected argument, like
        // a plain word; "-x" is an unknown option.
        if (arg != "--profile" && arg != "--data-home" && arg != "--bundle-root")
            problem = arg.size() > 1 && arg[0] == '-' ? "unknown option " + ShownText(arg)
                                                      : "unexpected argument \"" + ShownText(arg) + "\"";
        else if (i + 1 >= argc)
            problem = arg + " needs a value";
        else if (!given.insert(arg).second)
            problem = GivenTwice(arg);
        else
        {
            // Steps over the value, so the loop goes on at the next option. Only the bundle root
            // must already exist as a folder; the profile and data home are merely checked for
            // being non-empty here.
            const std::string value = argv[++i];
            struct stat status;
            if (value.empty())
                problem = arg + (arg == "--profile" ? " needs a file" : " needs a folder");
            else if (arg == "--bundle-root" && (stat(value.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)))
                problem = "--bundle-root " + ShownText(value) + ": no such folder";
            else if (arg == "--profile")
                result.profilePath = value;
            else if (arg == "--data-home")
                result.dataHome = value;
            else
                result.bundleRoot = value;
        }
        if (!problem.empty())
            return Refuse("quarn-hostinfo", problem, kHostInfoUsage);
    }
    *out = std::move(result);
    return -1;
}

// Works like the host-info reader, but calls every other word an unknown option, with or without a
// dash. The rule that ties the screenshot to the frame count waits until the loop is over, because
// the two options may come in either order.
int ParseWindowArguments(int argc, const char* const* argv, WindowArguments* out)
{
    WindowArguments result;
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (IsHelpOption(option))
        {
            std::fputs(kWindowUsage, stdout);
            return 0;
        }
        std::string problem;
        if (option != "--frames" && option != "--screenshot" && option != "--profile" && option != "--data-home")
            problem = "unknown option " + ShownText(option);
        else if (i + 1 >= argc)
            problem = option + " needs a value";
        else if (!given.insert(option).second)
            problem = GivenTwice(option);
        else
        {
            const std::string value = argv[++i];
            long long count = 0;
            // The next branch is reached only when the number was refused, so the branches after
            // it deal with the file and folder options alone.
            if (option == "--frames" && ParseWholeNumber(value, 10, 0, kMaximumFrameCount, &count))
                result.frames = int(count);
            else if (option == "--frames")
                problem = "--frames wants a frame count from 0 to 1000000000: " + ShownText(value);
            else if (value.empty())
                problem = option + (option == "--data-home" ? " needs a folder" : " needs a file");
            else if (option == "--screenshot")
                result.screenshot = value;
            else if (option == "--profile")
                result.profilePath = value;
            else
                result.dataHome = value;
        }
        if (!problem.empty())
            return Refuse("quarn-window", problem, kWindowUsage);
    }
    // A screenshot is of what the window showed: with no frame it would show nothing.
    if (!result.screenshot.empty() && result.frames == 0)
        return Refuse("quarn-window", "--screenshot needs at least one frame (--frames 0 presents none)", kWindowUsage);
    *out = std::move(result);
    return -1;
}

int ParseMakeDataArguments(int argc, const char* const* argv, MakeDataArguments* out)
{
    // The scene options are taken out before the operands are read (up to
    // "--"); they take no value, and one scene choice may be made (the same
    // option twice makes the same choice).
    std::vector<const char*> arguments;
    std::string chosen;
    bool optionsEnded = false;
    bool twoChoices = false;
    // Starts at 0 so that the program name keeps its place at the front of the list given to
    // ParseOperands; the tests on i below keep it from being read as an option. A null entry
    // becomes an empty string, since strcmp needs one.
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        const bool scenes = std::strcmp(argument, "--empty-scene") == 0 || std::strcmp(argument, "--render-check") == 0 ||
                            std::strcmp(argument, "--input-check") == 0;
        if (i > 0 && !optionsEnded && scenes)
        {
            // The first choice stays and a different one sets the flag for good: "--empty-scene
            // --empty-scene" passes, "--empty-scene --render-check" does not.
            twoChoices = twoChoices || (!chosen.empty() && chosen != argument);
            if (chosen.empty())
                chosen = argument;
            continue;
        }
        // The "--" itself is passed on too. After it a word such as "--empty-scene" is no longer
        // taken out, so it goes to ParseOperands with the rest.
        optionsEnded = optionsEnded || (i > 0 && std::strcmp(argument, "--") == 0);
        arguments.push_back(argument);
    }
    std::vector<std::string> operands;
    const int usage = ParseOperands(int(arguments.size()), arguments.data(), 1, 1, kMakeDataUsage, &operands);
    if (usage >= 0)
        return usage;
    // Checked after ParseOperands, so a status from there, with its own output, comes before the
    // complaint about two choices.
    if (twoChoices)
    {
        std::fprintf(stderr,
                     "make-data: --empty-scene, --render-check and --input-check each choose the scenes: give one\n"
                     "usage: make-data %s",
                     kMakeDataUsage);
        return 2;
    }
    out->scenes = chosen;
    out->folder = operands[0];
    return -1;
}
}
