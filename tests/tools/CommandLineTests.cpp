// The programs' command lines as a new user meets them: usage on request,
// refusals that say what is wrong, and no option taken for a file name.
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string kRunScript = std::string(QUARN_SOURCE_FOLDER) + "/run.sh";

// Runs the command line from the given working folder.
ProgramRun RunIn(const std::string& folder, const std::string& commandLine)
{
    return RunProgram("cd " + ShellQuote(folder) + " && " + commandLine);
}

std::vector<std::string> FolderContents(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}
} // namespace

TEST(CommandLine, HelpPrintsTheUsageAndExitsWithStatusZero)
{
    const std::vector<std::string> programs = {kRunScript,
                                               QUARN_PLAYER_PROGRAM,
                                               QUARN_SERIALIZED_DUMP_PROGRAM,
                                               QUARN_MAKE_DATA_PROGRAM,
                                               QUARN_MAKE_METADATA_PROGRAM,
                                               QUARN_WINDOW_PROGRAM,
                                               QUARN_HOSTINFO_PROGRAM};
    for (const std::string& program : programs)
        for (const char* help : {"--help", "-h"})
        {
            TempFolder folder;
            const ProgramRun run = RunIn(folder.Path(), ShellQuote(program) + " " + help);
            SCOPED_TRACE(program + " " + help + "\n" + run.output);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output.rfind("usage: ", 0), 0u);
            EXPECT_TRUE(FolderContents(folder.Path()).empty());
        }
}

// Each line: the command line (from an empty working folder), then a piece of
// what the refusal says. Every refusal exits with status 2 and makes nothing.
TEST(CommandLine, BadCommandLinesAreRefusedWithTheReason)
{
    const std::string dump = ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " --output", "unknown option --output"},
        {ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " -x", "unknown option -x"},
        {ShellQuote(QUARN_MAKE_DATA_PROGRAM), "missing operand"},
        {ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " a b", "too many operands"},
        {ShellQuote(QUARN_MAKE_METADATA_PROGRAM) + " --out", "unknown option --out"},
        {ShellQuote(kRunScript) + " --frames", "--frames needs a frame count"},
        {ShellQuote(kRunScript) + " --window --frames", "--frames needs a frame count"},
        {ShellQuote(kRunScript) + " --frames abc", "--frames wants a frame count from 0 to 1000000000: abc"},
        {ShellQuote(kRunScript) + " --seed", "--seed needs a seed"},
        {ShellQuote(kRunScript) + " --seed -1", "--seed wants a whole number of 0 or more: -1"},
        {ShellQuote(kRunScript) + " --input-script", "--input-script needs a file"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --frames abc", "--frames wants a frame count from 0 to 1000000000: abc"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --frames 5x", "--frames wants a frame count from 0 to 1000000000: 5x"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames abc", "--frames wants a frame count from 0 to 1000000000: abc"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames ' 7'", "--frames wants a frame count from 0 to 1000000000:  7"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames", "--frames needs a value"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --bogus", "unknown option --bogus"},
        {dump + " file.assets 12abc", "the base offset is not a byte count: 12abc"},
        {dump + " file.assets -4", "unknown option -4"},
        {dump + " file.assets 0x", "the base offset is not a byte count: 0x"},
        {dump + " --all file.assets", "unknown option --all"},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " --profile", "quarn-hostinfo: --profile needs a value"},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " --bogus", "quarn-hostinfo: unknown option --bogus"},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " word", "quarn-hostinfo: unexpected argument \"word\""},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " --data-home ''", "quarn-hostinfo: --data-home needs a folder"},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " --bundle-root /nonexistent",
         "quarn-hostinfo: --bundle-root /nonexistent: no such folder"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --capture ''", "quarn-player: --capture needs a file"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --data-home ''", "quarn-player: --data-home needs a folder"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --profile ''", "quarn-player: --profile needs a file"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --screen 100000x100000", "quarn-player: --screen wants <width>x<height>"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --frames 5 word", "quarn-player: unexpected argument \"word\""},
        {ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " --empty-scene --render-check Data",
         "make-data: --empty-scene, --render-check and --input-check each choose the scenes: give one"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --screenshot ''", "quarn-window: --screenshot needs a file"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --data-home ''", "quarn-window: --data-home needs a folder"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames 0 --screenshot shot.png",
         "quarn-window: --screenshot needs at least one frame"},
        // Counts past the limit say the limit; an option that takes one
        // value is given once (--capture-at repeats); an echoed word shows
        // its raw bytes as \xNN.
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --frames 4294967295",
         "quarn-player: --frames wants a frame count from 0 to 1000000000: 4294967295"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --memory-report 4294967295",
         "quarn-player: --memory-report wants a frame count from 1 to 1000000000: 4294967295"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --capture-at 4294967295:a.png", "the frame from 1 to 1000000000"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames 4294967295",
         "quarn-window: --frames wants a frame count from 0 to 1000000000: 4294967295"},
        {ShellQuote(kRunScript) + " --frames 4294967295", "run.sh: --frames wants a frame count from 0 to 1000000000"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --frames 5 --frames 3", "quarn-player: --frames is given twice"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " --capture a.png --capture b.png", "quarn-player: --capture is given twice"},
        {ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames 5 --frames 3", "quarn-window: --frames is given twice"},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " --data-home a --data-home b", "quarn-hostinfo: --data-home is given twice"},
        {ShellQuote(kRunScript) + " --seed 1 --seed 2", "run.sh: --seed is given twice"},
        {ShellQuote(kRunScript) + " --data-home here", "run.sh: the run's data home is its own"},
        {ShellQuote(QUARN_PLAYER_PROGRAM) + " \"$(printf '\\055-fr\\377ames')\"", "quarn-player: unknown option --fr\\xFFames\n"},
        {ShellQuote(QUARN_HOSTINFO_PROGRAM) + " \"$(printf '\\055-\\001')\"", "quarn-hostinfo: unknown option --\\x01\n"},
        {ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " \"$(printf '\\055\\033[2J')\"", "make-data: unknown option -\\x1B[2J "},
    };
    for (const auto& [commandLine, reason] : cases)
    {
        TempFolder folder;
        const ProgramRun run = RunIn(folder.Path(), commandLine);
        SCOPED_TRACE(commandLine + "\n" + run.output);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(reason), std::string::npos);
        EXPECT_NE(run.output.find("usage: "), std::string::npos);
        EXPECT_TRUE(FolderContents(folder.Path()).empty());
    }
}

