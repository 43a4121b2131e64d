/*
 * Checks the camera capture controller against a simulated iOS capture device, session and run
 * loop. A test sets what the camera and the session support, calls initCapture, and reads back the
 * chosen preset, frame times or failure. For running capture, injected frames are queued and reach
 * the controller when the run loop runs, which then passes them to the installed camera-texture
 * function with the controller's user data. Authorization, supported presets and that function are
 * shared by the whole process, so they are put back after use.
 */
#include "tests/shell/Classes/PeripheryTestSupport.h"
#include "shell/Classes/Quarn/CameraCapture.h"
#include "render/textures/Texture2D.h"
#include "shell/player/CaptureAuthorization.h"
#include <cmath>
#include <limits>

namespace
{
using ios::CaptureSession;

class CameraCaptureTest : public PeripheryTest
{
protected:
    void SetUp() override
    {
        // Authorization and supported presets belong to the classes, not to an object, so a value
        // set by one test would reach the next. They are reset before and after each test.
        PeripheryTest::SetUp();
        ios::CaptureDevice::ResetAuthorizationStatuses();
        CaptureSession::ResetSupportedPresets();
    }
    void TearDown() override
    {
        ios::CaptureDevice::ResetAuthorizationStatuses();
        CaptureSession::ResetSupportedPresets();
        PeripheryTest::TearDown();
    }
    // Builds a format from pairs of lowest and highest frame rate. An empty list gives a format
    // with no ranges, which is a case of its own.
    static ios::CaptureFormat Ranges(std::initializer_list<std::pair<int, int>> list)
    {
        ios::CaptureFormat format;
        for (auto [low, high] : list)
            format.videoSupportedFrameRateRanges.push_back(ios::MakeFrameRateRange(low, high));
        return format;
    }

    ios::CaptureDevice camera;
};

TEST_F(CameraCaptureTest, PresetFollowsTheRequestedWidth)
{
    struct Case
    {
        int width;
        std::vector<std::string> accepted;
        std::string expected;
    };
    const std::vector<std::string> all = {ios::kCaptureSessionPreset352x288, ios::kCaptureSessionPreset640x480,
                                          ios::kCaptureSessionPreset1280x720, ios::kCaptureSessionPreset1920x1080};
    // The accepted preset with the closest width wins. For 1000, 1280 is 280 away and 640 is 360
    // away. 496 is 144 from both 352 and 640, and the smaller one is taken. The height is 0
    // throughout, so the width alone decides.
    const Case cases[] = {
        {1000, all, ios::kCaptureSessionPreset1280x720},
        {1000, {ios::kCaptureSessionPreset352x288, ios::kCaptureSessionPreset640x480}, ios::kCaptureSessionPreset640x480},
        {496, all, ios::kCaptureSessionPreset352x288},
        {0, all, ios::kCaptureSessionPreset352x288},
        {4000, all, ios::kCaptureSessionPreset1920x1080},
        {640, {ios::kCaptureSessionPreset1920x1080}, ios::kCaptureSessionPreset1920x1080},
    };
    for (const Case& c : cases)
    {
        CaptureSession::SetSupportedPresets(c.accepted);
        CameraCaptureController controller;
        ASSERT_TRUE(controller.initCapture(&camera, c.width, 0, 30));
        EXPECT_EQ(controller.captureSession()->SessionPreset(), c.expected) << c.width;
    }
    EXPECT_EQ(scenetest::CountLog("Cannot pick capture preset"), 0);

    // None of the sized presets is accepted here, so the controller falls back to the high preset
    // and logs it once.
    CaptureSession::SetSupportedPresets({ios::kCaptureSessionPresetHigh});
    CameraCaptureController controller;
    ASSERT_TRUE(controller.initCapture(&camera, 640, 480, 30));
    EXPECT_EQ(controller.captureSession()->SessionPreset(), ios::kCaptureSessionPresetHigh);
    EXPECT_EQ(scenetest::CountLog("Cannot pick capture preset"), 1);
}

TEST_F(CameraCaptureTest, FrameRateRangeClosestToTheRate)
{
    struct Case
    {
        float rate;
        int expectedMax;
    };
    camera.activeFormat = Ranges({{2, 30}, {2, 60}});
    // For 24 the range up to 30 is nearer than the one up to 60. 45 is 15 away from both upper
    // limits, and the range that can reach it is expected. Rates outside both ranges, 1 and 120,
    // get the nearer upper limit.
    const Case cases[] = {{60, 60}, {24, 30}, {45, 60}, {1, 30}, {120, 60}};
    for (const Case& c : cases)
    {
        CameraCaptureController controller;
        ASSERT_TRUE(controller.initCapture(&camera, 640, 480, c.rate));
        auto range = controller.pickFrameRateRange(c.rate);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->maxFrameRate, c.expectedMax) << c.rate;
        // Frame time is the inverse of the rate: the highest rate of the range gives the shortest
        // time, 1/30 or 1/60, and the lowest rate, 2, gives the longest, 1/2.
        EXPECT_EQ(camera.activeVideoMinFrameDuration, ios::MediaTime::Make(1, c.expectedMax)) << c.rate;
        EXPECT_EQ(camera.activeVideoMaxFrameDuration, ios::MediaTime::Make(1, 2)) << c.rate;
        EXPECT_FALSE(controller.captureOutputObject()->minFrameDuration.IsValid()) << "the range limits the rate";
        // The device has to be locked while its frame times are set, and the lock must be released
        // again before initCapture returns.
        EXPECT_FALSE(camera.IsLocked());
    }
}

