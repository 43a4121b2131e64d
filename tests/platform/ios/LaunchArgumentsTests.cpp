/*
 * Pins down how the player's command line becomes a launch record: which words are read as
 * options, which go on to the engine and which lines are refused with what text. The parser tests
 * go through one helper that puts a program name in front of the words and passes on the record
 * and the error string; the number reader is tested by direct calls. Some tests fill the same
 * record several times, so they also check that a new parse replaces what an earlier one left
 * there.
 */
#include "platform/ios/LaunchArguments.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// The words come by value, so the name can be put in front without changing the caller's list; the
// loop over refused lines prints args[0] afterwards and means the first option by it. The error
// may be left out when a test expects success.
bool Parse(std::vector<const char*> args, ios::PlayerLaunchArguments* out, std::string* error = nullptr)
{
    args.insert(args.begin(), "quarn-player");
    // The count includes the program name, so {"--frames", "2"} gives 3. No null pointer follows
    // the last word here, so the parser has to go by the count.
    return ios::ParsePlayerLaunchArguments(int(args.size()), args.data(), out, error);
}
} // namespace

TEST(PlayerLaunchArguments, OptionsAreReadAndTheRestGoesToTheEngine)
{
    ios::PlayerLaunchArguments launch;
    ASSERT_TRUE(Parse({"--data", "/opt/game/Data/", "--window", "--screen", "320x480", "--frames", "12", "--capture",
                       "/tmp/last.png", "-batchmode", "--data-home", "/tmp/home", "--profile", "/tmp/metal.profile",
                       "--capture-at", "900:/tmp/air.png", "--capture-at", "30:/tmp/a:b.png", "--frame-stats",
                       "/tmp/frames.txt"},
                      &launch));
    // The trailing slash and the last folder are both dropped: "/opt/game/Data/" gives
    // "/opt/game".
    EXPECT_EQ(launch.bundleFolder, "/opt/game");
    EXPECT_TRUE(launch.window);
    EXPECT_EQ(launch.screenWidth, 320.0);
    EXPECT_EQ(launch.screenHeight, 480.0);
    EXPECT_EQ(launch.frameCount, 12);
    EXPECT_EQ(launch.capturePath, "/tmp/last.png");
    // This has to stop the test when it fails, since the lines below index both entries. The
    // captures keep the order of the command line, 900 before 30, and are not sorted by frame.
    ASSERT_EQ(launch.frameCaptures.size(), 2u);
    EXPECT_EQ(launch.frameCaptures[0].frame, 900);
    EXPECT_EQ(launch.frameCaptures[0].path, "/tmp/air.png");
    EXPECT_EQ(launch.frameCaptures[1].frame, 30);
    // The frame ends at the first colon and the path may hold more of them: "30:/tmp/a:b.png" is
    // frame 30 and "/tmp/a:b.png".
    EXPECT_EQ(launch.frameCaptures[1].path, "/tmp/a:b.png");
    EXPECT_EQ(launch.frameStatsPath, "/tmp/frames.txt");
    EXPECT_EQ(launch.dataHome, "/tmp/home");
    EXPECT_EQ(launch.profilePath, "/tmp/metal.profile");
    // The engine's list starts with the program name, as an argv does. "--data-home" right after
    // "-batchmode" is still the player's own option and not a value of the switch.
    EXPECT_EQ(launch.engineArguments, (std::vector<std::string>{"quarn-player", "-batchmode"}));

    // The words after an engine switch are its values.
    ios::PlayerLaunchArguments values;
    // A switch may have no value, one or several: "3" stays with -fmoddebuglevel, and "a" and "b"
    // both stay with -logfile. "--frames 2" is lifted out of the middle and the remaining words
    // keep their order.
    ASSERT_TRUE(Parse({"-fmoddebuglevel", "3", "-batchmode", "--frames", "2", "-logfile", "a", "b"}, &values));
    EXPECT_EQ(values.engineArguments,
              (std::vector<std::string>{"quarn-player", "-fmoddebuglevel", "3", "-batchmode", "-logfile", "a", "b"}));

    ios::PlayerLaunchArguments defaults;
    ASSERT_TRUE(Parse({}, &defaults));
    EXPECT_FALSE(defaults.window);
    // Zero is a count that may be asked for, so a count that was not given needs a value outside
    // the range.
    EXPECT_EQ(defaults.frameCount, -1);
    EXPECT_TRUE(defaults.bundleFolder.empty());
}

