// The player program on damaged data: each run plays the default data that
// make-data wrote into a fresh folder, with one damage made by hand, and ends
// in a clear line or a run that plays on; and how scripts/damage.sh tells the
// outcomes of its runs apart.
#include "PlayerRun.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace damageddata
{
namespace fs = std::filesystem;

using playertest::Count;

// The player fixture's default data, damaged by each test.
class DamagedData : public PlayerProgram
{
protected:
    // The scripted run of the default input, as scripts/damage.sh plays it;
    // on the small screen, as nothing here reads a pixel.
    ProgramRun PlayScriptedRun(int frames)
    {
        DrawNoPixels();
        return RunPlayer(SmallScreen() + " --virtual-time --seed 1 --input-script " +
                         ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT) + " --frames " + std::to_string(frames));
    }

    static std::string ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The offset of the only place where the bytes hold the pattern ('?'
    // matches any byte); npos when there is none or more than one.
    static size_t FindOnly(const std::string& bytes, const std::string& pattern)
    {
        size_t found = std::string::npos;
        for (size_t at = 0; at + pattern.size() <= bytes.size(); ++at)
        {
            bool match = true;
            for (size_t i = 0; i < pattern.size() && match; ++i)
                match = pattern[i] == '?' || bytes[at + i] == pattern[i];
            if (!match)
                continue;
            if (found != std::string::npos)
                return std::string::npos;
            found = at;
        }
        return found;
    }
};

// The damage that crashed the player in the game audio's music start: the
// level's reference to the music-player template no longer leads to an
// object (here its path ID changed, as the damage campaign's bytes did), so
// the template loads as null. The audio manager says so once, plays without
// music, and the run goes on to the title and into the run.
TEST_F(DamagedData, ALevelWhoseMusicPlayerTemplateIsLostPlaysOnWithoutMusic)
{
    std::string level = ReadBytes(m_Data / "level0");
    // The audio manager's fields: the jingle fade-out time (0.5), the
    // template's reference (file 1, a path ID), the sync window (1000) and
    // offset (1900) in samples.
    const std::string fields = std::string("\x00\x00\x00\x3f\x01\x00\x00\x00", 8) + std::string(8, '?') +
                               std::string("\xe8\x03\x00\x00\x6c\x07\x00\x00", 8);
    const size_t at = FindOnly(level, fields);
    ASSERT_NE(at, std::string::npos) << "the audio manager's fields are not where they were";
    level[at + 8] = char(level[at + 8] ^ 0x5a);
    level[at + 9] = char(level[at + 9] ^ 0x3c);
    WriteBytes(m_Data / "level0", level);

    const ProgramRun run = PlayScriptedRun(900);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Game audio: the music player template is missing; the music stays off"), 1u)
        << run.output;
    for (const char* reached : {"Report: state Title", "Report: state Playing"})
        EXPECT_NE(run.output.find(reached), std::string::npos) << reached << "\n" << run.output;
    EXPECT_EQ(run.output.find("NullReferenceException"), std::string::npos) << run.output;
}

// A level that refers to a file which is not there loads with its references
// into it null; the load names both files, before the errors that follow.
TEST_F(DamagedData, ALevelThatRefersToAMissingFileNamesIt)
{
    std::string level = ReadBytes(m_Data / "level0");
    const size_t at = FindOnly(level, std::string("sharedassets1.assets\0", 21));
    ASSERT_NE(at, std::string::npos);
    level.replace(at, 20, "sharedassets7.assets");
    WriteBytes(m_Data / "level0", level);

    const ProgramRun run = PlayScriptedRun(600);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string line =
        "The file 'level0' refers to the missing file 'sharedassets7.assets': its references into it are null";
    const size_t named = run.output.find(line);
    EXPECT_NE(named, std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, line), 1u) << "said once";
    EXPECT_LT(named, run.output.find("Exception")) << "the missing file is named before what follows from it";
}

// Something other than a file where a level should be is refused for what it
// is, not as missing, and nothing waits on it.
TEST_F(DamagedData, ALevelThatIsNoFileIsRefusedForWhatItIs)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& level)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "a FIFO, not a file"},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "a directory, not a file"},
        {"a symbolic link loop",
         [](const fs::path& p) {
             fs::create_symlink(p.filename().string() + ".other", p);
             fs::create_symlink(p.filename(), p.string() + ".other");
         },
         "a loop of symbolic links"},
        {"a symbolic link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
         "a symbolic link to a file that does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path level = m_Data / "level0";
        std::error_code ignored;
        fs::remove_all(level, ignored);
        fs::remove(m_Data / "level0.other", ignored);
        c.make(level);
        const ProgramRun run =
            RunProgram("timeout 60 " + PlayerCommand(m_Root / "home", "--virtual-time --frames 600"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("The Data folder " + m_Data.string() + " is damaged: level0: " + c.reason),
                  std::string::npos)
            << run.output;
    }
}

// scripts/damage.sh's outcome of one run, from the player's status and log: a
// run that plays but never reaches the title, or that logs more than a
// handful of unhandled exceptions, is "stuck", apart from one that played.
TEST(DamageOutcome, TellsPlayedStuckRefusedCrashedAndHungRunsApart)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path root = folder.Path();
    auto exceptions = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "NullReferenceException: Object reference not set to an instance of an object.\n"
                    "  at GameController.Update ()\n";
        return text;
    };
    const std::string title = "Report: state Boot\nReport: state TitleIntro\nReport: state Title\n";
    struct Case
    {
        const char* name;
        int status;
        std::string log;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"played", 0, title + exceptions(2), "ok|status 0"},
        {"played with a handful of exceptions", 0, title + exceptions(5), "ok|status 0"},
        {"never reached the title", 0, "Report: state Boot\n" + exceptions(1),
         "stuck|status 0, never reached the title, 1 unhandled exceptions"},
        {"more than a handful of exceptions", 0, title + exceptions(6) + "System.IO.IOException\n",
         "stuck|status 0, 7 unhandled exceptions"},
        {"refused", 1, "The Data folder /d is damaged: level0: missing\n",
         "refused|status 1: The Data folder /d is damaged: level0: missing"},
        {"crashed", 128 + SIGSEGV, title, "signal|ended by signal SEGV"},
        {"hung", 124, title, "hang|did not end in 30 s"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path log = root / "player.log";
        std::ofstream(log, std::ios::trunc) << c.log;
        const ProgramRun run = RunProgram(std::string(QUARN_DAMAGE_OUTCOME_SCRIPT) + " " + std::to_string(c.status) +
                                          " " + ShellQuote(log) + " 30");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, c.outcome + "\n");
    }
}
} // namespace damageddata