TEST_F(CameraCaptureTest, WithoutARangeTheOutputLimitsTheRate)
{
    struct Case
    {
        float rate;
        ios::MediaTime expected;
    };
    // No active format: the output's shortest frame time is 1 / rate.
    const Case cases[] = {
        {30.0f, ios::MediaTime::Make(1, 30)},
        {29.97f, ios::MediaTime::Make(1, 29)},
        {1.0f, ios::MediaTime::Make(1, 1)},
        {0.5f, ios::MediaTime::Make(2000, 1000)},
        {0.25f, ios::MediaTime::Make(4000, 1000)},
        {0.0f, ios::MediaTime{}},
        {-5.0f, ios::MediaTime{}},
    };
    for (const Case& c : cases)
    {
        CameraCaptureController controller;
        ASSERT_TRUE(controller.initCapture(&camera, 640, 480, c.rate));
        ios::MediaTime duration = controller.captureOutputObject()->minFrameDuration;
        EXPECT_EQ(duration, c.expected) << c.rate;
        // An invalid time means no limit, so the timescale is checked just for the valid ones.
        if (duration.IsValid())
        {
            EXPECT_GT(duration.timescale, 0) << c.rate;
        }
    }
}

TEST_F(CameraCaptureTest, RangesWithoutAMatchFallBackToTheFirst)
{
    camera.activeFormat = Ranges({{2, 30}, {2, 60}});
    CameraCaptureController controller;
    ASSERT_TRUE(controller.initCapture(&camera, 640, 480, 30));
    // A comparison with NaN is false, so no range can count as the closest. The first range is
    // returned and a line is logged.
    auto range = controller.pickFrameRateRange(std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->maxFrameRate, 30);
    EXPECT_EQ(scenetest::CountLog("Cannot pick frame rate range"), 1);

    // The format is changed after initCapture, which shows that each call looks at the device's
    // present format. An empty list and a device without active formats both give no range.
    camera.activeFormat = Ranges({});
    EXPECT_FALSE(controller.pickFrameRateRange(30).has_value());
    camera.respondsToActiveFormat = false;
    EXPECT_FALSE(controller.pickFrameRateRange(30).has_value());
}

