// The player program end to end: default data written by make-data into a
// fresh folder, the player run headless for a few frames.
#include "PlayerRun.h"
#include "SeededRunCourse.h"
#include "SeededRunSound.h"
#include "Shot.h"
#include "StoredSave.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/FileManager.h"
#include "platform/plugins/cloudservice/AnalyticsServiceStandIn.h"
#include "tests/support/RunProgram.h"
#include "tests/support/VirtualDisplay.h"
#include "core/math/ColorSpace.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <cstring>
#include <vector>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
extern char** environ;

using playertest::Count;
using playertest::Layout;
using playertest::Line;
using playertest::ReadLayout;
using playertest::ReadPNG;
using playertest::ReportLines;
using playertest::ShownText;

TEST_F(PlayerProgram, StartsLoadsTheFirstSceneRunsFramesAndQuitsCleanly)
{
    const ProgramRun run = RunPlayer("--frames 5 --capture " + ShellQuote(m_Root / "last.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                               "Initialize engine version: 5.1.3p2 (bebcb01d8ab6)", "-> first level loaded: 0 \"Boot\" of 2",
                               "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                               "-> applicationWillTerminate()"});
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    // Every default shader loads and runs on the player's device.
    EXPECT_EQ(run.output.find("WARNING: Shader"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Creation of internal variant"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(m_Root / "last.png")) << run.output;
}

// The render check scene that make-data writes on request, seen by its main
// camera (perspective, 60 degrees, at (0, 1, -10) looking along +z): the
// clear colour in the corners and each unlit object's colour at its centre,
// the two particle effects' tints among them, the diffuse objects lit by the
// ambient light and the sun as its culling mask says, and the GI quad lit by
// the real-time GI's solution, with the sun in it, once it has arrived.
TEST_F(PlayerProgram, TheCapturedFrameShowsWhatTheCamerasDraw)
{
    const ProgramRun run = PlayRenderCheck("--frames 60 --capture " + ShellQuote(m_Root / "frame.png"));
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
    // The scene's sun: a directional light of colour (1, 0.8, 0.6) and
    // intensity 0.8, turned down by 30 degrees about x, so that its forward
    // axis is (0, -sin 30, cos 30); every object faces the camera (normal
    // (0, 0, -1)) and so takes the cosine cos 30 of the light. It lights
    // every layer but the GI layer.
    const float sunColor[3] = {1.0f, 0.8f, 0.6f};
    const float sunIntensity = 0.8f;
    const float pitch = 30.0f * 3.14159265f / 180.0f;
    const float sunForward[3] = {0.0f, -std::sin(pitch), std::cos(pitch)};
    const float normal[3] = {0.0f, 0.0f, -1.0f};
    const float cosine =
        std::max(0.0f, -(normal[0] * sunForward[0] + normal[1] * sunForward[1] + normal[2] * sunForward[2]));
    // The scene's flat ambient sky (0.4) reaches diffuse objects as the
    // fixed-function ambient, sky x 0.5; the diffuse cube adds the sun,
    // colour x intensity x N.L per vertex, while the white diffuse quad on
    // the GI layer shows the ambient alone, as the sun leaves its layer out.
    // The lightmapped quad shows its albedo (255, 128, 255) times its
    // one-colour lightmap (128, 255, 64), an unencoded texture decoding to
    // itself, plus the sun's additive pass: albedo x sun x N.L.
    const float ambientLight = 0.4f * 0.5f;
    const int ambient = int(ambientLight * 255.0f + 0.5f);
    RGB sunlit;
    for (int c = 0; c < 3; ++c)
        sunlit[c] = std::min(255, int((ambientLight + sunColor[c] * sunIntensity * cosine) * 255.0f + 0.5f));
    auto lit = [&](int albedo, int lightmap, int c) {
        const float base = float(albedo) * float(lightmap) / 255.0f;
        const float sun = float(albedo) * sunColor[c] * sunIntensity * cosine;
        return std::min(255, int(base + 0.5f) + int(sun + 0.5f));
    };
    const RGB lightmapped = {lit(255, 128, 0), lit(128, 255, 1), lit(255, 64, 2)};
    // The white GI quad (albedo 1) shows the kit's solution for its texels:
    // the flat ambient sky (0.4, intensity 1) sent as a linear environment,
    // whose cosine convolution is the radiance itself for a constant
    // environment, plus the sun's direct term at the quad's normal (the kit
    // receives the light's colour x intensity x bounce intensity 1 in linear
    // space, times N.L), times the indirect output scale 1; encoded as RGBM of
    // range 5 (one multiplier for the three channels, from the largest) and
    // decoded by the shader as rgb x a x 5 x albedo. Were the GI layer in the
    // sun's culling mask, the quad would not change (its variant takes the
    // dynamic lightmap alone); the quad beside it shows that it is not.
    const RGB realtime = [&] {
        float irradiance[3];
        for (int c = 0; c < 3; ++c)
            irradiance[c] = (GammaToLinearSpace(0.4f) * 1.0f +
                             GammaToLinearSpace(sunColor[c] * sunIntensity * 1.0f) * cosine) * 1.0f;
        const float largest = std::max(irradiance[0], std::max(irradiance[1], irradiance[2]));
        const float m = std::ceil(std::min(1.0f, largest / 5.0f) * 255.0f) / 255.0f;
        const float albedo = 1.0f;
        RGB value;
        for (int c = 0; c < 3; ++c)
        {
            const float rgb = std::round(std::min(1.0f, irradiance[c] / (5.0f * m)) * 255.0f) / 255.0f;
            value[c] = int(std::lround(rgb * std::round(m * 255.0f) / 255.0f * 5.0f * albedo * 255.0f));
        }
        return value;
    }();
    struct Object
    {
        const char* name;
        float x, y;
        RGB color;
    } objects[] = {
        {"RGBA32 quad", -1.5f, -1.5f, {255, 0, 0}},
        {"PVRTC quad", 0.0f, -1.5f, {0, 255, 0}},
        {"ETC2 quad", 1.5f, -1.5f, {18, 18, 233}},
        {"render texture quad (the sky's +Z face)", 0.0f, 4.0f, {0, 255, 255}},
        {"untextured unlit quad", 1.5f, 2.0f, {255, 255, 255}},
        {"diffuse cube lit by the sun", -1.5f, 2.0f, sunlit},
        {"diffuse quad on the GI layer, out of the sun's culling mask", 0.0f, 2.0f, {ambient, ambient, ambient}},
        {"lightmapped quad", -1.5f, 4.0f, lightmapped},
        {"GI quad", 1.5f, 4.0f, realtime},
        {"particle system", -2.0f, 5.0f, {255, 0, 255}},
        {"legacy particles", 2.0f, 5.0f, {0, 255, 255}},
    };
    for (const Object& object : objects)
    {
        const int x = int((object.x / halfWidth + 1.0f) / 2.0f * float(width));
        const int y = int((1.0f - (object.y - 1.0f) / halfHeight) / 2.0f * float(height));
        EXPECT_TRUE(near(at(x, y), object.color)) << object.name << " at " << x << "," << y << ": " << text(at(x, y));
    }
}

// The GI albedo and emission of the render check scene are rendered while the
// first level loads, before the main view has given the device its back
// buffer: ending those offscreen frames must not touch the missing default
// framebuffer of the surfaceless context. The GI quad's diffuse material
// draws into them through its shader's own meta pass. The scene's GI folder
// holds every file of its system, so nothing is reported missing.
TEST_F(PlayerProgram, TheRenderCheckRunsWithoutOpenGLESErrors)
{
    const ProgramRun run = PlayRenderCheck("--frames 60");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("-> first level loaded: 0 \"RenderCheck\" of 1"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("GI: material does not have Meta pass"), std::string::npos) << run.output;
    for (const char* missing : {"Failed opening GI file", "Failed loading system data"})
        EXPECT_EQ(run.output.find(missing), std::string::npos) << missing << "\n" << run.output;
}

// The real-time GI of a scene that has it on (the render check scene): the
// first frame makes the kit's update manager, whose update thread starts the
// worker threads once, by the thread-count rule (a quarter of the processors,
// at least 1); the clean-up stops them and the player exits normally. The
// game's own scenes keep real-time GI on too, with nothing to solve.
TEST_F(PlayerProgram, RealtimeGIStartsTheWorkerThreadsOnceInTheRenderCheckAndInTheGame)
{
    const ProgramRun run = PlayRenderCheck("--frames 20");
    ASSERT_EQ(run.status, 0) << run.output;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const int threads = std::max(1, int(float(processors) * 0.25f));
    const std::string line = "Setting up " + std::to_string(threads) + " worker threads for Enlighten.\n";
    EXPECT_EQ(Count(run.output, line), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "worker threads for Enlighten."), 1u);
    EXPECT_EQ(Count(run.output, "  Thread -> id: "), size_t(threads));

    // The game's scenes keep real-time GI on with nothing to solve: the
    // threads start once, for the first scene, and the level reuses them.
    const ProgramRun game = RunPlayer("--virtual-time --seed 1 --frames 300");
    ASSERT_EQ(game.status, 0) << game.output;
    EXPECT_EQ(Count(game.output, line), 1u) << game.output;
    EXPECT_EQ(Count(game.output, "  Thread -> id: "), size_t(threads));
}

// The input check scene that make-data writes on request: the bootstrap
// sets the input package up, every mapping check passes, each touch of the
// script is one press of the press control (the first pointer), and R loads
// the scene again, whose bootstrap sets the package up once more.
TEST_F(PlayerProgram, TheInputCheckLogsOnePressPerTouch)
{
    const fs::path check = m_Root / "input" / "Data";
    fs::create_directories(check);
    const ProgramRun made =
        RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " --input-check " + ShellQuote(check));
    ASSERT_EQ(made.status, 0) << made.output;
    const fs::path script = m_Root / "touches.txt";
    std::ofstream(script) << "1.0 begin 0 100 100\n1.2 end 0\n2.0 begin 0 150 200\n2.1 end 0\n"
                             "2.5 begin 0 150 200\n2.6 end 0\n2.8 key r down\n2.9 key r up\n3.5 wait\n";
    const ProgramRun run = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(check) +
                                      " --data-home " + ShellQuote(m_Root / "home") +
                                      " --virtual-time --frames 400 --input-script " + ShellQuote(script));
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Input check: device attached: Keyboard and Mouse", "Input package 1.0.0 is ready",
                               "-> first level loaded: 0 \"InputCheck\" of 1", "the press control was pressed",
                               "Input check: device attached: Keyboard and Mouse", "Input package 1.0.0 is ready",
                               "-> input script done at 3.500 s"});
    EXPECT_EQ(run.output.find("Range mapping wrong"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "the press control was pressed"), 3u) << run.output;
}