// Values that are well formed but name what cannot serve: a folder for a
// file, a screen no drawable can hold. Each is refused at start with one line
// that names the fault and a status of its own (2 for a file the command
// line names that cannot be read, 1 when the device host cannot start on it),
// and nothing is made or run.
TEST(CommandLine, ValuesThatCannotServeAreRefusedAtStart)
{
    TempFolder folder;
    const std::string home = ShellQuote(folder / "home");
    const std::string player = ShellQuote(QUARN_PLAYER_PROGRAM) + " --data-home " + home + " --frames 1";
    const std::string hostinfo = ShellQuote(QUARN_HOSTINFO_PROGRAM) + " --data-home " + home;
    auto profile = [&](const std::string& name, const std::string& screen) {
        std::ofstream(folder / name) << "screen.size = " << screen << "\n";
        return ShellQuote(folder / name);
    };
    const std::string dir = ShellQuote(folder.Path());
    struct Case
    {
        std::string commandLine;
        int status;
        std::string line;
    };
    const std::vector<Case> cases = {
        {player + " --input-script " + dir, 2,
         "quarn-player: cannot read the input script " + folder.Path() + ": a directory, not a file"},
        {player + " --virtual-time --frame-times " + dir, 2,
         "quarn-player: cannot read the frame times " + folder.Path() + ": a directory, not a file"},
        {player + " --profile " + dir, 1,
         "quarn-player: the device host did not start: cannot read the profile " + folder.Path() + ": a directory, not a file"},
        {player + " --profile " + profile("inf.profile", "inf x inf"), 1,
         "quarn-player: the device host did not start: profile: the screen size inf x inf is not a size above 0"},
        {player + " --profile " + profile("tiny.profile", "1e-300 x 1e-300"), 1,
         "quarn-player: the device host did not start: profile: the screen of 1e-300 x 1e-300 points at scale 2 is "
         "0 x 0 pixels; each side must be 1 to 16384"},
        {player + " --screen 10000x10000", 1,
         "quarn-player: the device host did not start: the screen of 10000 x 10000 points at scale 2 is 20000 x "
         "20000 pixels; each side must be 1 to 16384"},
        {hostinfo + " --profile " + dir, 1, "quarn-hostinfo: cannot read the profile " + folder.Path() + ": a directory, not a file"},
    };
    for (const Case& c : cases)
    {
        TempFolder cwd;
        const ProgramRun run = RunIn(cwd.Path(), c.commandLine);
        SCOPED_TRACE(c.commandLine + "\n" + run.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.line), std::string::npos);
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos);
        EXPECT_TRUE(FolderContents(cwd.Path()).empty());
        EXPECT_FALSE(fs::exists(folder / "home"));
    }
}