TEST_F(CameraCaptureTest, DeviceThatCannotBeLockedKeepsItsSettings)
{
    camera.activeFormat = Ranges({{2, 30}});
    camera.canLockForConfiguration = false;
    CameraCaptureController controller;
    // Failing to lock does not fail the setup. A range was found, so the output is not given a
    // limit in its place either.
    ASSERT_TRUE(controller.initCapture(&camera, 640, 480, 30));
    EXPECT_FALSE(camera.activeVideoMinFrameDuration.IsValid());
    EXPECT_FALSE(controller.captureOutputObject()->minFrameDuration.IsValid());
}

TEST_F(CameraCaptureTest, RefusedOrMissingInputLeavesTheControllerUnconfigured)
{
    struct Case
    {
        ios::CaptureAuthorizationStatus status;
        bool input;
        bool configured;
    };
    // Not determined still goes ahead, as the user has not refused. Denied and restricted stop the
    // setup, and so does a device that cannot make an input even when access is authorized.
    const Case cases[] = {
        {ios::kCaptureNotDetermined, true, true}, {ios::kCaptureAuthorized, true, true},
        {ios::kCaptureDenied, true, false},       {ios::kCaptureRestricted, true, false},
        {ios::kCaptureAuthorized, false, false},
    };
    for (const Case& c : cases)
    {
        ios::CaptureDevice::SetAuthorizationStatus(ios::kMediaTypeVideo, c.status);
        camera.canMakeInput = c.input;
        CameraCaptureController controller;
        EXPECT_EQ(controller.initCapture(&camera, 640, 480, 30), c.configured);
        // After a failure the controller holds neither session nor device, so a caller can tell
        // from either one that nothing was set up.
        EXPECT_EQ(controller.captureSession() != nullptr, c.configured);
        EXPECT_EQ(controller.captureDevice() != nullptr, c.configured);
    }
}

TEST_F(CameraCaptureTest, AuthorizationQueryAnswers)
{
    EXPECT_EQ(GetCaptureAuthorizationStatus(3), 2) << "no such media kind";
    // The answers are 0 for not determined, 1 for authorized and 2 for refused, with restricted
    // counted as refused. Audio and video keep separate statuses.
    EXPECT_EQ(GetCaptureAuthorizationStatus(kCaptureMediaVideo), 0);
    ios::CaptureDevice::SetAuthorizationStatus(ios::kMediaTypeAudio, ios::kCaptureAuthorized);
    EXPECT_EQ(GetCaptureAuthorizationStatus(kCaptureMediaAudio), 1);
    ios::CaptureDevice::SetAuthorizationStatus(ios::kMediaTypeVideo, ios::kCaptureRestricted);
    EXPECT_EQ(GetCaptureAuthorizationStatus(kCaptureMediaVideo), 2);
}

TEST_F(CameraCaptureTest, RunsPausesAndStops)
{
    CameraCaptureController controller;
    ASSERT_TRUE(controller.initCapture(&camera, 640, 480, 30));
    ios::VideoDataOutput* output = controller.captureOutputObject();
    EXPECT_TRUE(output->alwaysDiscardsLateVideoFrames);
    EXPECT_EQ(output->pixelFormat, ios::kPixelFormatBGRA);
    EXPECT_EQ(controller.captureSession()->Inputs().size(), 1u);

    // The result counts the outputs that took the frame. It is 0 until start(), even though the
    // session is already configured.
    EXPECT_EQ(ios::Inject::CaptureFrame(640, 480), 0) << "not running yet";
    controller.start();
    EXPECT_EQ(ios::Inject::CaptureFrame(640, 480), 1);
    EXPECT_EQ(controller.width(), 0u) << "frames arrive on the main run loop";
    RunLoop();
    EXPECT_EQ(controller.width(), 640u);
    EXPECT_EQ(controller.height(), 480u);

    controller.pause();
    EXPECT_FALSE(controller.captureSession()->IsRunning());
    controller.start();
    // This frame is accepted but not yet delivered when stop() is called. The width staying at 640
    // and not becoming 1280 proves that it was dropped.
    ios::Inject::CaptureFrame(1280, 720);
    controller.stop();
    RunLoop();
    EXPECT_EQ(controller.width(), 640u) << "a frame in flight at stop is dropped";
    EXPECT_EQ(controller.captureSession(), nullptr);
    EXPECT_EQ(controller.captureDevice(), nullptr);
    EXPECT_TRUE(CaptureSession::Live().empty());
}