// The analytics client of the default data starts a session when the device
// profile names the service's endpoints: here the loopback stand-in's. A
// block goes out once it is closed and the dispatcher runs: the session
// start's at once, the rest (closed at the quit) from the next run.
TEST_F(PlayerProgram, RunsOnTheAnalyticsStandInsEndpointsSendTheirSessionThere)
{
    const fs::path files = m_Root / "service";
    fs::create_directories(files);
    const fs::path batches = m_Root / "batches.txt";
    plugins::AnalyticsServiceStandIn service(batches.string(), files.string(), 64, 120);
    const fs::path profile = m_Root / "profile.txt";
    std::ofstream(profile) << ios::DeviceProfile::DefaultText()
                           << "\nservices.analytics.events_endpoint = " << service.EventsEndpoint()
                           << "\nservices.analytics.config_endpoint = " << service.FilesEndpoint() << "\n"
                           << playertest::kSmallScreenProfile;
    const std::string options = "--profile " + ShellQuote(profile) + " --virtual-time --seed 1 --frames 900 --input-script " +
                                ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT);
    // The batches the stand-in accepted, each once: a block whose answer the
    // quit cut short is sent again by the next run, whole and unchanged.
    auto sent = [&] {
        std::ifstream in(batches);
        std::set<std::string> seen;
        std::string all;
        for (std::string line; std::getline(in, line);)
            if (seen.insert(line).second)
                all += line + "\n";
        return all;
    };

    const ProgramRun first = RunPlayer(options);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("Report: state Playing"), std::string::npos) << "the run plays as before";
    std::string fetched;
    for (const auto& request : service.Requests())
        if (request.target.rfind("/files/", 0) == 0)
            fetched = request.target;
    EXPECT_EQ(fetched, "/files/quarn-downhill/config.json") << "the project's configuration";

    // The next run continues the session and sends what the first one kept.
    const ProgramRun second = RunPlayer(options);
    ASSERT_EQ(second.status, 0) << second.output;
    const std::string all = sent();
    EXPECT_NE(all.find("\"appid\":\"quarn-downhill\""), std::string::npos) << all;
    EXPECT_EQ(Count(all, "\"type\":\"appStart\""), 1u) << all;
    EXPECT_EQ(Count(all, "\"type\":\"deviceInfo\""), 1u) << all;
    EXPECT_GE(Count(all, "\"name\":\"levelLoaded\""), 1u) << all;
    EXPECT_GE(Count(all, "\"type\":\"playTime\""), 1u) << all;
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
// they are paused) included; 0 closes before the first. The boot scene's
// report counts its updates and says how many it saw when it is paused: the
// closing frame pauses before it updates.
TEST_F(PlayerProgram, FramesRunsExactlyThatManyFrames)
{
    struct Case
    {
        int frames;
        const char* paused;  // null: no frame ran
    };
    for (const Case& c : {Case{0, nullptr}, Case{1, "after 0 updates"}, Case{30, "after 29 updates"},
                          Case{31, "after 30 updates"}})
    {
        const ProgramRun run = RunPlayer("--frames " + std::to_string(c.frames));
        SCOPED_TRACE("--frames " + std::to_string(c.frames) + "\n" + run.output);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.find("Report: scene \"Boot\" started") != std::string::npos, c.paused != nullptr);
        if (c.paused != nullptr)
        {
            EXPECT_NE(run.output.find(std::string("Report: paused ") + c.paused + " in scene \"Boot\""), std::string::npos);
        }
        ExpectInOrder(run.output, {"-> first level loaded: 0 \"Boot\" of 2", "-> applicationWillTerminate()"});
    }
}

// Asked for the sound card, the player starts on whatever opens: on a
// machine without a card, the no-sound output, with no audio error.
TEST_F(PlayerProgram, TheDeviceOutputWithoutACardStartsOnNoSound)
{
    const ProgramRun run = RunPlayer("--audio-output device --frames 5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    ExpectInOrder(run.output, {"Report: paused after 4 updates in scene \"Boot\"", "-> applicationWillTerminate()"});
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

// A Data folder the system cannot look at is said for what it is, with the
// system's reason: a path of 5,000 characters is too long (the folder may
// well be there), and the echoed path is cut with its length.
TEST_F(PlayerProgram, ADataPathTooLongToLookAtSaysSo)
{
    const std::string data = "/tmp/" + std::string(5000, 'd') + "/Data";
    const ProgramRun run = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(data) +
                                      " --data-home " + ShellQuote(m_Root / "home") + " --frames 1");
    EXPECT_EQ(run.status, 1) << run.output;
    ExpectInOrder(run.output, {"The Data folder at /tmp/ddd", "... (5010 bytes) cannot be looked at: " +
                                                                  std::string(std::strerror(ENAMETOOLONG)) +
                                                                  ", quitting player!\n",
                               "   engine intialization failed\n"});
    EXPECT_EQ(run.output.find("No Data folder"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(std::string(1100, 'd')), std::string::npos) << "the echoed path is cut";
}

TEST_F(PlayerProgram, AFailedCaptureEndsWithStatusOne)
{
    const ProgramRun run = RunPlayer("--frames 3 --capture " + ShellQuote(m_Root / "no such folder" / "last.png"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Could not capture the last presented frame to "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;

    // A frame of --capture-at that cannot be written, or that the run does
    // not reach, is a failed capture too; the frames that can be are written.
    const ProgramRun frames = RunPlayer("--frames 4 --capture-at " + ShellQuote("2:" + (m_Root / "two.png").string()) +
                                        " --capture-at " + ShellQuote("3:" + (m_Root / "no such folder" / "x.png").string()) +
                                        " --capture-at " + ShellQuote("9:" + (m_Root / "nine.png").string()));
    EXPECT_EQ(frames.status, 1) << frames.output;
    ExpectInOrder(frames.output, {"Captured frame 2 to ", "Could not capture frame 3 to ",
                                  "Could not capture frame 9 to " + (m_Root / "nine.png").string() +
                                      ": the run closed after 4 frames"});
    EXPECT_TRUE(fs::exists(m_Root / "two.png"));
    EXPECT_FALSE(fs::exists(m_Root / "nine.png"));
}

// Frames are counted one way: the frame stats of --frames N list N frames,
// and the Nth of them (the close's own frame, which tells the scripts they
// are paused) is captured as any other. With --frames 1 no frame comes
// before the close, so --capture writes the close's frame.
TEST_F(PlayerProgram, TheLastFrameOfARunCanBeCaptured)
{
    FillCapturedFramesOnly();
    for (int frames : {1, 2, 5})
    {
        const std::string name = std::to_string(frames);
        const fs::path picture = m_Root / (name + ".png");
        const fs::path stats = m_Root / (name + ".txt");
        const ProgramRun run = RunPlayer(SmallScreen() + " --frames " + name + " --capture-at " +
                                         ShellQuote(name + ":" + picture.string()) + " --frame-stats " + ShellQuote(stats));
        SCOPED_TRACE("--frames " + name + "\n" + run.output);
        EXPECT_EQ(run.status, 0);
        ExpectInOrder(run.output, {"-> applicationWillResignActive()", "Captured frame " + name + " to " + picture.string(),
                                   "-> applicationWillTerminate()"});
        int width = 0, height = 0;
        EXPECT_FALSE(ReadPNG(picture, width, height).empty());
        std::ifstream lines(stats);
        std::string line;
        int recorded = 0;
        while (std::getline(lines, line))
            recorded += !line.empty() && line[0] != '#';
        EXPECT_EQ(recorded, frames);
    }
    const ProgramRun last = RunPlayer(SmallScreen() + " --frames 1 --capture " + ShellQuote(m_Root / "last.png"));
    EXPECT_EQ(last.status, 0) << last.output;
    EXPECT_NE(last.output.find("Captured the last presented frame to "), std::string::npos) << last.output;
    int width = 0, height = 0;
    EXPECT_FALSE(ReadPNG(m_Root / "last.png", width, height).empty());
}

// A quit signal (TERM here) closes the application as the user would: the
// quit's saves and events run, the frame stats are written whole and no copy
// is left beside them, and the player ends with the run's status. The
// session is signalled once it is playing a run (the wait for that is
// bounded), so the quit has progress to save: the save is a new file, and
// the one before it its previous copy.
TEST_F(PlayerProgram, AQuitSignalClosesTheApplicationAndFinishesTheOutputs)
{
    DrawNoPixels();
    const fs::path outputs = m_Root / "outputs";
    const fs::path home = m_Root / "home";
    fs::create_directories(outputs);
    const fs::path log = m_Root / "player.log";
    const std::string player = PlayerCommand(home, SmallScreen() + " " + playertest::ShortSessionOptions() +
                                                       " --frames 1000000 --frame-stats " + ShellQuote(outputs / "frames.txt"));
    const std::string saves = ShellQuote(home / "Documents") + "/*.sav";
    const ProgramRun run = RunProgram(
        player + " > " + ShellQuote(log) + " 2>&1 & p=$!; i=0; until grep -q 'Report: state Playing' " + ShellQuote(log) +
        " || [ $i -ge 1200 ]; do sleep 0.1; i=$((i+1)); done; echo \"save before $(stat -c %i " + saves +
        ")\"; kill -TERM $p; wait $p; echo \"exit status $?\"; cat " + ShellQuote(log));
    SCOPED_TRACE(run.output);
    EXPECT_NE(run.output.find("exit status 0\n"), std::string::npos);
    ExpectInOrder(run.output, {"Report: state Playing", "-> SIGTERM received: the application is closed",
                               "-> applicationWillResignActive()", "-> applicationWillTerminate()"});
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(outputs))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"frames.txt"}) << "no copy is left";
    std::ifstream frames(outputs / "frames.txt");
    std::string header;
    std::getline(frames, header);
    EXPECT_EQ(header, "# frame time main_ns workers_ns driver_ns allocations job_blocks");
    std::string line;
    int recorded = 0;
    while (std::getline(frames, line))
        ++recorded;
    EXPECT_GT(recorded, 0);
    // The quit wrote the save anew (a new file in its place) and kept the
    // one before it.
    const std::vector<fs::path> written = playertest::SaveFiles(home / "Documents");
    ASSERT_EQ(written.size(), 1u);
    struct stat status;
    ASSERT_EQ(stat(written[0].c_str(), &status), 0);
    EXPECT_EQ(run.output.find("save before " + std::to_string(status.st_ino) + "\n"), std::string::npos)
        << "the quit saved the game";
    EXPECT_NE(run.output.find("save before "), std::string::npos);
    EXPECT_EQ(run.output.find("save before \n"), std::string::npos) << "the session had saved before the signal";
    EXPECT_TRUE(fs::exists(written[0].string() + ".previous"));
}

