// The player program end to end: default data written by make-data into a
// fresh folder, the player run headless for a few frames.
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
struct RunResult
{
    int status = -1;
    std::string output;
};

RunResult RunCommand(const std::string& command)
{
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string Quote(const fs::path& path)
{
    return "'" + path.string() + "'";
}

class PlayerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-player-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Data = m_Root / "bundle" / "Data";
        fs::create_directories(m_Data);
        const RunResult made = RunCommand(std::string(QUARN_MAKE_DATA_PROGRAM) + " " + Quote(m_Data));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    RunResult RunPlayer(const std::string& extra)
    {
        return RunCommand(std::string(QUARN_PLAYER_PROGRAM) + " --data " + Quote(m_Data) + " --data-home " +
                   Quote(m_Root / "home") + " " + extra);
    }

    // Each line appears, in this order.
    static void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines)
    {
        size_t at = 0;
        for (const std::string& line : lines)
        {
            const size_t found = output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing (in order): " << line << "\n--- output ---\n" << output;
            at = found + line.size();
        }
    }

    fs::path m_Root;
    fs::path m_Data;
};
} // namespace

TEST_F(PlayerProgram, StartsLoadsTheFirstSceneRunsFramesAndQuitsCleanly)
{
    const RunResult run = RunPlayer("--frames 5 --capture " + Quote(m_Root / "last.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                               "Initialize engine version: 5.1.3p2 (bebcb01d8ab6)", "-> first level loaded: 0 \"Main\" of 1",
                               "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                               "-> applicationWillTerminate()"});
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(m_Root / "last.png")) << run.output;
}

TEST_F(PlayerProgram, WithoutMainDataThePlayerSaysSoAndExitsWithStatusOne)
{
    fs::remove(m_Data / "mainData");
    const RunResult run = RunPlayer("--frames 1");
    EXPECT_EQ(run.status, 1) << run.output;
    ExpectInOrder(run.output, {"No mainData file was found, quitting player!\n", "   engine intialization failed\n"});
    EXPECT_EQ(run.output.find("Initialize engine version"), std::string::npos);
}

TEST_F(PlayerProgram, WithoutValidMetadataTheRuntimeDoesNotStart)
{
    for (const char* contents : {"", "not metadata at all"})
    {
        fs::remove(m_Data / "Managed" / "global-metadata.dat");
        if (contents[0] != '\0')
        {
            FILE* file = std::fopen((m_Data / "Managed" / "global-metadata.dat").c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fputs(contents, file);
            std::fclose(file);
        }
        const RunResult run = RunPlayer("--frames 1");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("   AOTRUN intialization failed\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("No mainData"), std::string::npos);
    }
}

TEST_F(PlayerProgram, BadLaunchOptionsAreRefusedWithUsage)
{
    for (const char* options : {"--frames -3", "--screen 10", "--bogus"})
    {
        const RunResult run = RunPlayer(options);
        EXPECT_EQ(run.status, 2) << options << "\n" << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
    }
    const RunResult notData = RunCommand(std::string(QUARN_PLAYER_PROGRAM) + " --data " + Quote(m_Root));
    EXPECT_EQ(notData.status, 2) << notData.output;
}

TEST_F(PlayerProgram, AMissingOrEmptyDataFolderIsRefusedWithALineThatSaysSo)
{
    const std::string data = fs::path(m_Data).lexically_normal().string();
    fs::remove_all(m_Data);
    const struct
    {
        bool create;
        std::string line;
    } cases[] = {{false, "No Data folder was found at " + data + ", quitting player!\n"},
                 {true, "The Data folder " + data + " is empty, quitting player!\n"}};
    for (const auto& c : cases)
    {
        if (c.create)
            fs::create_directories(m_Data);
        const RunResult run = RunPlayer("--frames 1");
        EXPECT_EQ(run.status, 1) << run.output;
        ExpectInOrder(run.output, {c.line, "   engine intialization failed\n"});
        EXPECT_EQ(run.output.find("AOTRUN"), std::string::npos) << run.output;
    }
}

TEST_F(PlayerProgram, AFailedCaptureEndsWithStatusOne)
{
    const RunResult run = RunPlayer("--frames 3 --capture " + Quote(m_Root / "no such folder" / "last.png"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Could not capture the last presented frame to "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
}