struct TextureUpdates
{
    // The update function is a plain function pointer and cannot carry state, so calls are
    // collected in a static list. It outlives a test and has to be cleared before use.
    static std::vector<std::pair<void*, intptr_t>>& Calls()
    {
        static std::vector<std::pair<void*, intptr_t>> calls;
        return calls;
    }
    static void Record(void* userData, intptr_t texture) { Calls().push_back({userData, texture}); }
};

TEST_F(CameraCaptureTest, HandsEachFrameToTheCameraTextureThroughTheSampling)
{
    TextureUpdates::Calls().clear();
    // The previous function is kept and put back at the end, because other tests rely on the
    // engine's own update being installed.
    const CameraTextureUpdateFunction installed = SetCameraTextureUpdate(&TextureUpdates::Record);
    // Used for its address alone, to check that the user data comes back unchanged.
    int record = 0;
    {
        CameraCaptureController controller;
        controller.setUserData(&record);
        ASSERT_TRUE(controller.initCapture(&camera, 640, 480, 30));
        std::string console;
        // The lines are joined first, so the search does not depend on how the console output was
        // split.
        for (const std::string& line : TakeConsole())
            console += line;
        EXPECT_NE(console.find("Error at CVOpenGLESTextureCacheCreate: -6680"), std::string::npos);
        controller.start();
        ios::Inject::CaptureFrame(352, 288);
        RunLoop();
        ASSERT_EQ(TextureUpdates::Calls().size(), 1u);
        EXPECT_EQ(TextureUpdates::Calls()[0].first, &record);
        EXPECT_EQ(TextureUpdates::Calls()[0].second, 0) << "this host makes no texture";
        EXPECT_EQ(controller.width(), 352u);
        // The controller keeps the pixel buffer of the last frame until stop(). The live count of
        // 0 afterwards shows that no other reference to it remains.
        ASSERT_NE(controller.videoSampling().cvImageBuffer, nullptr) << "the last frame's pixels are held";
        EXPECT_EQ(controller.videoSampling().cvImageBuffer->Width(), 352);
        controller.stop();
        EXPECT_EQ(controller.videoSampling().cvImageBuffer, nullptr);
        EXPECT_EQ(ios::PixelBuffer::LiveCount(), 0);
    }
    // Done after the block has ended, so the controller no longer exists when the function is
    // switched.
    SetCameraTextureUpdate(installed);
}

// The engine's camera-texture update is installed from the start: each
// frame marks the controller's camera-texture record as updated.
TEST_F(CameraCaptureTest, FramesReachTheEnginesCameraTextureRecord)
{
    WebCamTextureRecord record;
    // A nonzero start value, so that the 0 expected below must have been written by the update.
    record.nativeTexture = 0x77;
    CameraCaptureController controller;
    // The record is declared before the controller and so outlives it, which matters because the
    // frame update writes through this pointer.
    controller.setUserData(&record);
    ASSERT_TRUE(controller.initCapture(&camera, 640, 480, 30));
    TakeConsole();
    controller.start();
    ios::Inject::CaptureFrame(352, 288);
    RunLoop();
    EXPECT_EQ(record.frameUpdated, 1);
    EXPECT_EQ(record.nativeTexture, 0) << "this host makes no texture";
    controller.stop();
}
}
