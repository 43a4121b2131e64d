/*
 * Turns command lines into settings or operands, and refuses what it does not know with a reason.
 * ParsePlayerLaunchArguments walks the words once from left to right, moves its index over each
 * value it takes, and hands the result out after the whole line was accepted. ParseOperands is the
 * plainer reader for programs that take just files or folders, and it prints its messages itself.
 * Both recognise the help options through IsHelpOption; frame counts and seeds go through
 * ParseWholeNumber.
 */
#include "platform/ios/LaunchArguments.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/ShownText.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unistd.h>

namespace ios
{
namespace
{
bool ParsePositive(const std::string& text, double* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The test is written as !(value > 0.0) so that a NaN is refused too: comparing it with
    // anything is false. An infinity falls to the upper bound.
    if (errno != 0 || end == nullptr || *end != '\0' || !(value > 0.0) || value > kMaximumScreenPixels)
        return false;
    *out = value;
    return true;
}

std::string WithoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, as it is the root folder. The size test also keeps back() from being
    // called on an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

bool ParsePlayerLaunchArguments(int argc, const char* const* argv, PlayerLaunchArguments* out, std::string* error)
{
    PlayerLaunchArguments result;
    // The engine's list starts with the program name, as argv does, so a fallback fills that place
    // when there is none.
    result.engineArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "quarn-player");
    auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    // The option's value as a frame count of at least minimum; false when it is not one.
    auto frameCount = [](const std::string& text, long long minimum, long* out) {
        // ParseWholeNumber works in long long; the largest count, 1000000000, fits a 32-bit long,
        // so the cast below loses nothing.
        long long frames = 0;
        if (!ParseWholeNumber(text, 10, minimum, kMaximumFrameCount, &frames))
            return false;
        *out = long(frames);
        return true;
    };
    // The options given so far that take one value (every one but --capture-at).
    std::set<std::string> given;
    // Whether the words that follow are the values of an engine switch.
    bool engineSwitchValues = false;
    // A branch that takes a value leaves i on that value, and the loop's own step then moves to
    // the next word.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Only the usage is wanted: the rest is not looked at.
        if (IsHelpOption(option))
        {
            // Words before the help option have been checked by now, so a mistake there is still
            // refused; words after it are not reached.
            result.help = true;
            break;
        }
        // An option whose branch reads argv[++i] has to be listed here: the check that follows is
        // what keeps that read within argc.
        const bool takesValue = option == "--data" || option == "--data-home" || option == "--screen" ||
                                option == "--frames" || option == "--capture" || option == "--capture-at" ||
                                option == "--profile" || option == "--seed" || option == "--input-script" ||
                                option == "--audio-output" || option == "--frame-times" || option == "--memory-report" ||
                                option == "--frame-stats";
        if (takesValue && i + 1 >= argc)
            return fail(ShownText(option) + " needs a value");
        // insert answers false in second when the option was already there. Options without a
        // value are not recorded and may repeat; of --window and --headless the last one counts.
        if (takesValue && option != "--capture-at" && !given.insert(option).second)
            return fail(option + " is given twice: it takes one value (only --capture-at may repeat)");
        if (option == "--data")
        {
            // The slashes go first, so that "Game/Data/" ends in "Data" and not in an empty part.
            const std::string data = WithoutTrailingSlashes(argv[++i]);
            const size_t slash = data.rfind('/');
            const std::string last = slash == std::string::npos ? data : data.substr(slash + 1);
            if (last != "Data")
                return fail("the data folder must be named \"Data\": " + ShownPath(data));
            // The bundle is the parent of the data folder: "/apps/Game/Data" gives "/apps/Game",
            // "/Data" gives "/", and a bare "Data" gives ".". It is not empty in any of the cases,
            // so its first character can be tested.
            std::string bundle = slash == std::string::npos ? "." : slash == 0 ? "/" : data.substr(0, slash);
            // The engine works from absolute folders: a relative one is taken
            // from the working folder now.
            if (bundle[0] != '/')
            {
                // getcwd fails when the path does not fit the buffer, which is refused like any
                // other failure to find the folder.
                char cwd[4096];
                if (getcwd(cwd, sizeof(cwd)) == nullptr)
                    return fail("cannot tell the working folder for " + ShownPath(data));
                // A "." is replaced and not joined, which avoids a path ending in "/.". With /work
                // as the working folder, "Game/Data" gives "/work/Game"; parts such as ".." stay
                // in the path as they were written.
                bundle = bundle == "." ? std::string(cwd) : std::string(cwd) + "/" + bundle;
            }
            result.bundleFolder = bundle;
        }
        else if (option == "--data-home")
        {
            result.dataHome = argv[++i];
            if (result.dataHome.empty())
                return fail("--data-home needs a folder");
        }
        else if (option == "--profile")
        {
            result.profilePath = argv[++i];
            // An empty profile path in the result stands for the built-in profile, so an empty
            // value must not slip through as if a file had been named.
            if (result.profilePath.empty())
                return fail("--profile needs a file");
        }
        else if (option == "--window")
            result.window = true;
        else if (option == "--headless")
            result.window = false;
        else if (option == "--screen")
        {
            const std::string size = argv[++i];
            // The cut is at the first 'x': "1024x768" gives "1024" and "768". In "1024x768x2" the
            // second part is "768x2", which ParsePositive refuses because strtod stops before its
            // end.
            const size_t x = size.find('x');
            if (x == std::string::npos || !ParsePositive(size.substr(0, x), &result.screenWidth) ||
                !ParsePositive(size.substr(x + 1), &result.screenHeight))
                return fail("--screen wants <width>x<height> in points, each above 0 and at most 16384: " + ShownText(size));
        }
        else if (option == "--frames")
        {
            const std::string text = argv[++i];
            // 0 is a count of its own here, apart from the default of -1 that sets no limit.
            if (!frameCount(text, 0, &result.frameCount))
                return fail("--frames wants a frame count from 0 to 1000000000: " + ShownText(text));
        }
        else if (option == "--capture")
        {
            result.capturePath = argv[++i];
            if (result.capturePath.empty())
                return fail("--capture needs a file");
        }
        else if (option == "--capture-at")
        {
            const std::string text = argv[++i];
            // The cut is at the first colon, so the file name may hold more of them: "3:a:b.png"
            // is frame 3 and the file "a:b.png". A colon at the very end means an empty file name
            // and is refused.
            const size_t colon = text.find(':');
            long long frame = 0;
            if (colon == std::string::npos || colon + 1 == text.size() ||
                !ParseWholeNumber(text.substr(0, colon), 10, 1, kMaximumFrameCount, &frame))
                return fail("--capture-at wants <frame>:<file.png>, the frame from 1 to 1000000000: " + ShownText(text));
            result.frameCaptures.push_back({long(frame), text.substr(colon + 1)});
        }
        else if (option == "--frame-stats")
        {
            result.frameStatsPath = argv[++i];
            if (result.frameStatsPath.empty())
                return fail("--frame-stats needs a file");
        }
        else if (option == "--seed")
        {
            const std::string text = argv[++i];
            long long seed = 0;
            // The upper bound is the largest uint32_t, which makes the narrowing below exact.
            if (!ParseWholeNumber(text, 10, 0, 4294967295LL, &seed))
                return fail("--seed wants a whole number from 0 to 4294967295: " + ShownText(text));
            // A seed of 0 is valid, so the number alone could not tell whether one was given.
            result.hasSeed = true;
            result.seed = uint32_t(seed);
        }
        else if (option == "--input-script")
        {
            result.inputScriptPath = argv[++i];
            if (result.inputScriptPath.empty())
                return fail("--input-script needs a file");
        }
        else if (option == "--virtual-time")
            result.virtualTime = true;
        else if (option == "--memory-report")
        {
            const std::string text = argv[++i];
            // The smallest count is 1, because 0 in the result means that no report is wanted.
            if (!frameCount(text, 1, &result.memoryReportFrames))
                return fail("--memory-report wants a frame count from 1 to 1000000000: " + ShownText(text));
        }
        else if (option == "--frame-times")
        {
            result.frameTimesPath = argv[++i];
            if (result.frameTimesPath.empty())
                return fail("--frame-times needs a file");
        }
        else if (option == "--audio-output")
        {
            const std::string kind = argv[++i];
            if (kind == "none")
                result.audioOutput = PlayerLaunchArguments::AudioOutput::None;
            else if (kind == "device")
                result.audioOutput = PlayerLaunchArguments::AudioOutput::Device;
            else if (kind == "wav")
            {
                // "wav" takes a second word, which the check at the top of the loop does not
                // cover, so its presence and an empty name are tested here before i moves on.
                if (i + 1 >= argc || argv[i + 1][0] == 0)
                    return fail("--audio-output wav needs a file");
                result.audioOutput = PlayerLaunchArguments::AudioOutput::Wav;
                result.audioWavPath = argv[++i];
            }
            else
                return fail("--audio-output wants none, device or wav <file>: " + ShownText(kind));
        }
        else if (option.rfind("--", 0) == 0)
            return fail("unknown option " + ShownText(option));
        else if (option[0] == '-')
        {
            // Words that begin with "--" were all dealt with above, so this one begins with a
            // single '-'. A negative value such as "-5" after a switch also lands here; it is
            // passed on in its place in the order all the same.
            result.engineArguments.push_back(option);
            // The continue below skips the reset at the end of the loop, so the words that follow
            // are taken as values.
            engineSwitchValues = true;
            continue;
        }
        // A word of its own is only taken as a value of the engine switch
        // before it ("-fmoddebuglevel 3").
        else if (engineSwitchValues)
        {
            result.engineArguments.push_back(option);
            continue;
        }
        else
            return fail("unexpected argument \"" + ShownText(option) + "\" (engine switches begin with '-')");
        // Any option of the player ends the values of the switch before it: in "-a 3 --window 4"
        // the 3 goes to the engine and the 4 is refused.
        engineSwitchValues = false;
    }
    // This waits until the loop is done because the two options may come in either order. With a
    // help option the words after it were not read, so the pair cannot be judged.
    if (!result.help && !result.frameTimesPath.empty() && !result.virtualTime)
        return fail("--frame-times needs --virtual-time");
    *out = std::move(result);
    return true;
}