// Every output goes to a new copy beside its path that replaces what is
// there once whole. A write that fails during the run (the WAV outgrows what
// the system lets a file hold, as on a disk that fills up) fails the run with
// a line that names the file and the reason, and leaves what was at the path
// and no copy; the outputs that could be written replace theirs. A device at
// an output's path is refused, never replaced: /dev/full stays the device.
TEST_F(PlayerProgram, AnOutputThatCannotBeWrittenFailsTheRunAndKeepsWhatWasThere)
{
    DrawNoPixels();
    const fs::path outputs = m_Root / "outputs";
    fs::create_directories(outputs);
    for (const char* name : {"run.wav", "frames.txt", "last.png"})
        std::ofstream(outputs / name) << "an earlier run's file";
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(outputs))
            found.insert(entry.path().filename().string());
        return found;
    };
    // 200 blocks (of 512 bytes in the shell's ulimit, or of 1024): far less
    // than the two seconds of sound (384,000 bytes), far more than the frame
    // stats, the picture and the data home's files.
    const ProgramRun run = RunProgram("trap '' XFSZ; ulimit -f 200; exec " +
                                      PlayerCommand(m_Root / "home", SmallScreen() + " --frames 120 --audio-output wav " +
                                                                         ShellQuote(outputs / "run.wav") +
                                                                         " --frame-stats " + ShellQuote(outputs / "frames.txt") +
                                                                         " --capture " + ShellQuote(outputs / "last.png")));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("quarn-player: the WAV output " + (outputs / "run.wav").string() +
                              " was not written: cannot write the WAV file "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(": File too large"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << "the run played on";
    std::ifstream wav(outputs / "run.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wav), std::istreambuf_iterator<char>()),
              "an earlier run's file");
    EXPECT_EQ(names(), (std::set<std::string>{"run.wav", "frames.txt", "last.png"})) << "no copy is left";
    std::ifstream frames(outputs / "frames.txt");
    std::string header;
    std::getline(frames, header);
    EXPECT_EQ(header, "# frame time main_ns workers_ns driver_ns allocations job_blocks");
    int width = 0, height = 0;
    EXPECT_FALSE(ReadPNG(outputs / "last.png", width, height).empty());

    struct stat device;
    ASSERT_EQ(lstat("/dev/full", &device), 0);
    ASSERT_TRUE(S_ISCHR(device.st_mode));
    for (const std::string& option : {std::string("--capture /dev/full"), std::string("--audio-output wav /dev/full"),
                                      std::string("--frame-stats /dev/full")})
    {
        const ProgramRun refused = RunPlayer(SmallScreen() + " --frames 2 " + option);
        EXPECT_EQ(refused.status, 1) << option << "\n" << refused.output;
        EXPECT_NE(refused.output.find("/dev/full: it is a device, not a file"), std::string::npos)
            << option << "\n" << refused.output;
        ASSERT_EQ(lstat("/dev/full", &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode)) << option;
    }
    // No copy of a write was left beside the device.
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator("/dev", listing))
        EXPECT_NE(entry.path().filename().string().rfind("full.tmp", 0), 0u) << entry.path();
}

// A run that fills the pixels of its captured frames only plays as a run
// that fills every frame and captures the same pictures: the help page over
// the slope, and a frame of the boot before it.
TEST_F(PlayerProgram, ARunThatFillsOnlyItsCapturedFramesCapturesTheSamePictures)
{
    auto play = [&](const std::string& name) {
        const fs::path folder = m_Root / name;
        fs::create_directories(folder);
        return RunPlayerAt(name + "-home", playertest::SeededRunOptions() + " --frames 401 --capture-at " +
                                               ShellQuote("200:" + (folder / "200.png").string()) + " --capture-at " +
                                               ShellQuote("400:" + (folder / "400.png").string()));
    };
    const ProgramRun filled = play("filled");
    FillCapturedFramesOnly();
    const ProgramRun captured = play("captured");
    ASSERT_EQ(filled.status, 0) << filled.output;
    ASSERT_EQ(captured.status, 0) << captured.output;
    EXPECT_EQ(ReportLines(filled.output), ReportLines(captured.output));
    EXPECT_NE(captured.output.find("Report: help viewer opened"), std::string::npos) << captured.output;
    for (const char* frame : {"200.png", "400.png"})
    {
        int width = 0, height = 0, capturedWidth = 0, capturedHeight = 0;
        const std::vector<uint8_t> expected = ReadPNG(m_Root / "filled" / frame, width, height);
        const std::vector<uint8_t> pixels = ReadPNG(m_Root / "captured" / frame, capturedWidth, capturedHeight);
        ASSERT_FALSE(expected.empty()) << frame << "\n" << filled.output;
        EXPECT_EQ(capturedWidth, width) << frame;
        EXPECT_EQ(capturedHeight, height) << frame;
        EXPECT_TRUE(pixels == expected) << frame << " differs";
    }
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
                               "-> first level loaded: 0 \"Boot\" of 2", "-> applicationWillTerminate()"});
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

// An input script is read before the player starts: a bad one is refused like
// a bad option. On virtual time its last entry closes the application at that
// moment of host time, however long the frames took.
TEST_F(PlayerProgram, TheInputScriptsLastEntryClosesTheApplication)
{
    const fs::path script = m_Root / "taps.txt";
    {
        FILE* file = std::fopen(script.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("# a tap, then nothing until half a second\n0.2 begin 0 100 100\n0.3 end 0\n0.5 wait\n", file);
        std::fclose(file);
    }
    const ProgramRun run = RunPlayer("--virtual-time --seed 7 --input-script " + ShellQuote(script));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"-> first level loaded: ", "-> input script done at 0.500 s\n",
                               "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                               "-> applicationWillTerminate()"});

    {
        FILE* file = std::fopen(script.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("0.2 begin 0 100 100\n0.1 end 0\n", file);
        std::fclose(file);
    }
    const ProgramRun bad = RunPlayer("--virtual-time --input-script " + ShellQuote(script));
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_NE(bad.output.find("quarn-player: the input script " + script.string() + ": line 2: the time goes back: 0.1"),
              std::string::npos)
        << bad.output;
    EXPECT_EQ(bad.output.find("applicationDidFinishLaunching"), std::string::npos) << bad.output;

    const ProgramRun missing = RunPlayer("--input-script " + ShellQuote(m_Root / "none.txt"));
    EXPECT_EQ(missing.status, 2) << missing.output;
}

// A damaged Data folder is refused before any scene runs, with one line that
// names the folder, the file and what is wrong, and status 1.
TEST_F(PlayerProgram, ADamagedDataFolderIsRefusedBeforeAnySceneRuns)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& data)> damage;
        std::string line;  // what the player says (after the folder)
    };
    auto rewrite = [](const fs::path& path, const std::function<void(std::string&)>& change) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        change(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::vector<Case> cases = {
        {"no mainData", [](const fs::path& d) { fs::remove(d / "mainData"); }, ""},
        {"a directory in place of mainData",
         [](const fs::path& d) {
             fs::remove(d / "mainData");
             fs::create_directory(d / "mainData");
         },
         "mainData: a directory, not a file"},
        {"level0 truncated",
         [&](const fs::path& d) { rewrite(d / "level0", [](std::string& b) { b.resize(b.size() / 2); }); },
         "level0: truncated: its header gives "},
        {"shared assets header zeroed",
         [&](const fs::path& d) { rewrite(d / "sharedassets1.assets", [](std::string& b) { std::fill_n(b.begin(), 20, '\0'); }); },
         "sharedassets1.assets: its header is not a serialized file header"},
        {"metadata of another class registry",
         [&](const fs::path& d) { rewrite(d / "Managed" / "global-metadata.dat", [](std::string& b) { b[16] = char(b[16] ^ 0x5a); }); },
         "Managed/global-metadata.dat: does not belong to this program (class registry differs): its class registry hash "
         "(offset 16, 8 bytes) reads 0x"},
        {"a listed scene without its file", [](const fs::path& d) { fs::remove(d / "level0"); }, "level0: missing"},
        {"no default resources", [](const fs::path& d) { fs::remove(d / "quarn default resources"); },
         "quarn default resources: missing"},
        {"object table out of the file",
         [&](const fs::path& d) {
             // The first object's size (in the object table, right after the
             // type table) cannot be found by offset; a huge data offset in
             // the header puts every object outside the file instead.
             rewrite(d / "level0", [](std::string& b) { b[12] = char(0x7f); });
         },
         "level0: "},
    };
    const fs::path pristine = m_Root / "pristine";
    fs::copy(m_Data, pristine, fs::copy_options::recursive);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Data);
        fs::copy(pristine, m_Data, fs::copy_options::recursive);
        c.damage(m_Data);
        const ProgramRun run = RunPlayer("--virtual-time --frames 600");
        EXPECT_EQ(run.status, 1) << run.output;
        if (c.line.empty())
            EXPECT_NE(run.output.find("No mainData file was found, quitting player!\n"), std::string::npos) << run.output;
        else
            EXPECT_NE(run.output.find("The Data folder " + m_Data.string() + " is damaged: " + c.line), std::string::npos)
                << run.output;
        EXPECT_EQ(run.output.find("Report: scene"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("-> first level loaded"), std::string::npos) << run.output;
    }
}

// A well-formed folder that holds another game's content is not damaged: the
// data check lets the default data's copy under another name through.
TEST_F(PlayerProgram, ACopyOfTheDefaultDataPlaysTheSameAsTheOriginal)
{
    DrawNoPixels();
    const fs::path copy = m_Root / "copy" / "Data";
    fs::create_directories(copy.parent_path());
    fs::copy(m_Data, copy, fs::copy_options::recursive);
    const ProgramRun original = RunPlayer("--virtual-time --seed 5 --frames 400");
    const ProgramRun copied = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(copy) +
                                         " --data-home " + ShellQuote(m_Root / "home2") + " --virtual-time --seed 5 --frames 400");
    EXPECT_EQ(original.status, 0) << original.output;
    EXPECT_EQ(copied.status, 0) << copied.output;
    EXPECT_FALSE(ReportLines(original.output).empty());
    EXPECT_EQ(ReportLines(original.output), ReportLines(copied.output));
}