TEST(PlayerLaunchArguments, ARelativeDataFolderIsTakenFromTheWorkingFolder)
{
    char cwd[4096];
    // getcwd answers null when the path does not fit the buffer, and then there is nothing to
    // compare with.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ios::PlayerLaunchArguments launch;
    ASSERT_TRUE(Parse({"--data", "build/Data"}, &launch));
    EXPECT_EQ(launch.bundleFolder, std::string(cwd) + "/build");
    // The same record is filled again, so "/build" from the first parse must be gone. A bare
    // "Data" has no parent in its text and gives the working folder itself, with no slash at its
    // end.
    ASSERT_TRUE(Parse({"--data", "Data"}, &launch));
    EXPECT_EQ(launch.bundleFolder, std::string(cwd));
}

TEST(PlayerLaunchArguments, BadOptionsAreRefusedWithAReason)
{
    // Each row needs at least one word, because the loop prints args[0]. 4294967296 is 2^32, one
    // more than a 32-bit seed holds. In the last row "-batchmode" stops collecting values at
    // "--frames", which takes just "3", so "word" belongs to neither and is refused.
    const std::vector<std::vector<const char*>> bad = {
        {"--data"}, {"--data", "/opt/game/Resources"}, {"--screen", "320"}, {"--screen", "0x480"},
        {"--screen", "axb"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--capture"}, {"--profile"}, {"--fullscreen"},
        {"--seed"}, {"--seed", "-1"}, {"--seed", "4294967296"}, {"--seed", "0x10"}, {"--seed", " 7"},
        {"--input-script"}, {"--input-script", ""}, {"--virtual-time=1"},
        {"--frame-times", "/tmp/times.txt"}, {"--virtual-time", "--frame-times"}, {"--virtual-time", "--frame-times", ""},
        {"--memory-report"}, {"--memory-report", "0"}, {"--memory-report", "-5"}, {"--memory-report", "1k"},
        {"--capture-at"}, {"--capture-at", "900"}, {"--capture-at", "0:/tmp/a.png"}, {"--capture-at", "12:"},
        {"--capture-at", "x:/tmp/a.png"},
        {"--frame-stats"}, {"--frame-stats", ""},
        // Empty names are not taken as not given, sizes must fit a drawable,
        // and a word is an engine switch's value or nothing.
        {"--capture", ""}, {"--data-home", ""}, {"--profile", ""}, {"--screen", "100000x100000"},
        {"--screen", "16385x480"}, {"--screen", "infxinf"}, {"--screen", "nanx480"}, {"word"},
        {"--frames", "3", "word"}, {"--window", "-batchmode", "--frames", "3", "word"},
    };
    for (const std::vector<const char*>& args : bad)
    {
        // The record and the error are new for each row; otherwise the text of an earlier refusal
        // would satisfy the check that a reason was given.
        ios::PlayerLaunchArguments launch;
        std::string error;
        EXPECT_FALSE(Parse(args, &launch, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// The seed spans the generator's 32-bit seed; the run options are off by
// default, so a plain run keeps its clock-seeded random numbers and real time.
TEST(PlayerLaunchArguments, SeedInputScriptAndVirtualTime)
{
    ios::PlayerLaunchArguments launch;
    // 4294967295 is 2^32 - 1, the largest seed; one more is refused in the table of bad options.
    ASSERT_TRUE(Parse({"--seed", "4294967295", "--input-script", "/tmp/taps.txt", "--virtual-time", "--frames", "9"},
                      &launch));
    EXPECT_TRUE(launch.hasSeed);
    EXPECT_EQ(launch.seed, 4294967295u);
    EXPECT_EQ(launch.inputScriptPath, "/tmp/taps.txt");
    EXPECT_TRUE(launch.virtualTime);
    EXPECT_EQ(launch.frameCount, 9);
    // The values are taken together with their options, so neither the script's path nor the
    // numbers reach the engine.
    EXPECT_EQ(launch.engineArguments, (std::vector<std::string>{"quarn-player"}));

    ios::PlayerLaunchArguments zero;
    ASSERT_TRUE(Parse({"--seed", "0"}, &zero));
    // A flag of its own tells a seed of 0 from no seed, which the number alone could not.
    EXPECT_TRUE(zero.hasSeed);
    EXPECT_EQ(zero.seed, 0u);

    ios::PlayerLaunchArguments defaults;
    ASSERT_TRUE(Parse({}, &defaults));
    EXPECT_FALSE(defaults.hasSeed);
    EXPECT_TRUE(defaults.inputScriptPath.empty());
    EXPECT_FALSE(defaults.virtualTime);
}

// Frame times are for virtual time only (a real clock's frames take what they
// take); the memory report comes every given number of frames.
TEST(PlayerLaunchArguments, FrameTimesAndMemoryReport)
{
    ios::PlayerLaunchArguments launch;
    // "--frame-times" stands before the option it needs and is still accepted, so the need can be
    // judged only after the whole line is read.
    ASSERT_TRUE(Parse({"--frame-times", "/tmp/times.txt", "--virtual-time", "--memory-report", "1000"}, &launch));
    EXPECT_EQ(launch.frameTimesPath, "/tmp/times.txt");
    EXPECT_EQ(launch.memoryReportFrames, 1000);
    std::string error;
    // The record still has virtual time set from the parse above. The refusal must come from this
    // line's words alone, not from what the record held before.
    EXPECT_FALSE(Parse({"--frame-times", "/tmp/times.txt"}, &launch, &error));
    EXPECT_EQ(error, "--frame-times needs --virtual-time");

    ios::PlayerLaunchArguments defaults;
    ASSERT_TRUE(Parse({}, &defaults));
    EXPECT_TRUE(defaults.frameTimesPath.empty());
    // Zero means no report; it cannot be asked for, since "--memory-report 0" is refused.
    EXPECT_EQ(defaults.memoryReportFrames, 0);
}

TEST(PlayerLaunchArguments, HelpAsksOnlyForTheUsage)
{
    for (const char* help : {"--help", "-h"})
    {
        ios::PlayerLaunchArguments launch;
        // "--bogus" on its own line would be refused as unknown. With a help option before it the
        // parse succeeds, so a user who mistypes something still gets the usage.
        ASSERT_TRUE(Parse({"--window", help, "--bogus"}, &launch)) << help;
        EXPECT_TRUE(launch.help);
    }
}

// Calls the reader with the range 0 to 100. Base 0 goes by the prefix as in C, so "010" is 8 there
// and 10 in base 10.
TEST(WholeNumber, OnlyAWholeNumberWithinTheRangeIsRead)
{
    struct Case
    {
        const char* text;
        int base;
        bool read;
        // Used only when the text is to be read; the refused rows hold a 0 that is not compared.
        long long value;
    };
    // The refusals include what strtoll would let pass: a leading space, a sign and trailing
    // letters. "0x" is a prefix with no digit after it, "101" is one past the range, and the
    // twenty nines do not fit a long long.
    const Case cases[] = {
        {"0", 10, true, 0},       {"99", 10, true, 99},  {"0x10", 0, true, 16},    {"010", 0, true, 8},
        {"010", 10, true, 10},    {"", 10, false, 0},      {"abc", 10, false, 0},    {"12abc", 10, false, 0},
        {" 7", 10, false, 0},     {"-1", 10, false, 0},    {"+1", 10, false, 0},     {"0x", 0, false, 0},
        {"101", 10, false, 0},    {"99999999999999999999", 10, false, 0},
    };
    for (const Case& c : cases)
    {
        // -7 lies outside the range, so it can be no result: finding it afterwards shows that a
        // refused text left the output alone.
        long long value = -7;
        EXPECT_EQ(ios::ParseWholeNumber(c.text, c.base, 0, 100, &value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : -7) << c.text;
    }
}

// The audio output: none, the device, or a WAV file; anything else is refused.
TEST(PlayerLaunchArguments, AudioOutputChoosesWhereSoundGoes)
{
    typedef ios::PlayerLaunchArguments::AudioOutput AudioOutput;
    ios::PlayerLaunchArguments launch;
    ASSERT_TRUE(Parse({}, &launch));
    // Default is a value apart from Device, so a line without the option can be told from one that
    // asks for the device.
    EXPECT_EQ(launch.audioOutput, AudioOutput::Default);
    // "wav" takes a second word, the path; "--frames" after it is read as an option again.
    ASSERT_TRUE(Parse({"--audio-output", "wav", "/tmp/out.wav", "--frames", "3"}, &launch));
    EXPECT_EQ(launch.audioOutput, AudioOutput::Wav);
    EXPECT_EQ(launch.audioWavPath, "/tmp/out.wav");
    EXPECT_EQ(launch.frameCount, 3);
    ASSERT_TRUE(Parse({"--audio-output", "none"}, &launch));
    EXPECT_EQ(launch.audioOutput, AudioOutput::None);
    ASSERT_TRUE(Parse({"--audio-output", "device"}, &launch));
    EXPECT_EQ(launch.audioOutput, AudioOutput::Device);
    std::string error;
    // Only the first list spells out its type: the compiler deduces the element type from it and
    // builds the other two to match.
    for (const std::vector<const char*>& bad :
         {std::vector<const char*>{"--audio-output"}, {"--audio-output", "wav"}, {"--audio-output", "speakers"}})
    {
        EXPECT_FALSE(Parse(bad, &launch, &error));
        EXPECT_NE(error.find("--audio-output"), std::string::npos) << error;
    }
}

// Each refusal says what was wrong in one line: a count past the limit names
// the limit, an option that takes one value may be given once (only
// --capture-at repeats), and an echoed word shows its raw bytes as \xNN and
// is cut after 80 bytes with its length.
TEST(PlayerLaunchArguments, RefusalsNameTheLimitTheRepeatAndEchoWordsSafely)
{
    const std::string longWord = "--" + std::string(5000, 'w');
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" of "ames" would join \xff.
    const std::string control = "--fr\xff" "ames\n";
    struct Case
    {
        // Plain pointers, so the two strings above must outlive the table that points into them.
        std::vector<const char*> args;
        std::string error;
    };
    // 4294967295 would turn into -1 if it were narrowed to 32 bits before the range check. A
    // repeat is judged by the option's name: "--seed 1" twice is refused although the values
    // agree. The long word has 2 + 5000 = 5002 bytes, and its first 80 are the two dashes and 78
    // letters.
    const std::vector<Case> cases = {
        {{"--frames", "4294967295"}, "--frames wants a frame count from 0 to 1000000000: 4294967295"},
        {{"--memory-report", "4294967295"}, "--memory-report wants a frame count from 1 to 1000000000: 4294967295"},
        {{"--capture-at", "4294967295:a.png"},
         "--capture-at wants <frame>:<file.png>, the frame from 1 to 1000000000: 4294967295:a.png"},
        {{"--frames", "5", "--frames", "3"}, "--frames is given twice: it takes one value (only --capture-at may repeat)"},
        {{"--capture", "a.png", "--capture", "b.png"},
         "--capture is given twice: it takes one value (only --capture-at may repeat)"},
        {{"--seed", "1", "--data-home", "h", "--seed", "1"},
         "--seed is given twice: it takes one value (only --capture-at may repeat)"},
        {{"--audio-output", "none", "--audio-output", "wav", "a.wav"},
         "--audio-output is given twice: it takes one value (only --capture-at may repeat)"},
        {{control.c_str()}, "unknown option --fr\\xFFames\\x0A"},
        {{"--frames", "\x01\x7f"}, "--frames wants a frame count from 0 to 1000000000: \\x01\\x7F"},
        {{longWord.c_str()}, "unknown option --" + std::string(78, 'w') + "... (5002 bytes)"},
    };
    for (const Case& c : cases)
    {
        ios::PlayerLaunchArguments launch;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &launch, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
    ios::PlayerLaunchArguments launch;
    std::string error;
    // The limits themselves are accepted: 1000000000 frames and a capture at frame 1. Two captures
    // of the same frame are both kept.
    ASSERT_TRUE(Parse({"--frames", "1000000000", "--capture-at", "1:a.png", "--capture-at", "1:b.png"}, &launch, &error))
        << error;
    EXPECT_EQ(launch.frameCount, 1000000000);
    EXPECT_EQ(launch.frameCaptures.size(), 2u);
}