const char* PlayerLaunchArgumentsUsage()
{
    // The limits (16384, 4294967295, 10 seconds) are written out in this text and in the error
    // messages, so a change to a limit has to be made there as well. The literal lasts as long as
    // the program and is not to be freed.
    return "  --data <folder>       the application's Data folder\n"
           "  --data-home <folder>  where Documents, Library and tmp live\n"
           "  --window | --headless show an X11 window, or none (the default)\n"
           "  --profile <file>      the device profile to run as (default: the built-in one)\n"
           "  --screen <W>x<H>      main screen size in points (at most 16384 pixels a side at\n"
           "                        the profile's scale)\n"
           "  --frames <N>          close the application once N frames have run (0: none)\n"
           "  --capture <file.png>  write the last frame presented before the close as a PNG image\n"
           "                        (the close's own frame when none came before it)\n"
           "  --capture-at <N>:<file.png>\n"
           "                        write the Nth frame as a PNG image and run on (repeatable)\n"
           "  --frame-stats <file>  write each frame's CPU times and allocations there\n"
           "  --seed <N>            seed the engine's random numbers with N (0 to 4294967295)\n"
           "  --input-script <file> feed the timed touches of the file; its last entry closes\n"
           "  --virtual-time        one frame is exactly 1/60 s of host time, whatever it takes\n"
           "  --frame-times <file>  with --virtual-time: the frames last the times of the file\n"
           "                        (seconds above 0, at most 10, apart by blanks or lines; '#'\n"
           "                        starts a comment) in turn, starting over after the last\n"
           "  --memory-report <N>   every N frames, log the peak resident memory so far\n"
           "  --audio-output none|device|wav <file>\n"
           "                        where sound goes (default: none headless, the device in a window)\n"
           "  --help, -h            print this usage\n"
           "  -<switch> [<value>...] engine switches such as -batchmode, with their values\n"
           "Outputs (captures, frame stats, the WAV) are written to a new file beside their path\n"
           "that replaces what is there once whole; a folder, device or FIFO there is refused.\n"
           "Exit status: 0 the run ended as asked; 1 it did not start, an output was not\n"
           "written, or the session's progress was not saved (the last lines name the copies);\n"
           "2 the command line was refused; 3 a headless run whose data reported a damaged or\n"
           "missing file, a save copy refused as damaged too (it plays on; the last line names\n"
           "the file), or whose scripts threw an exception that nothing handled (the last line\n"
           "names the first).\n";
}