// A Data folder that make-data cannot make or fill is named with the system's
// reason: a folder under a file, and writes past a file size limit (as on a
// full disk; the limit's signal ignored, so the write fails with EFBIG).
TEST(CommandLine, MakeDataSaysWhyItCannotWrite)
{
    TempFolder folder;
    std::ofstream(folder / "file") << "x";
    struct Case
    {
        std::string commandLine;
        std::vector<std::string> says;
    };
    const std::string makeData = ShellQuote(QUARN_MAKE_DATA_PROGRAM);
    const std::vector<Case> cases = {
        {makeData + " " + ShellQuote(folder / "file/Data"),
         {"make-data: cannot make the folder " + (folder / "file/Data") + ": Not a directory\n"}},
        {"trap '' XFSZ; ulimit -f 64; " + makeData + " " + ShellQuote(folder / "Data"),
         {"make-data: could not write " + (folder / "Data") + "/", ": File too large\n"}},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run = RunProgram(c.commandLine);
        SCOPED_TRACE(c.commandLine + "\n" + run.output);
        EXPECT_EQ(run.status, 1);
        for (const std::string& line : c.says)
            EXPECT_NE(run.output.find(line), std::string::npos) << line;
    }
}

TEST(CommandLine, SerializedDumpTellsAFileOfOtherBytesFromASerializedOne)
{
    TempFolder folder;
    const std::string data = folder / "Data";
    const ProgramRun made = RunProgram(ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(data));
    ASSERT_EQ(made.status, 0) << made.output;
    const ProgramRun listed = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " " + ShellQuote(data + "/mainData"));
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output.find("warning"), std::string::npos) << listed.output;

    // Random bytes, and a file that claims a newer version with sizes that
    // fit: only the second may be a serialized file.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = char(random());
    std::ofstream(folder / "noise.bin", std::ios::binary) << noise;
    const char newer[] = {0, 0, 0, 16, 0, 0, 0, 40, 0, 0, 0, 99, 0, 0, 0, 20, 0, 0, 0, 0};
    std::ofstream(folder / "newer.assets", std::ios::binary) << std::string(newer, sizeof(newer)) << std::string(20, '\0');
    // A web stream's signature reads as sizes: the dump says what it is.
    std::ofstream(folder / "stream.raw", std::ios::binary) << "QuarnRaw" << std::string(1, '\0') << std::string(64, 'x');
    for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
             {"noise.bin", "not a serialized file"},
             {"newer.assets", "the format version is newer than this reader knows"},
             {"stream.raw", "not a serialized file: it is a web stream (signature QuarnRaw)\n"}})
    {
        const ProgramRun run = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " " + ShellQuote(folder / file));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(file + ": " + says), std::string::npos) << run.output;
    }
}

// On a screen smaller than the game's frame the window is scaled down to fit
// it, so what it showed can be read back whole: no X protocol error, and the
// screenshot is the window's own size.
TEST(CommandLine, WindowScreenshotOnASmallerScreenIsTheFittedWindow)
{
    const std::string server = VirtualDisplay::FindServer();
    if (server.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    std::string reason;
    ASSERT_TRUE(display.Start(server, 160, 120, &reason)) << reason;
    TempFolder folder;
    const ProgramRun run = RunProgram(ShellQuote(QUARN_WINDOW_PROGRAM) + " --frames 1 --data-home " +
                                      ShellQuote(folder / "home") + " --screenshot " + ShellQuote(folder / "shot.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string wrote = "quarn-window: wrote the window's contents to " + (folder / "shot.png") + " (";
    const size_t at = run.output.find(wrote);
    ASSERT_NE(at, std::string::npos) << run.output;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at + wrote.size(), "%d x %d", &width, &height), 2) << run.output;
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 160);
    EXPECT_LE(height, 120);
    EXPECT_EQ(run.output.find("X Error"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(folder / "shot.png"));
}