// The scripted run of ./run.sh: on virtual time, the same seed and script
// give the same game log; another seed builds other terrain and its run
// ends too. Every written file loads and every script component is read
// without a report. At frame times that vary, the same seed and script take
// the same course (SeededRunCourse.h).
TEST_F(PlayerProgram, TheSeededScriptedRunPlaysToItsEndTheSameEachTime)
{
    // The four runs play at once, each on a data home of its own: the first
    // writes its mix to a WAV file, the second and the fourth report their
    // memory, the fourth plays at frame times that vary. None reads a pixel.
    DrawNoPixels();
    const fs::path wav = m_Root / "first.wav";
    const std::string seeded = SmallScreen() + " --frames 12000 ";
    const std::vector<ProgramRun> runs = RunPlayersAtOnce(
        {"first", "again", "other", "varying"},
        {seeded + playertest::SeededRunOptions(1) + " " + playertest::WavOutputOption(wav),
         seeded + playertest::SeededRunOptions(1) + " " + playertest::MemoryReportOption(),
         seeded + playertest::SeededRunOptions(2),
         seeded + playertest::SeededRunOptions(1) + " " + playertest::MemoryReportOption() + " " +
             playertest::VaryingFrameTimesOption(m_Root)});
    const ProgramRun& first = runs[0];
    const ProgramRun& again = runs[1];
    const ProgramRun& other = runs[2];
    const ProgramRun& varying = runs[3];
    EXPECT_EQ(varying.status, 0) << varying.output;
    playertest::CheckTheSameCourseAtAnyFrameRate(again.output, varying.output);
    for (const ProgramRun* run : {&first, &again, &other})
    {
        EXPECT_EQ(run->status, 0) << run->output;
        ExpectInOrder(run->output,
                      {"-> first level loaded: 0 \"Boot\" of 2", "Report: scene \"Boot\" started",
                       "Report: scene \"Slope\" started", "Report: state Boot", "Report: state TitleIntro",
                       "Report: state Title", "Report: stored best distance 0.0", "Report: slope heights",
                       "Report: help viewer opened (automatic, kind 0) page 1 of 2", "Report: help viewer page 2 of 2",
                       "Report: state RunStarting", "Report: help viewer closed", "Report: state Playing",
                       "Report: state RunOver",
                       "Report: run over: distance ", "Report: state GoalReview", "Report: state HighScore",
                       "Report: state Summary", "Report: records [", "Report: state Menu",
                       "Report: shop opened, coins ", "Report: shop category 1 (Worlds) shows ",
                       "Run statistics improved:", "  skier distance: ", "Report: state Leaving", "Report: state Boot",
                       "Report: statistics\n  distance ", "  best distance ", "Report: popup GiftPopup started",
                       "Report: state Title", "Report: popup GiftPopup appeared", "Report: popup GiftPopup ended",
                       "Report: help viewer opened (automatic, kind 2) page 1 of 1", "Report: help viewer closed",
                       "Report: drawer Closed", "-> input script done at 156.000 s",
                       "-> applicationWillTerminate()"});
        for (const char* fault : {"script on this Behaviour is missing", "couldn't be found", "Could not produce class",
                                  "Exception", "has not been added to the build settings", "is damaged",
                                  "Debug:LogError"})
            EXPECT_EQ(run->output.find(fault), std::string::npos) << fault << "\n" << run->output;
    }
    EXPECT_EQ(ReportLines(first.output), ReportLines(again.output));
    // What the first run's WAV file holds (SeededRunSound.h).
    playertest::CheckSeededRunSound(wav, first.output);
    // The summary lists the statistics the run improved (at most three);
    // back at the title the news popup, made at boot, grows in after its
    // 3 s; no prompt and no save notice shows (one run, one device).
    const std::string records = Line(first.output, "Report: records [");
    const auto recordRows = std::count(records.begin(), records.end(), '[');
    EXPECT_TRUE(recordRows >= 1 && recordRows <= 3) << records;
    auto seconds = [](const std::string& line) { return std::stod(line.substr(line.rfind(" at ") + 4)); };
    const std::string started = Line(first.output, "Report: popup GiftPopup started");
    const std::string appeared = Line(first.output, "Report: popup GiftPopup appeared");
    ASSERT_FALSE(started.empty() || appeared.empty()) << first.output;
    EXPECT_NEAR(seconds(appeared) - seconds(started), 3.0, 0.1) << started << "\n" << appeared;
    for (const char* shown : {"prompt shown", "save notice"})
        EXPECT_EQ(first.output.find(shown), std::string::npos) << shown;
    // At quit the audio manager counts the channels the game's sources
    // played: some started and ended, the same for the same seed.
    const std::string audio = Line(first.output, "Audio: ");
    unsigned long long channelsStarted = 0, channelsEnded = 0;
    ASSERT_EQ(std::sscanf(audio.c_str(), "Audio: %llu channels started, %llu ended", &channelsStarted, &channelsEnded), 2)
        << first.output;
    EXPECT_GT(channelsStarted, 0u);
    EXPECT_GT(channelsEnded, 0u);
    EXPECT_LE(channelsEnded, channelsStarted);
    EXPECT_EQ(Line(again.output, "Audio: "), audio);
    // After the run: the goal the run completed flies into the rank's pip,
    // the rank rises to 2 with its counted bonus, the dialog closes the rank
    // screen at the script's tap; the name entry opens its keyboard by
    // itself, the name typed on the keys goes into it, and the summary shows
    // the run's row under that name, highlighted.
    ExpectInOrder(first.output, {"Report: state GoalReview", "Report: rank screen state 1, rank 1",
                                 "Report: rank screen state 2, rank 1", "Report: rank screen state 4, rank 2",
                                 "(+250)", "Report: rank screen state 7, rank 2", "Report: state HighScore",
                                 "Report: rank screen state 0, rank 2", "Report: name entry \"\"", "keyboard open",
                                 "Report: state Summary", "Report: high scores [Ada ", " new] at "});
    // From the summary the shop opens on its first category, its boost pack
    // new; the second character, priced below the coins of the run and the
    // rank-up bonus, is unlocked from the characters tab and the balance
    // drops by its price; the shop's exit leaves the run.
    ExpectInOrder(first.output, {"Report: state Summary", "Report: state Menu", "Report: shop opened, coins 262 at ",
                                 "Report: shop category 1 (Worlds) shows \"5 Boosts\"",
                                 "Report: shop category 2 (Characters) shows \"Racer\"",
                                 "Report: shop category 2 (Characters) shows \"Glider\"",
                                 "Report: shop unlocks \"Glider\" for 200 coins", "Report: shop coins 62 (-200)",
                                 "Report: state Leaving", "Report: shop closed"});
    // The seeded run meets the other forms the data places on the slope: it
    // mounts the creature at its fixed place near the start, gets off as a
    // skier and takes a belly-slide gate; every run starts and, whatever it
    // met, ends.
    ExpectInOrder(first.output, {"Report: state RunStarting", "Report: form skier (PlayerSkier)",
                                 "Report: form timed (PlayerSkierMounted)", "Report: form skier (PlayerSkier)",
                                 "Report: form bellyslide (PlayerSkierBellyslide)", "Report: state RunOver"});
    for (const ProgramRun* run : {&again, &other})
        ExpectInOrder(run->output, {"Report: form skier (PlayerSkier)", "Report: form timed (PlayerSkierMounted)",
                                    "Report: state RunOver"});
    // The run's HUD: coins raise the points total, the combos show their
    // multipliers, and the pursuer warning slides in as the front closes on
    // the skier and enters the danger zone before the front ends the run.
    ExpectInOrder(first.output, {"Report: state Playing", "Report: points total 1 ", "Report: pursuer warning slides in",
                                 "Report: multiplier x2", "Report: multiplier x3",
                                 "Report: pursuer warning enters the danger zone", "Report: state RunOver"});
    EXPECT_EQ(first.output.find("Report: best distance label"), std::string::npos) << "a fresh save has no best";
    EXPECT_NE(Line(first.output, "Report: slope heights"), Line(other.output, "Report: slope heights"));
    EXPECT_NE(Line(first.output, "Report: run over"), Line(other.output, "Report: run over"));
}

namespace
{
// The jackets of the two characters of the default data.
const playertest::RGB kRacerJacket = {220, 40, 40}, kGliderJacket = {150, 70, 200};

// How many pixels of the captured frame have the colour.
int PixelsOf(const fs::path& picture, const playertest::RGB& colour)
{
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = playertest::ReadPNG(picture, width, height);
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += playertest::Near({pixels[i], pixels[i + 1], pixels[i + 2]}, colour, 3) ? 1 : 0;
    return count;
}
} // namespace

// On a touch screen a tap on the name's field is how typing starts: taps on
// the name entry beside its buttons (its heading, either side of the field,
// below its panel) and on the field itself keep the entry up, the name typed
// after the tap on the field goes into it, and only the save button saves
// it. The name holds ten characters: the eleventh key is refused where the
// player sees it, the name shaking from side to side for a moment. The
// seeded session's touches up to its name entry, then these.
TEST_F(PlayerProgram, TheNameTypedAfterATapOnTheFieldIsTheOneTheSaveButtonSaves)
{
    const fs::path script = m_Root / "name.txt";
    {
        std::ifstream session(QUARN_SHORT_SESSION_SCRIPT);
        std::ofstream out(script);
        std::string line;
        while (std::getline(session, line))
            if (!line.empty() && line[0] != '#' && std::stod(line) < 56.0)
                out << line << "\n";
        struct Tap
        {
            double at;
            float x, y;
        };
        const Tap taps[] = {{56.0, 187.5f, 256.0f},   // the heading
                            {56.5, 187.5f, 610.0f},   // below the panel
                            {57.0, 80.0f, 333.5f},    // the field's left
                            {57.5, 300.0f, 333.5f},   // the field's right
                            {58.0, 187.5f, 333.5f}};  // the field's middle
        for (const Tap& tap : taps)
            out << tap.at << " begin 0 " << tap.x << " " << tap.y << "\n" << tap.at + 0.1 << " end 0\n";
        out << "58.5 key Shift_L down\n58.6 key b down\n58.7 key b up\n58.8 key Shift_L up\n"
               "58.9 key o down\n59.0 key o up\n";
        // Nine keys more, from 59.1 s on, 0.1 s apart: the last, at 59.9 s,
        // is the eleventh character.
        const std::string more = "ladimirov";
        for (size_t i = 0; i < more.size(); ++i)
            out << 59.1 + 0.1 * double(i) << " key " << more[i] << " down\n"
                << 59.15 + 0.1 * double(i) << " key " << more[i] << " up\n";
        out << "60.1 key return down\n60.2 key return up\n60.5 begin 0 187.5 546.9\n60.6 end 0\n62.5 wait\n";
    }
    // At rest with ten characters (59.85 s), then while the eleventh is
    // refused, and at rest again.
    const int frames[] = {3591, 3597, 3599, 3601, 3603, 3625};
    std::string captures;
    for (int frame : frames)
        captures += " --capture-at " + ShellQuote(std::to_string(frame) + ":" +
                                                  (m_Root / ("name" + std::to_string(frame) + ".png")).string());
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " +
                                      PlayerCommand(m_Root / "home", SmallScreen() +
                                                                         " --virtual-time --seed 1 --frames 3800 "
                                                                         "--input-script " +
                                                                         ShellQuote(script) + captures));
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Report: state HighScore", "Report: name entry \"\"", "keyboard open",
                               "Report: name entry saved at ", "Report: high scores [Boladimiro ", " new] at "});
    const std::string saved = Line(run.output, "Report: name entry saved at ");
    ASSERT_FALSE(saved.empty()) << run.output;
    EXPECT_GE(std::stod(saved.substr(saved.rfind(" at ") + 4)), 60.5) << "saved before the save button: " << saved;
    // Where the name is shown in each frame (its left edge).
    std::vector<float> left;
    for (int frame : frames)
    {
        const size_t captured = run.output.find("Captured frame " + std::to_string(frame) + " to ");
        ASSERT_NE(captured, std::string::npos) << run.output;
        const Layout layout = ReadLayout(run.output, captured);
        const auto name = std::find_if(layout.texts.begin(), layout.texts.end(),
                                       [](const ShownText& t) { return t.text == "Boladimiro"; });
        ASSERT_NE(name, layout.texts.end()) << "frame " << frame << ": the name is not shown";
        left.push_back(name->x);
    }
    // The small screen has a pixel for every two of the device's.
    bool shaken = false;
    for (size_t i = 1; i + 1 < std::size(frames); ++i)
        shaken = shaken || std::fabs(left[i] - left[0]) > 0.5f;
    EXPECT_TRUE(shaken) << "the refused key moved nothing";
    EXPECT_EQ(left.back(), left.front()) << "the name is not back in its place";
}