// Because the first character must be a digit, a negative number is refused even when minimum is
// below zero.
bool ParseWholeNumber(const std::string& text, int base, long long minimum, long long maximum, long long* out)
{
    // strtoll would skip leading blanks and take a sign; neither is a number here.
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9'))
        return false;
    char* end = nullptr;
    // Overflow is told through errno: strtoll then answers the largest long long, which a maximum
    // that high would let through.
    errno = 0;
    // With base 0, "0x1F" is 31 and "017" is 15; with base 10, "0x1F" stops at the 'x' and is
    // refused below.
    const long long value = std::strtoll(text.c_str(), &end, base);
    // The number must end where the text does: strtoll stops at a zero byte
    // inside the text too.
    if (errno != 0 || end != text.c_str() + text.size() || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

bool IsHelpOption(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

int ParseOperands(int argc, const char* const* argv, int minimum, int maximum, const char* usage,
                  std::vector<std::string>* operands)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    // Messages show the last part of the program's path: "/usr/bin/tool" becomes "tool".
    if (const char* slash = std::strrchr(program, '/'))
        program = slash + 1;
    std::vector<std::string> found;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Words are judged in order, so an unknown option before --help still ends with 2.
        if (!optionsEnded && IsHelpOption(argument))
        {
            // The format adds no line end, so the usage text must bring its own.
            std::printf("usage: %s %s", program, usage);
            return 0;
        }
        // The first "--" is dropped; a second one is an operand, since optionsEnded is set by
        // then. A lone "-" is an operand too, which is why the next test asks for more than one
        // character.
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
        {
            std::fprintf(stderr, "%s: unknown option %s (a name that begins with '-' goes after \"--\")\nusage: %s %s",
                         program, ShownText(argument).c_str(), program, usage);
            return 2;
        }
        else
            found.push_back(argument);
    }
    // The count is judged after all the words, so --help is honoured even behind too many
    // operands.
    if (int(found.size()) < minimum || int(found.size()) > maximum)
    {
        std::fprintf(stderr, "%s: %s\nusage: %s %s", program, found.size() < size_t(minimum) ? "missing operand" : "too many operands",
                     program, usage);
        return 2;
    }
    *operands = std::move(found);
    // The operands are written on this path alone; with an exit status the caller's vector stays
    // as it was.
    return -1;
}
}
