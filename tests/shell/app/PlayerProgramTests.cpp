// The player program end to end: default data written by make-data into a
// fresh folder, the player run headless for a few frames.
#include "tests/support/RunProgram.h"
#include <gtest/gtest.h>
#include <png.h>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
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
        const ProgramRun made = RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(m_Data));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    ProgramRun RunPlayer(const std::string& extra)
    {
        return RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(m_Data) + " --data-home " +
                   ShellQuote(m_Root / "home") + " " + extra);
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
    const ProgramRun run = RunPlayer("--frames 5 --capture " + ShellQuote(m_Root / "last.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                               "Initialize engine version: 5.1.3p2 (bebcb01d8ab6)", "-> first level loaded: 0 \"Main\" of 1",
                               "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                               "-> applicationWillTerminate()"});
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    // Every default shader loads and runs on the player's device.
    EXPECT_EQ(run.output.find("WARNING: Shader"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Creation of internal variant"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(m_Root / "last.png")) << run.output;
}

// The PNG's pixels as RGBA, top row first; empty when it cannot be read.
std::vector<uint8_t> ReadPNG(const fs::path& path, int& width, int& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

// The render check objects of the default scene, seen by its main camera
// (perspective, 60 degrees, at (0, 1, -10) looking along +z): the clear
// colour in the corners and each unlit object's colour at its centre.
TEST_F(PlayerProgram, TheCapturedFrameShowsWhatTheCamerasDraw)
{
    const ProgramRun run = RunPlayer("--frames 3 --capture " + ShellQuote(m_Root / "frame.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPNG(m_Root / "frame.png", width, height);
    ASSERT_FALSE(pixels.empty()) << run.output;
    typedef std::array<int, 3> RGB;
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return RGB{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    auto near = [](const RGB& a, const RGB& b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 2)
                return false;
        return true;
    };
    auto text = [](const RGB& p) {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    const RGB clear = {51, 77, 102};
    for (const auto& corner : {std::array<int, 2>{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}})
        EXPECT_TRUE(near(at(corner[0], corner[1]), clear)) << "corner " << text(at(corner[0], corner[1]));
    const float halfHeight = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const float halfWidth = halfHeight * float(width) / float(height);
    struct Object
    {
        const char* name;
        float x, y;
        RGB color;
    } objects[] = {
        {"RGBA32 quad", -1.5f, -1.5f, {255, 0, 0}},
        {"PVRTC quad", 0.0f, -1.5f, {0, 255, 0}},
        {"ETC2 quad", 1.5f, -1.5f, {18, 18, 233}},
        {"render texture quad", 0.0f, 4.0f, {255, 255, 0}},
        {"untextured unlit quad", 1.5f, 2.0f, {255, 255, 255}},
    };
    for (const Object& object : objects)
    {
        const int x = int((object.x / halfWidth + 1.0f) / 2.0f * float(width));
        const int y = int((1.0f - (object.y - 1.0f) / halfHeight) / 2.0f * float(height));
        EXPECT_TRUE(near(at(x, y), object.color)) << object.name << " at " << x << "," << y << ": " << text(at(x, y));
    }
}

TEST_F(PlayerProgram, WithoutMainDataThePlayerSaysSoAndExitsWithStatusOne)
{
    fs::remove(m_Data / "mainData");
    const ProgramRun run = RunPlayer("--frames 1");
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
        const ProgramRun run = RunPlayer("--frames 1");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("   AOTRUN intialization failed\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("No mainData"), std::string::npos);
    }
}

TEST_F(PlayerProgram, BadLaunchOptionsAreRefusedWithUsage)
{
    for (const char* options : {"--frames -3", "--screen 10", "--bogus"})
    {
        const ProgramRun run = RunPlayer(options);
        EXPECT_EQ(run.status, 2) << options << "\n" << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
    }
    const ProgramRun notData = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(m_Root));
    EXPECT_EQ(notData.status, 2) << notData.output;
}

// --frames N runs N frames in all, the closing one (which tells the scripts
// they are paused) included; 0 closes before the first. The default scene's
// script prints its update count at updates 1, 31, 61, ...
TEST_F(PlayerProgram, FramesRunsExactlyThatManyFrames)
{
    struct Case
    {
        int frames;
        bool firstUpdate;
        bool thirtyFirstUpdate;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{30, true, false}, Case{31, true, true}})
    {
        const ProgramRun run = RunPlayer("--frames " + std::to_string(c.frames));
        SCOPED_TRACE("--frames " + std::to_string(c.frames) + "\n" + run.output);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.find(": update 1,") != std::string::npos, c.firstUpdate);
        EXPECT_EQ(run.output.find(": update 31,") != std::string::npos, c.thirtyFirstUpdate);
        ExpectInOrder(run.output, {"-> first level loaded: 0 \"Main\" of 1", "-> applicationWillTerminate()"});
    }
}

// Standard output and standard error into one pipe, as in a terminal: the
// console is not also copied to the system log, which writes there too.
TEST_F(PlayerProgram, EachConsoleLineIsPrintedOnceWhenTheSystemLogSharesTheConsole)
{
    const ProgramRun run = RunPlayer("--frames 2");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"-> applicationDidFinishLaunching()", "-> first level loaded", "Initialize engine version"})
    {
        const size_t first = run.output.find(line);
        ASSERT_NE(first, std::string::npos) << line << "\n" << run.output;
        EXPECT_EQ(run.output.find(line, first + 1), std::string::npos) << line << "\n" << run.output;
    }
    // The system log's own lines still appear.
    EXPECT_NE(run.output.find("-> registered mono modules"), std::string::npos) << run.output;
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
        const ProgramRun run = RunPlayer("--frames 1");
        EXPECT_EQ(run.status, 1) << run.output;
        ExpectInOrder(run.output, {c.line, "   engine intialization failed\n"});
        EXPECT_EQ(run.output.find("AOTRUN"), std::string::npos) << run.output;
    }
}

TEST_F(PlayerProgram, AFailedCaptureEndsWithStatusOne)
{
    const ProgramRun run = RunPlayer("--frames 3 --capture " + ShellQuote(m_Root / "no such folder" / "last.png"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Could not capture the last presented frame to "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
}

// A device profile with the Metal framework and device selects Metal (the
// default data lists it first); every frame's command buffer presents its
// drawable and is committed and completed. The layer traces the buffers it
// completes when asked to.
TEST_F(PlayerProgram, WithMetalInTheDeviceProfileThePlayerRendersThroughMetal)
{
    const fs::path profile = m_Root / "metal.profile";
    {
        FILE* file = std::fopen(profile.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("metal.framework = true\nmetal.device = true\n", file);
        std::fclose(file);
    }
    const int frames = 5;
    const ProgramRun run = RunProgram("QUARN_METAL_TRACE=1 " + std::string(QUARN_PLAYER_PROGRAM) + " --data " +
                                      ShellQuote(m_Data) + " --data-home " + ShellQuote(m_Root / "home") +
                                      " --profile " + ShellQuote(profile) + " --frames " + std::to_string(frames));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Init: screen size 750x1334", "Initializing Metal device caps",
                               "-> first level loaded: 0 \"Main\" of 1", "-> applicationWillTerminate()"});
    EXPECT_EQ(run.output.find("OPENGL LOG"), std::string::npos) << run.output;
    int presentedFrames = 0;
    for (size_t at = 0; (at = run.output.find("committed and completed", at)) != std::string::npos; ++at)
    {
        const size_t end = run.output.find('\n', at);
        const std::string line = run.output.substr(at, end - at);
        presentedFrames += line.find(", 1 drawables presented") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(presentedFrames, frames) << run.output;

    // Without the profile the same data runs on OpenGL ES.
    const ProgramRun gles = RunPlayer("--frames 1");
    EXPECT_EQ(gles.status, 0) << gles.output;
    EXPECT_NE(gles.output.find("OPENGL LOG: Creating OpenGL ES"), std::string::npos) << gles.output;
}