// Quick taps where the finger was when a screen came up press nothing on
// it: a screen takes taps once it is in place, and a button shown after a
// run of taps began is pressed by none of them. Each session plays the
// seeded session's touches with some of its button taps made ten taps 0.15 s
// apart on the same place, and once with only the first tap of each: what
// the player reports (states, the name saved, the shop's unlocks and coins,
// popups, help) is the same. The places: the middle as the run ends and the
// rank screen comes; the rank screen's dialog, then the name's field; the
// save button, then the summary's shop button; the shop button, then the
// shop's unlock button; the shop's exit, then the title; the gift popup's
// collect, then the help. And the summary's continue, then the title. A
// quick run of taps elsewhere is not such a run: six taps on the help's
// arrow, then ten on Play, start the run with the first tap on Play. A
// screen in front takes the taps on its whole area: taps on the help's
// picture do not reach Play behind it. A double tap on pause does not pause
// and resume at once. And the summary takes a tap on the frame it settles.
TEST_F(PlayerProgram, QuickTapsAtAScreenChangeChangeNothingBeyondTheFirstTap)
{
    DrawNoPixels();
    struct Tap
    {
        double at;
        float x, y;
        int most = 10; // at most this many taps (0: the session's tap taken out)
    };
    struct Session
    {
        const char* name;
        double until; // the session's touches up to here (0: all of them)
        std::vector<Tap> taps;
        std::vector<std::string> course; // of the session with single taps
        std::vector<std::string> never = {}; // in neither session
    };
    const Session sessions[] = {
        {"shop",
         0.0,
         {{32.6, 187.5f, 333.5f},
          {55.0, 187.5f, 333.5f},
          {60.0, 187.5f, 546.9f},
          {62.0, 187.5f, 543.6f},
          {68.5, 187.5f, 610.3f},
          {77.0, 187.5f, 500.0f}},
         {"Report: state GoalReview", "Report: state HighScore at 55.", "Report: name entry saved at 60.",
          "Report: state Summary", "Report: state Menu at 62.", "Report: shop unlocks \"Glider\" for 200 coins",
          "Report: state Leaving at 68.5", "Report: popup GiftPopup appeared", "Report: popup GiftPopup ended at 77.",
          "Report: help viewer opened (automatic, kind 2)"}},
        {"continue",
         80.0,
         {{62.0, 187.5f, 620.0f}},
         {"Report: state Summary", "Report: state Leaving at 62.0", "Report: state Title",
          "Report: popup GiftPopup appeared"}},
        {"help picture",
         12.0,
         {{9.0, 187.5f, 333.5f, 0}, {10.0, 187.5f, 250.0f}},
         {"Report: help viewer page 2 of 2 at 8.0"},
         {"Report: state RunStarting"}},
        {"arrow then play",
         12.0,
         {{8.0, 307.5f, 520.3f, 6}, {9.0, 187.5f, 333.5f}},
         {"Report: help viewer page 2 of 2 at 8.0", "Report: state RunStarting at 9.00 s"}},
        {"pause", 22.0, {{19.2, 334.0f, 47.0f, 2}}, {"Report: state Playing", "Report: state Paused at 19.20 s"}},
        {"settled summary",
         62.0,
         {{60.5, 187.5f, 620.0f, 1}},
         {"Report: state Summary at 60.27 s", "Report: state Leaving at 60.50 s"}},
    };
    // The player wants the script's entries in time order.
    auto write = [&](const Session& session, int taps) {
        std::vector<std::pair<double, std::string>> entries;
        std::ifstream in(QUARN_SHORT_SESSION_SCRIPT);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            const double at = std::stod(line);
            if (session.until > 0.0 && at >= session.until)
                continue;
            const bool button = line.find(" begin 0 ") != std::string::npos || line.find(" end 0") != std::string::npos;
            bool replaced = false;
            for (const Tap& tap : session.taps)
                replaced = replaced || (button && at >= tap.at && at < tap.at + 0.2);
            if (!replaced)
                entries.emplace_back(at, line);
        }
        char text[96];
        for (const Tap& tap : session.taps)
            for (int i = 0; i < std::min(taps, tap.most); ++i)
            {
                const double at = tap.at + 0.15 * i;
                std::snprintf(text, sizeof text, "%.2f begin 0 %.1f %.1f", at, tap.x, tap.y);
                entries.emplace_back(at, text);
                std::snprintf(text, sizeof text, "%.2f end 0", at + 0.05);
                entries.emplace_back(at + 0.05, text);
            }
        if (session.until > 0.0)
            entries.emplace_back(session.until, std::to_string(session.until) + " wait");
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const fs::path script = m_Root / (std::string(session.name) + "-" + std::to_string(taps) + ".txt");
        std::ofstream out(script);
        for (const auto& entry : entries)
            out << entry.second << "\n";
        return " --input-script " + ShellQuote(script);
    };
    std::vector<std::string> homes, options;
    for (const Session& session : sessions)
        for (int taps : {1, 10})
        {
            homes.push_back((m_Root / (std::string(session.name) + std::to_string(taps))).string());
            options.push_back(SmallScreen() + " --virtual-time --seed 1 --frames 6000" + write(session, taps));
        }
    const std::vector<ProgramRun> runs = RunPlayersAtOnce(homes, options);
    ASSERT_EQ(runs.size(), 2 * std::size(sessions));
    auto reports = [](const std::string& output) {
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Report: ", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    for (size_t i = 0; i < std::size(sessions); ++i)
    {
        SCOPED_TRACE(sessions[i].name);
        const ProgramRun &single = runs[2 * i], &quick = runs[2 * i + 1];
        ASSERT_EQ(single.status, 0) << single.output;
        ASSERT_EQ(quick.status, 0) << quick.output;
        ExpectInOrder(single.output, sessions[i].course);
        EXPECT_EQ(reports(quick.output), reports(single.output));
        for (const std::string& line : sessions[i].never)
            for (const ProgramRun* run : {&single, &quick})
                EXPECT_EQ(run->output.find(line), std::string::npos) << line << "\n" << run->output;
    }
}

// While an unlock's sequence holds the shop (the coins count down, the
// bought item flies to its counter and back), no tap is taken: the tabs and
// the exit show so, dimmed, and come back bright with the taps. The seeded
// session's touches up to the shop, then the unlock of the boost pack on
// the first tab, a tap on the characters tab while the sequence runs (not
// taken), and one after it (taken).
TEST_F(PlayerProgram, TheShopsTabsShowDimmedWhileAnUnlockTakesNoTaps)
{
    FillCapturedFramesOnly();
    const fs::path script = m_Root / "unlock.txt";
    {
        std::ifstream session(QUARN_SHORT_SESSION_SCRIPT);
        std::ofstream out(script);
        std::string line;
        while (std::getline(session, line))
            if (!line.empty() && line[0] != '#' && std::stod(line) < 64.0)
                out << line << "\n";
        out << "64.0 begin 0 187.5 517.0\n64.1 end 0\n65.0 begin 0 277.5 116.7\n65.1 end 0\n"
               "67.5 begin 0 277.5 116.7\n67.6 end 0\n68.5 wait\n";
    }
    const fs::path before = m_Root / "before.png", during = m_Root / "during.png", after = m_Root / "after.png";
    const ProgramRun run = RunPlayer("--virtual-time --seed 1 --frames 4120 --input-script " + ShellQuote(script) +
                                     " --capture-at " + ShellQuote("3800:" + before.string()) + " --capture-at " +
                                     ShellQuote("3900:" + during.string()) + " --capture-at " +
                                     ShellQuote("4100:" + after.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Report: shop unlocks \"5 Boosts\" for 100 coins at 64.0",
                               "Report: shop category 2 (Characters) shows \"Racer\" at 67.5"});
    // The characters tab's face beside its caption, and the exit's.
    const std::pair<int, int> faces[] = {{400, 200}, {200, 1180}};
    auto colour = [](const fs::path& picture, std::pair<int, int> at) {
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = playertest::ReadPNG(picture, width, height);
        const size_t i = (size_t(at.second) * size_t(width) + size_t(at.first)) * 4;
        return i + 2 < pixels.size() ? playertest::RGB{pixels[i], pixels[i + 1], pixels[i + 2]} : playertest::RGB{};
    };
    for (const auto& at : faces)
    {
        SCOPED_TRACE(std::to_string(at.first) + ", " + std::to_string(at.second));
        const playertest::RGB bright = colour(before, at), dimmed = colour(during, at);
        ASSERT_GT(bright[0] + bright[1] + bright[2], 150) << "not a face";
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dimmed[c], bright[c] / 2, 2) << "channel " << c;
    }
    // After the sequence the tab it was taken by is the bright selected one,
    // the exit as bright as before.
    EXPECT_TRUE(playertest::Near(colour(after, faces[1]), colour(before, faces[1]), 2));
}

namespace
{
// Runs command and kills it (SIGKILL) once its output so far satisfies
// done; the output up to its end. *killed: the player ended by the signal.
std::string OutputUntilKilled(const std::string& command, const std::function<bool(const std::string&)>& done,
                              pid_t* pid, bool* killed)
{
    *killed = false;
    int out[2];
    if (pipe(out) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string exec = "exec " + command;
    char shell[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, const_cast<char*>(exec.c_str()), nullptr};
    const int spawned = posix_spawn(pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    if (spawned != 0)
    {
        close(out[0]);
        return output;
    }
    char buffer[4096];
    ssize_t n;
    bool sent = false;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    {
        output.append(buffer, size_t(n));
        if (!sent && done(output))
        {
            kill(*pid, SIGKILL);
            sent = true;
        }
    }
    close(out[0]);
    int status = 0;
    if (waitpid(*pid, &status, 0) == *pid)
        *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return output;
}

// The state of the first line of output that starts with start (the last
// such line when last), without its time.
std::string StateLine(const std::string& output, const std::string& start, bool last)
{
    const size_t at = last ? output.rfind("\n" + start) : output.find("\n" + start);
    if (at == std::string::npos)
        return std::string();
    const std::string line = output.substr(at + 1 + start.size(), output.find('\n', at + 1) - at - 1 - start.size());
    return line.substr(0, line.rfind(" at "));
}
} // namespace

// A second session on the same data home starts from the first one's best
// distance and statistics. Both play the seeded run's course with the waits
// after the run cut short: what is stored is the course's, not its timing's.
// The first session buys the second character (the purchase equips it), so
// the second session plays it: its skier, its mount's rider and its
// belly-slider wear its purple, where the first session's wore red. The
// frames are the seeded course's moments on the snow, mounted and
// belly-sliding.
TEST_F(PlayerProgram, ASecondSessionStartsFromTheFirstOnesBestStatisticsAndCharacter)
{
    FillCapturedFramesOnly();
    const std::string session = SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000";
    const int moments[] = {780, 1200, 1604};
    auto captures = [&](const std::string& run) {
        std::string options;
        for (int frame : moments)
            options += " --capture-at " + ShellQuote(std::to_string(frame) + ":" +
                                                     (m_Root / (run + std::to_string(frame) + ".png")).string());
        return options;
    };
    const ProgramRun first = RunPlayerAt("first", session + captures("first"));
    ASSERT_EQ(first.status, 0) << first.output;
    ExpectInOrder(first.output, {"Report: state Playing", "Report: form timed (PlayerSkierMounted)",
                                 "Report: form bellyslide (PlayerSkierBellyslide)", "Report: shop unlocks \"Glider\""});
    // The first run's best distance is the stored best when the second
    // starts, and its statistics are the baselines of the second.
    const std::string best = Line(first.output, "  best distance ");
    ASSERT_FALSE(best.empty()) << first.output;
    const std::string distance = best.substr(best.find_last_of(' ') + 1);
    // The long-term goals the run counts towards keep their counts in the
    // save, and a second run adds to them.
    const std::vector<std::string> goals = {"Goal Jumps", "Goal Combos"};
    const std::map<std::string, int32_t> counted = playertest::StoredInts(m_Root / "first" / "Documents", goals);
    for (const std::string& goal : goals)
        EXPECT_GT(counted.count(goal) ? counted.at(goal) : 0, 0) << goal;
    const ProgramRun second = RunPlayerAt("first", session + captures("second"));
    EXPECT_EQ(second.status, 0) << second.output;
    ExpectInOrder(second.output, {"Report: state Playing", "Report: form timed (PlayerSkierMounted)",
                                  "Report: form bellyslide (PlayerSkierBellyslide)"});
    for (int frame : moments)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const fs::path before = m_Root / ("first" + std::to_string(frame) + ".png");
        const fs::path after = m_Root / ("second" + std::to_string(frame) + ".png");
        EXPECT_GT(PixelsOf(before, kRacerJacket), 10) << "the first character is not seen";
        EXPECT_EQ(PixelsOf(before, kGliderJacket), 0);
        EXPECT_GT(PixelsOf(after, kGliderJacket), 10) << "the character bought is not seen";
        EXPECT_EQ(PixelsOf(after, kRacerJacket), 0) << "the first character's red is seen";
    }
    // The second session reads what the first kept, whole: the state it
    // loads is the first one's last kept state, the item bought and chosen
    // among it.
    const std::string kept = StateLine(first.output, "Report: kept ", true);
    EXPECT_NE(kept.find(" int.\"Glider\"=1 "), std::string::npos) << kept;
    EXPECT_NE(kept.find(" pref.\"SelectedItem_Characters\"=\"Glider\""), std::string::npos) << kept;
    EXPECT_EQ(StateLine(second.output, "Report: loaded ", false), kept);
    const std::map<std::string, int32_t> recounted = playertest::StoredInts(m_Root / "first" / "Documents", goals);
    for (const std::string& goal : goals)
        EXPECT_GT(recounted.count(goal) ? recounted.at(goal) : 0, counted.count(goal) ? counted.at(goal) : 0) << goal;
    // The best-distance marker's label shows the stored best rounded up.
    const std::string shownBest = std::to_string(int(std::ceil(std::stod(distance))));
    ExpectInOrder(second.output, {"Report: state Title", "Report: stored best distance " + distance,
                                  "Report: best distance label \"" + shownBest + " m\"", "Report: state RunOver",
                                  "Report: state Boot"});
    EXPECT_EQ(second.output.find("Report: help viewer opened"), std::string::npos) << "the archive was read";
    // The second run's table holds both runs, the new one highlighted.
    const std::string rows = Line(second.output, "Report: high scores ");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '['), 2) << rows;
    EXPECT_NE(rows.find(" new] ["), std::string::npos) << "the new row first, as it scored no less: " << rows;
    const std::string skied = Line(first.output, "  skier distance: ");
    ASSERT_FALSE(skied.empty());
    const std::string firstValue = skied.substr(skied.find(": ") + 2, skied.find(" (was") - skied.find(": ") - 2);
    const std::string improved = Line(second.output, "  skier distance: ");
    if (!improved.empty())
    {
        EXPECT_NE(improved.find("(was " + firstValue + ")"), std::string::npos) << improved;
    }
}

