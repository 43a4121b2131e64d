#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ios
{
// What the player program is launched with on this host:
//   --data <folder>      the application's "Data" folder (the bundle is its parent)
//   --data-home <folder> where Documents, Library and tmp live
//   --profile <file>     the device profile (empty: the built-in one)
//   --window | --headless
//   --screen <W>x<H>     main screen size in points (portrait)
//   --frames <N>         the user closes the application once N frames have run
//   --capture <file.png> the last frame presented before the close is written
//                        there (the close's own frame when none came before it)
//   --capture-at <N>:<file.png>
//                        the frame presented as the Nth frame is written there
//                        (repeatable; the application runs on)
//   --frame-stats <file> each frame's CPU times and allocations are written there
//   --seed <N>           the engine's global random state is seeded with N
//   --input-script <file> timed touches are fed in; the last entry closes
//   --virtual-time       the host's clock moves by exactly one refresh per
//                        frame (headless frames run as fast as they compute)
//   --frame-times <file> with --virtual-time: the frames last the times of
//                        the file in turn, starting over after the last
//   --memory-report <N>  every N frames the log tells the process's peak
//                        resident memory so far
//   --audio-output none|device|wav <file>
//                        where sound goes (default: none headless, the device
//                        in a window); wav writes what the mixer made
//   --help | -h          only the usage is asked for
// Every argument that begins with a single '-' is passed on to the engine as
// a launch switch, with the words after it (its values); any other word is
// refused, as are empty file names.
struct PlayerLaunchArguments
{
    std::string bundleFolder;
    std::string dataHome;
    std::string profilePath;
    bool window = false;
    double screenWidth = 0.0;
    double screenHeight = 0.0;
    long frameCount = -1;  // -1: run until terminated
    std::string capturePath;
    struct FrameCapture
    {
        long frame = 0;  // 1 for the first frame
        std::string path;
    };
    std::vector<FrameCapture> frameCaptures;  // in the order given
    std::string frameStatsPath;
    bool hasSeed = false;
    uint32_t seed = 0;
    std::string inputScriptPath;
    bool virtualTime = false;
    std::string frameTimesPath;
    long memoryReportFrames = 0;  // 0: no memory report
    enum class AudioOutput
    {
        Default,  // none headless, the device in a window
        None,
        Device,
        Wav,
    };
    AudioOutput audioOutput = AudioOutput::Default;
    std::string audioWavPath;
    bool help = false;
    std::vector<std::string> engineArguments;  // the program name first
};

// The largest frame count an option takes (--frames, --capture-at,
// --memory-report).
inline constexpr long long kMaximumFrameCount = 1000000000;

// False with a reason for an unknown option form, an option that takes one
// value given twice (--capture-at may repeat), a missing or empty value, a
// data folder that is not named "Data", a bad size, frame count, seed or
// audio output, a word that is no option nor an engine switch's value, or
// frame times without virtual time.
bool ParsePlayerLaunchArguments(int argc, const char* const* argv, PlayerLaunchArguments* out, std::string* error);
// One line per option, for the program's usage text.
const char* PlayerLaunchArgumentsUsage();

// A whole number and nothing else, within [minimum, maximum]. Base 10, or 0
// for C notation (decimal, "0x" hexadecimal, leading-zero octal).
bool ParseWholeNumber(const std::string& text, int base, long long minimum, long long maximum, long long* out);

// True for the options that ask a program for its usage: "--help" and "-h".
bool IsHelpOption(const std::string& argument);

// The command line of a program that takes only operands (files or
// folders), between minimum and maximum of them. "--" ends the options, so
// an operand may begin with '-' after it. Answers -1 with the operands when
// the program should go on; otherwise the status to exit with once the
// usage line was printed: 0 after --help or -h (on standard output), 2 for
// an option or a wrong number of operands (with the reason, on standard
// error). The usage text names the program itself.
int ParseOperands(int argc, const char* const* argv, int minimum, int maximum, const char* usage,
                  std::vector<std::string>* operands);
}