// Without an input script nothing touches the screen: the game waits at the
// title until the frame limit closes it.
TEST_F(PlayerProgram, WithoutAnInputScriptTheGameStaysAtTheTitleUntilTheFrameLimit)
{
    DrawNoPixels();
    const ProgramRun run = RunPlayer(SmallScreen() + " --virtual-time --seed 1 --frames 3000");
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Report: state Title", "Report: paused after 2", "-> applicationWillTerminate()"});
    EXPECT_EQ(run.output.find("Report: state RunStarting"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Report: state Menu"), std::string::npos) << run.output;
}

// In a window the same virtual-time run waits for each frame's moment on the
// wall clock: it plays at normal speed and logs what the headless run logs.
TEST_F(PlayerProgram, AVirtualTimeRunInAWindowPlaysAtNormalSpeedWithTheSameLog)
{
    const std::string server = VirtualDisplay::FindServer();
    if (server.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    const fs::path script = m_Root / "short.txt";
    std::ofstream(script) << "2.5 wait\n";
    const std::string options = " --virtual-time --seed 3 --input-script " + ShellQuote(script);
    const ProgramRun headless = RunPlayer(options);
    VirtualDisplay display;
    std::string reason;
    ASSERT_TRUE(display.Start(server, 800, 1400, &reason)) << reason;
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun windowed = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(m_Data) +
                                           " --data-home " + ShellQuote(m_Root / "window-home") + " --window" + options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(headless.status, 0) << headless.output;
    EXPECT_EQ(windowed.status, 0) << windowed.output;
    EXPECT_EQ(windowed.output.find("No window"), std::string::npos) << windowed.output;
    EXPECT_GE(seconds, 2.0) << "the frames did not wait for the wall clock";
    EXPECT_FALSE(ReportLines(headless.output).empty());
    EXPECT_EQ(ReportLines(headless.output), ReportLines(windowed.output));
}

// A "kept" line states what the files hold once a write of them succeeded:
// a player killed right after the first one its run gives is launched again
// with that state, whole (the run's coins and goals count only once a write
// holds them). A session whose every write fails gives none, though its run
// changed the store and the settings.
TEST_F(PlayerProgram, AKeptLineIsWhatAWriteHeldAndAFailedWriteGivesNone)
{
    DrawNoPixels();
    const fs::path home = m_Root / "kept-home";
    const std::string session =
        PlayerCommand(home, SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    pid_t player = 0;
    bool killed = false;
    const std::string output = OutputUntilKilled(
        session,
        [](const std::string& seen) {
            const size_t playing = seen.find("Report: state Playing");
            return playing != std::string::npos && seen.find("\nReport: kept ", playing) != std::string::npos &&
                   seen.back() == '\n';
        },
        &player, &killed);
    ASSERT_TRUE(killed) << output;
    // The last line the killed run gave (another write may have followed
    // the first one before the signal landed).
    const std::string kept = StateLine(output, "Report: kept ", true);
    ASSERT_FALSE(kept.empty()) << output;
    const ProgramRun relaunch = RunPlayerAt("kept-home", SmallScreen() + " --seed 1 --virtual-time --frames 300");
    EXPECT_EQ(relaunch.status, 0) << relaunch.output;
    EXPECT_EQ(StateLine(relaunch.output, "Report: loaded ", false), kept);

    // Every write of the home fails: the run is played, and nothing is kept.
    const ProgramRun failing =
        RunProgram("QUARN_FILE_FAULTS=1-1000000000:ENOSPC " +
                   PlayerCommand(m_Root / "full-home", SmallScreen() + " " + playertest::ShortSessionOptions() +
                                                           " --frames 2400"));
    ASSERT_NE(failing.output.find("Report: state RunOver"), std::string::npos) << failing.output;
    ASSERT_NE(failing.output.find("Report: loaded "), std::string::npos) << failing.output;
    EXPECT_EQ(failing.output.find("Report: kept "), std::string::npos) << failing.output;
}

// A player killed (SIGKILL) during a run: the next run reads the last whole
// save, with the best distance the first run stored, and the copy of a write
// that the kill cut short is gone from the data home.
TEST_F(PlayerProgram, ARunAfterAKilledRunReadsTheLastWholeSave)
{
    DrawNoPixels();
    // The data home of a whole session, from the seeded run's course with
    // the waits after the run cut short.
    const fs::path home = m_Root / "killed-home";
    const std::string session =
        PlayerCommand(home, SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    const ProgramRun first = RunProgram(session);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string best = Line(first.output, "  best distance ");
    ASSERT_FALSE(best.empty()) << first.output;
    const std::string distance = best.substr(best.find_last_of(' ') + 1);

    // The second run is killed once it is playing.
    pid_t player = 0;
    bool killed = false;
    const std::string output = OutputUntilKilled(
        session, [](const std::string& seen) { return seen.find("Report: state Playing") != std::string::npos; },
        &player, &killed);
    ASSERT_TRUE(killed) << output;
    ASSERT_NE(output.find("Report: state Playing"), std::string::npos) << output;

    // As if the kill had cut a save short: its copy lies beside the file.
    const std::vector<fs::path> saves = playertest::SaveFiles(home / "Documents");
    ASSERT_EQ(saves.size(), 1u);
    std::ofstream(saves[0].string() + ".tmp" + std::to_string(player)) << "torn";

    const ProgramRun third = RunPlayerAt("killed-home", SmallScreen() + " --seed 1 --virtual-time --frames 400");
    EXPECT_EQ(third.status, 0) << third.output;
    ExpectInOrder(third.output, {"Report: state Title", "Report: stored best distance " + distance});
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            names.push_back(entry.path().string());
    EXPECT_EQ(names, std::vector<std::string>{}) << "no temporary file stays in the data home";
}

// A data home is held by one player at a time: a second player on a home in
// use stops at start with status 1 and one line naming the home, and the
// first one's session is left alone; a killed player lets the home go by
// itself.
TEST_F(PlayerProgram, ASecondPlayerOnAHomeInUseStopsAndAKilledOneLetsItGo)
{
    DrawNoPixels();
    const fs::path home = m_Root / "shared-home";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string command = "exec " + PlayerCommand(home, SmallScreen() + " --virtual-time --frames 1000000");
    char shell[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, const_cast<char*>(command.c_str()), nullptr};
    pid_t first = 0;
    ASSERT_EQ(posix_spawn(&first, "/bin/sh", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    struct Reaper
    {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{first};
    // The first player holds the home once its lock file cannot be locked.
    const std::string lockFile = (home / "Library" / ".data-home-lock").string();
    bool held = false;
    for (int tries = 0; tries < 3000 && !held; ++tries)
    {
        const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            close(fd);
        }
        if (!held)
            usleep(10000);
    }
    ASSERT_TRUE(held) << "the first player took the home's lock";

    const ProgramRun second = RunPlayerAt("shared-home", SmallScreen() + " --virtual-time --frames 2");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_EQ(std::count(second.output.begin(), second.output.end(), '\n'), 1) << "one line: " << second.output;
    EXPECT_NE(second.output.find("the data home " + home.string() + " is in use"), std::string::npos)
        << second.output;
    EXPECT_EQ(kill(first, 0), 0) << "the first player plays on";

    kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    reaper.pid = 0;
    const ProgramRun after = RunPlayerAt("shared-home", SmallScreen() + " --virtual-time --frames 2");
    EXPECT_EQ(after.status, 0) << after.output;
}

// A save damaged between two runs: the next run refuses it in one error line,
// keeps its bytes beside it under the aside name, loads the previous whole
// version, plays to its end and writes a whole save that a third run reads.
TEST_F(PlayerProgram, ADamagedSaveIsSetAsideAndTheNextRunsPlayOn)
{
    DrawNoPixels();
    // The data home of a whole session, from the seeded run's course with
    // the waits after the run cut short.
    const fs::path home = m_Root / "damaged-home";
    const ProgramRun first =
        RunPlayerAt("damaged-home", SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    ASSERT_EQ(first.status, 0) << first.output;
    const std::vector<fs::path> saves = playertest::SaveFiles(home / "Documents");
    ASSERT_EQ(saves.size(), 1u);
    const std::string file = saves[0].string();
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 40u);
    // Cut inside its coins, after the header (the store's name, the file's
    // own): the copy holds nothing whole.
    const std::string damaged = bytes.substr(0, saves[0].stem().string().size() + 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

    // The copy that loads instead is the one before the last save: it has
    // not seen the characters' help page (the last save marked it seen), which
    // now opens over the first title, as two characters are unlocked. The
    // second run closes it (its close button, low in the middle) and then
    // plays: the whole seeded script, as its run starts later and takes
    // another course, which may be a long one.
    const fs::path script = m_Root / "close-then-play.txt";
    {
        std::ifstream in(QUARN_DEFAULT_INPUT_SCRIPT);
        std::ofstream out(script);
        for (std::string line; std::getline(in, line);)
        {
            out << line << "\n";
            if (line == "9.1 end 0")
                out << "9.6 begin 0 187.5 520\n9.7 end 0\n11.0 begin 0 187.5 333.5\n11.1 end 0\n";
        }
    }
    const ProgramRun second = RunPlayerAt(
        "damaged-home", SmallScreen() + " --seed 1 --virtual-time --frames 12000 --input-script " + ShellQuote(script));
    // A session that starts from an older copy because the newest was
    // refused ends as every run on damaged data does, naming the copy last.
    EXPECT_EQ(second.status, 3) << second.output;
    EXPECT_NE(second.output.find("quarn-player: the run's data is damaged: the file '" + file +
                                 "' was refused as a save copy: "),
              std::string::npos)
        << second.output;
    EXPECT_EQ(Count(second.output, "Refused the save copy "), 1u) << second.output;
    const std::string line = Line(second.output, "Refused the save copy ");
    EXPECT_NE(line.find(file + ": "), std::string::npos) << line;
    EXPECT_NE(line.find("; its bytes are kept as " + file + ".damaged"), std::string::npos) << line;
    {
        std::ifstream in(file + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << "the damaged bytes stay";
    }
    ExpectInOrder(second.output, {"Report: state Title", "Report: help viewer opened (automatic, kind 2)",
                                  "Report: help viewer closed", "Report: state Playing", "Report: state RunOver", "Report: state Title",
                                  "-> applicationWillTerminate()"});
    const std::string best = Line(second.output, "  best distance ");
    ASSERT_FALSE(best.empty()) << second.output;
    const std::string distance = best.substr(best.find_last_of(' ') + 1);

    const ProgramRun third = RunPlayerAt("damaged-home", SmallScreen() + " --seed 1 --virtual-time --frames 400");
    EXPECT_EQ(third.status, 0) << third.output;
    ExpectInOrder(third.output, {"Report: state Title", "Report: stored best distance " + distance});
    EXPECT_EQ(third.output.find("Refused the save copy "), std::string::npos) << third.output;
}

// The cloud documents root of the device profile: the player sets up the
// device's container under its data home and the shared root; without the
// key there are no cloud documents and neither is made.
TEST_F(PlayerProgram, TheProfilesCloudRootSetsUpTheDocumentContainer)
{
    const fs::path profile = m_Root / "cloud.profile";
    std::ofstream(profile) << "cloud.documents_root = shared-cloud\n";
    const ProgramRun run = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(m_Data) +
                                      " --data-home " + ShellQuote(m_Root / "cloud-home") + " --profile " +
                                      ShellQuote(profile) + " --frames 2");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_directory(m_Root / "shared-cloud")) << "taken from the profile's folder";
    EXPECT_TRUE(fs::is_directory(m_Root / "cloud-home/CloudDocuments"));

    const ProgramRun plain = RunPlayer("--frames 2");
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_FALSE(fs::exists(m_Root / "home/CloudDocuments"));
}

// The render check's sun casts hard shadows, and a small diffuse cube stands
// between it and the left half of a second lightmapped quad at (0, -0.25):
// there the quad loses its baked light and keeps only the sun's additive
// pass (albedo x sun x N.L), while its right half shows the baked light too,
// as the first lightmapped quad does. The cube itself is lit like the
// diffuse cube.
TEST_F(PlayerProgram, ALightmappedQuadIsDarkerWhereTheCubesShadowFalls)
{
    const ProgramRun run = PlayRenderCheck("--frames 10 --capture " + ShellQuote(m_Root / "shadow.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPNG(m_Root / "shadow.png", width, height);
    ASSERT_FALSE(pixels.empty()) << run.output;
    typedef std::array<int, 3> RGB;
    const float halfHeight = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const float halfWidth = halfHeight * float(width) / float(height);
    // The camera at (0, 1, -10) sees the plane z = 0 over +-halfWidth and
    // 1 +- halfHeight.
    auto at = [&](float x, float y) {
        const int px = int((x / halfWidth + 1.0f) / 2.0f * float(width));
        const int py = int((1.0f - (y - 1.0f) / halfHeight) / 2.0f * float(height));
        const size_t i = (size_t(py) * size_t(width) + size_t(px)) * 4;
        return RGB{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const float sun[3] = {1.0f * 0.8f, 0.8f * 0.8f, 0.6f * 0.8f};
    const float cosine = std::cos(30.0f * 3.14159265f / 180.0f);
    const int albedo[3] = {255, 128, 255};
    const int lightmap[3] = {128, 255, 64};
    RGB shadowed, lit;
    for (int c = 0; c < 3; ++c)
    {
        const int sunlit = int(float(albedo[c]) * sun[c] * cosine + 0.5f);
        shadowed[c] = sunlit;
        lit[c] = std::min(255, int(float(albedo[c]) * float(lightmap[c]) / 255.0f + 0.5f) + sunlit);
    }
    const RGB inShadow = at(-0.25f, -0.25f);
    const RGB beside = at(0.25f, -0.25f);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(inShadow[c], shadowed[c], 2) << "in the shadow, channel " << c;
        EXPECT_NEAR(beside[c], lit[c], 2) << "beside the shadow, channel " << c;
        EXPECT_LT(inShadow[c], beside[c]) << "channel " << c;
    }
    // The cube, seen above the quad: ambient (0.4 x 0.5) plus the sun.
    const RGB cube = at(-0.25f, 0.9f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(cube[c], std::min(255, int((0.2f + sun[c] * cosine) * 255.0f + 0.5f)), 2) << "cube, channel " << c;
}

// The screens of the title's drawer, each opened by a tap on its toggle at
// the title of a second launch (the first read the help and started a run;
// the second collects the gift that comes at its boot, and the drawer
// opens): while a screen is up it shows its own texts (the news screen, its
// pictures), the title's Play panel is hidden, and a tap where Play was
// starts no run.
namespace
{
// The data home of a first launch that read the help and started a run, so
// that later launches come to the title with the drawer. It reads no pixel:
// the options give the small screen.
fs::path FirstLaunchHome(const fs::path& root, const fs::path& data, const std::string& options)
{
    const fs::path script = root / "first.txt";
    std::ofstream(script) << "8.0 begin 0 307.5 520.3\n8.1 end 0\n9.0 begin 0 187.5 333.5\n9.1 end 0\n12.0 wait\n";
    const fs::path home = root / "first-home";
    const ProgramRun first = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(data) + " --data-home " +
                                        ShellQuote(home) + " " + options + " --virtual-time --seed 1 --input-script " +
                                        ShellQuote(script));
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("Report: state RunStarting"), std::string::npos) << first.output;
    return home;
}

// The touches of a later launch up to its open drawer: the gift that comes
// at its boot is collected (low in the middle), after which the drawer
// opens by itself; without a gift the drawer's handle (top left) is tapped
// at 12 s, low on it, below the row of the open drawer.
const char* const kToOpenDrawer = "10.5 begin 0 187.5 500\n10.6 end 0\n12.0 begin 0 18 58\n12.1 end 0\n";
} // namespace

TEST_F(PlayerProgram, EachDrawerScreenHidesThePlayPanelAndTakesItsTapsFromIt)
{
    FillCapturedFramesOnly();
    const fs::path home = FirstLaunchHome(m_Root, m_Data, SmallScreen());
    ASSERT_FALSE(HasFailure());

    // How a screen is left: by its toggle again, by the drawer's handle
    // (closing the drawer closes its screens), or by a tap on the dialog its
    // button opened (a tap in the middle of the screen).
    enum class Out
    {
        kToggle,
        kHandle,
        kDialog
    };
    struct Screen
    {
        const char* toggle;
        float x;                          // the toggle's place in the open drawer (points, at y 33)
        std::vector<std::string> shows;   // texts of the screen, one of which is shown
        const char* reported;             // or, for a screen of pictures only, its report line
        std::vector<std::string> reads;   // the texts a player reads on it (playertest::ExpectReadable)
        Out out = Out::kToggle;
        const char* button = nullptr;     // a button tapped on the screen before the frame (x y in points)
        // A text of the screen that is back once this one is left (none:
        // the title); a tap where Play is then lands on it.
        const char* back = nullptr;
        // Where the dialog is tapped to leave (by default the middle).
        const char* leaveAt = "187.5 333.5";
    };
    // The help viewer comes last: it opens from the drawer, whose row stays
    // up over it. The service is signed out: nothing signs in on the way;
    // its About opens the one-time dialog, which says what it is for.
    const Screen screens[] = {
        {"rank", 323, {"Rank Title"}, nullptr, {"Rank Title", "Goal Row Text"}},
        {"high scores", 280, {"Item Name", "No Scores Text"}, nullptr, {"Item Name", "No Scores Text"}, Out::kHandle},
        // The idle gift button says so on its face (a blank block did not).
        {"options", 110, {"Support Mail Label"}, nullptr, {"Support Mail Label", "Gift Idle Label"}},
        {"service", 67, {"Service Signed In Caption", "Service Signed Out Caption"}, nullptr,
         {"Service Signed Out Caption", "Service Sign In Caption", "Service Sign Out Caption",
          "Service Name Button Caption", "Service Dialog Button Caption"}},
        // About's card closed by a tap gives back the service screen it was
        // opened from, which takes the next tap.
        {"about", 67, {"Service About Title"}, nullptr, {}, Out::kDialog, "107.5 307", "Service Dialog Button Caption"},
        // About's card tapped over Sign in beneath it closes, as it says,
        // and signs nobody in.
        {"about", 67, {"Service About Title"}, nullptr, {}, Out::kDialog, "107.5 307", "Service Dialog Button Caption",
         "107.5 387.5"},
        // About left by closing the drawer, its dialog not tapped.
        {"about", 67, {"Service About Title"}, nullptr, {}, Out::kHandle, "107.5 307"},
        {"news", 24, {"News Title"}, "Report: news screen shown", {"News Title", "News Hint"}},
        {"help", 238, {"Popup Title"}, nullptr, {"Popup Title"}},
    };
    // One launch opens the screens in turn from the title, 5 s apart: a
    // double tap on the screen's toggle 1.5 s after the title shows (the
    // second tap, 0.15 s later, as the screen comes in, does not close it
    // again), a tap where Play was (or on the screen's button) 1.5 s later,
    // the frame 1.6 s after that captured with the layout report (its texts
    // read from the picture), and the screen left 0.4 s later (by a double
    // tap on its toggle, whose second tap as the screen goes does not open
    // it again; for the handle, the drawer opened again once it has slid
    // closed: a screen takes taps once it is in place), and the title's
    // frame 1.3 s after that (or the frame of the screen that is back).
    const fs::path script = m_Root / "drawer.txt";
    std::vector<int> frames, titles, aboutFrames;
    std::string captures;
    {
        std::ofstream out(script);
        out << kToOpenDrawer;
        double at = 13.5;
        for (const Screen& screen : screens)
        {
            const std::string tap = screen.button != nullptr ? screen.button : "187.5 333.5";
            const std::string leave = screen.out == Out::kToggle   ? std::to_string(screen.x) + " 33"
                                      : screen.out == Out::kHandle ? std::string("357 33")
                                                                   : std::string(screen.leaveAt);
            auto doubleTap = [&](double when, const std::string& place) {
                out << when << " begin 0 " << place << "\n" << when + 0.05 << " end 0\n" << when + 0.15 << " begin 0 " << place
                    << "\n" << when + 0.2 << " end 0\n";
            };
            doubleTap(at, std::to_string(screen.x) + " 33");
            out << at + 1.5 << " begin 0 " << tap << "\n" << at + 1.6 << " end 0\n";
            if (screen.out == Out::kToggle)
                doubleTap(at + 3.5, leave);
            else
                out << at + 3.5 << " begin 0 " << leave << "\n" << at + 3.6 << " end 0\n";
            if (screen.out == Out::kHandle)
                out << at + 4.2 << " begin 0 18 58\n" << at + 4.3 << " end 0\n";
            // The screen that is back is left by its toggle 0.7 s after the
            // tap where Play is; the next screen comes 2 s later than it would.
            if (screen.back != nullptr)
                out << at + 4.85 << " begin 0 187.5 333.5\n" << at + 4.9 << " end 0\n"
                    << at + 5.6 << " begin 0 " << screen.x << " 33\n" << at + 5.65 << " end 0\n";
            // About's dialog sliding in (a twelfth of a second after the tap
            // on About), the frame of the tap that leaves About and the one
            // a sixth of a second later.
            if (std::string(screen.toggle) == "about")
                for (int frame : {int(std::lround((at + 1.5) * 60.0)) + 5, int(std::lround((at + 3.5) * 60.0)),
                                  int(std::lround((at + 3.5) * 60.0)) + 10})
                {
                    aboutFrames.push_back(frame);
                    captures += " --capture-at " +
                                ShellQuote(std::to_string(frame) + ":" + (m_Root / ("about " + std::to_string(frame) + ".png")).string());
                }
            frames.push_back(int(std::lround((at + 3.1) * 60.0)));
            titles.push_back(int(std::lround((at + 4.8) * 60.0)));
            for (const auto& [frame, suffix] : {std::pair(frames.back(), ""), std::pair(titles.back(), " title")})
                captures += " --capture-at " + ShellQuote(std::to_string(frame) + ":" +
                                                          (m_Root / (std::string(screen.toggle) + suffix + ".png")).string());
            at += screen.back != nullptr ? 7.0 : 5.0;
        }
        out << at << " wait\n";
    }
    const std::string options = "--virtual-time --seed 1 --input-script " + ShellQuote(script) + captures;
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " + PlayerCommand(home, options));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Report: state RunStarting"), std::string::npos)
        << "a tap where Play was started a run\n" << run.output;
    EXPECT_EQ(run.output.find("\"player_name\"=\"Simulated Player\""), std::string::npos)
        << "a tap on About's card signed the player in\n" << run.output;
    size_t previous = run.output.find("Report: drawer Open");
    ASSERT_NE(previous, std::string::npos) << run.output;
    for (size_t i = 0; i < std::size(screens); ++i)
    {
        const Screen& screen = screens[i];
        SCOPED_TRACE(screen.toggle);
        const size_t captured = run.output.find("Captured frame " + std::to_string(frames[i]) + " to ");
        ASSERT_NE(captured, std::string::npos) << run.output;
        const size_t reported = run.output.rfind("Layout: screen ", captured);
        ASSERT_TRUE(reported != std::string::npos && reported > previous)
            << "no layout report of the frame\n" << run.output;
        const size_t since = previous;
        const Layout layout = ReadLayout(run.output, captured);
        EXPECT_EQ(layout.Find("Play Caption"), nullptr) << "the Play panel is shown over the screen";
        EXPECT_EQ(layout.Find("Title Caption"), nullptr) << "the title is shown over the screen";
        bool shown = screen.reported != nullptr && run.output.find(screen.reported, since) < captured;
        for (const std::string& name : screen.shows)
            shown = shown || layout.Find(name) != nullptr;
        EXPECT_TRUE(shown) << "the screen is not up\n" << run.output;
        const playertest::Shot shot =
            playertest::ShotAt(run.output, captured, m_Root / (std::string(screen.toggle) + ".png"));
        ASSERT_FALSE(shot.pixels.empty()) << run.output;
        playertest::ExpectReadable(shot, screen.reads);
        // What the screen shows lies below the open drawer's row of toggles
        // (33 points from the top, 0.58 units of the interface's 10 tall).
        const float rowFoot = float(shot.height) * (1.0f - (33.0f + 0.29f * 66.7f) / 667.0f);
        for (const playertest::ShownText& text : layout.texts)
            EXPECT_LE(text.y + text.height, rowFoot) << "\"" << text.text << "\" lies under the drawer's row";
        // Once the screen is left, the title is back whole: its name and
        // Play; or the screen it was opened from, over them.
        const size_t titled = run.output.find("Captured frame " + std::to_string(titles[i]) + " to ");
        ASSERT_NE(titled, std::string::npos) << run.output;
        const Layout title = ReadLayout(run.output, titled);
        if (screen.back != nullptr)
        {
            EXPECT_NE(title.Find(screen.back), nullptr) << "the screen it was opened from is not back";
            for (const std::string& name : screen.shows)
                EXPECT_EQ(title.Find(name), nullptr) << "the screen left is still up";
            EXPECT_EQ(title.Find("Play Caption"), nullptr) << "the Play panel is shown over the screen";
        }
        else
        {
            EXPECT_NE(title.Find("Title Caption"), nullptr) << "the title's name is not back";
            EXPECT_NE(title.Find("Play Caption"), nullptr) << "Play is not back";
        }
        previous = titled;
    }
    // About shares the goal review's dialog under its card: the review's
    // prompt to tap is never seen on it, as the dialog comes or goes, nor
    // after About was left without a tap on it.
    ASSERT_EQ(aboutFrames.size(), 9u);
    for (int frame : aboutFrames)
    {
        SCOPED_TRACE("about, frame " + std::to_string(frame));
        const size_t captured = run.output.find("Captured frame " + std::to_string(frame) + " to ");
        ASSERT_NE(captured, std::string::npos) << run.output;
        const playertest::Shot shot =
            playertest::ShotAt(run.output, captured, m_Root / ("about " + std::to_string(frame) + ".png"));
        ASSERT_FALSE(shot.pixels.empty()) << run.output;
        const playertest::ShownText* prompt = shot.layout.Find("Review Prompt");
        if (prompt == nullptr)
            continue;
        int inked = 0;
        for (const auto& [colour, count] : shot.ColoursIn(*prompt))
            inked += playertest::Near(colour, {255, 255, 255}, 30) ? count : 0;
        EXPECT_EQ(inked, 0) << "the review's prompt shows under About";
    }
}

// The music and sound toggles' first picture after a launch shows the
// stored switches: on (nothing stored) and off (switched off by taps in an
// earlier launch). The off picture is struck through in red.
TEST_F(PlayerProgram, TheMusicAndSoundTogglesFirstShowTheStoredSwitches)
{
    FillCapturedFramesOnly();
    const fs::path home = FirstLaunchHome(m_Root, m_Data, SmallScreen());
    ASSERT_FALSE(HasFailure());
    // A launch to its open drawer and the touches after it; the frame at
    // 13.3 s, before those touches, is the picture.
    auto launch = [&](const std::string& touches, int frames, const fs::path& picture) {
        const fs::path script = m_Root / "toggles.txt";
        std::ofstream(script) << kToOpenDrawer << touches << "17.0 wait\n";
        const std::string options = "--virtual-time --seed 1 --frames " + std::to_string(frames) + " --input-script " +
                                    ShellQuote(script) + " --capture-at " + ShellQuote("800:" + picture.string());
        const ProgramRun run = RunProgram(PlayerCommand(home, options));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Report: drawer Open"), std::string::npos) << run.output;
    };
    // Red strike pixels around a toggle's place in the open drawer (points).
    auto struck = [&](const fs::path& picture, float x) {
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = ReadPNG(picture, width, height);
        int red = 0;
        for (int py = 66 - 30; py <= 66 + 30; ++py)
            for (int px = int(x * 2) - 30; px <= int(x * 2) + 30; ++px)
            {
                const size_t i = (size_t(py) * size_t(width) + size_t(px)) * 4;
                red += pixels[i] > 190 && pixels[i + 1] < 90 && pixels[i + 2] < 80 ? 1 : 0;
            }
        return red;
    };
    const float music = 195, sound = 153;
    // The first launch after nothing was stored shows both on, then switches
    // them off; the next launch shows them off.
    launch("13.5 begin 0 195 33\n13.6 end 0\n14.5 begin 0 153 33\n14.6 end 0\n", 1000, m_Root / "on.png");
    launch("", 801, m_Root / "off.png");
    EXPECT_EQ(struck(m_Root / "on.png", music), 0) << "music on shows off";
    EXPECT_EQ(struck(m_Root / "on.png", sound), 0) << "sound on shows off";
    EXPECT_GT(struck(m_Root / "off.png", music), 20) << "music off shows on";
    EXPECT_GT(struck(m_Root / "off.png", sound), 20) << "sound off shows on";
}

// A second launch: the gift at its boot says what it gives, five boosts
// (no forms: nothing in the game spends them). Then the game-service screen
// at its title: the name button while signed out shows no name, and a
// sign-in turns the screen to signed in with the service's name of the
// player slid in under it, readable; no script of the screen fails on the
// way (the name's label lies in a container that is off until a name
// shows, so it has never started).
TEST_F(PlayerProgram, TheGiftSaysWhatItGivesAndTheServiceScreenSignsInAndShowsThePlayersName)
{
    FillCapturedFramesOnly();
    const fs::path home = FirstLaunchHome(m_Root, m_Data, SmallScreen());
    ASSERT_FALSE(HasFailure());
    // The service's toggle at 13.5 s, Name at 15 s, Sign in at 16.5 s (the
    // service answers 2 s later), Name again at 20 s; the frames at 16.2 s
    // (signed out, after Name) and at 19.5 s (signed in, the name in place);
    // before them the gift's at 10.3 s, before its Collect is tapped.
    const fs::path script = m_Root / "service.txt";
    std::ofstream(script) << kToOpenDrawer
                          << "13.5 begin 0 67 33\n13.6 end 0\n15.0 begin 0 267.5 307\n15.1 end 0\n"
                             "16.5 begin 0 107.5 387\n16.6 end 0\n20.0 begin 0 267.5 307\n20.1 end 0\n21.0 wait\n";
    const int gift = 618, signedOut = 972, signedIn = 1170;
    std::string options = "--virtual-time --seed 1 --input-script " + ShellQuote(script);
    for (int frame : {gift, signedOut, signedIn})
        options += " --capture-at " + ShellQuote(std::to_string(frame) + ":" +
                                                 (m_Root / ("service " + std::to_string(frame) + ".png")).string());
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " + PlayerCommand(home, options));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Report: state RunStarting"), std::string::npos) << run.output;

    auto shot = [&](int frame) {
        const size_t captured = run.output.find("Captured frame " + std::to_string(frame) + " to ");
        EXPECT_NE(captured, std::string::npos) << run.output;
        return playertest::ShotAt(run.output, captured, m_Root / ("service " + std::to_string(frame) + ".png"));
    };
    const playertest::Shot given = shot(gift);
    const playertest::ShownText* contents = given.layout.Find("Gift Contents");
    ASSERT_NE(contents, nullptr) << "the gift does not say what it gives\n" << run.output;
    EXPECT_EQ(contents->text, "5 boosts");

    const playertest::Shot out = shot(signedOut);
    EXPECT_NE(out.layout.Find("Service Signed Out Caption"), nullptr) << "the screen is not up signed out";
    EXPECT_EQ(out.layout.Find("Service Name Label"), nullptr) << "a name shows signed out";

    const playertest::Shot in = shot(signedIn);
    ASSERT_FALSE(in.pixels.empty()) << run.output;
    EXPECT_EQ(in.layout.Find("Service Signed Out Caption"), nullptr) << "still signed out";
    EXPECT_NE(in.layout.Find("Service Signed In Caption"), nullptr) << "not signed in";
    const playertest::ShownText* name = in.layout.Find("Service Name Label");
    ASSERT_NE(name, nullptr) << "no name shows signed in\n" << run.output;
    EXPECT_EQ(name->text, "Simulated Player");
    playertest::ExpectReadable(in, {"Service Signed In Caption", "Service Name Label"});
}
