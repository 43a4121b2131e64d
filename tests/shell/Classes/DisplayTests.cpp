/*
 * Drives the shell's display code on a simulated device and checks the resulting GL objects,
 * presented pixels, orientation numbers and touch positions. The fixture starts the host and
 * selects the rendering API; a test then adds what it needs, and where it uses a screen manager it
 * creates that before the UI and the graphics device. Pixel checks clear the engine's buffers,
 * present, and compare the frame kept by the layer or captured from a window. The device,
 * displays, screen record and render delegate are reached through globals, so teardown undoes them
 * in a fixed order.
 */
#include "tests/support/SmallScreenHost.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/shell/Classes/WindowPointer.h"
#include "../../gfx/device/GfxTestHelpers.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/gles/RenderSurfaceGLES.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "platform/ios/Injection.h"
#include "platform/ios/Views.h"
#include "platform/ios/WindowBackendX11.h"
#include "render/camera/Camera.h"
#include "shell/Classes/Quarn/CVTextureCache.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/Classes/UI/QuarnView.h"
#include "shell/Classes/UI/QuarnViewController.h"
#include "input/LowerResBlitTexture.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "shell/platform/RenderPluginDelegate.h"
#include "shell/player/RenderingGlue.h"
#include <GLES3/gl3.h>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
// A device host with a portrait screen of 16 x 24 points at scale 1, an
// OpenGL ES 3 device on surfaceless EGL, and the shell's screen state reset.
class DisplayTest : public ::testing::Test
{
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, but googletest still
    // calls TearDown, which therefore has to cope with a setup that stopped halfway.
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
        // m_HostRunning is set only after this has succeeded, so a host that never started is not
        // shut down later.
        ASSERT_NE(StartSmallScreenHost(m_Folder, "16 x 24", &m_Error), nullptr) << m_Error;
        m_HostRunning = true;
        // TearDown does not reset the selected API, so a later test in the same process can find
        // it already chosen; the selection is made only when there is none.
        if (QuarnSelectedRenderingAPI() == apiNone)
        {
            const int preferences[] = {apiOpenGLES3};
            SelectRenderingAPI(preferences, 1);
        }
        ASSERT_EQ(QuarnSelectedRenderingAPI(), apiOpenGLES3);
        GetIPhoneScreenRecord() = IPhoneScreenRecord();
        // Made last, so ConsoleContains, which dereferences it unchecked, may be used only after a
        // complete SetUp.
        m_Log = std::make_unique<LogCapture>();
    }

    // Undoes the setup from the outside in: delegate, UI, device, display, screen manager, and the
    // host last because the others were built on it.
    void TearDown() override
    {
        // The delegate can be a local of the test body, which is already destroyed at this point,
        // so the pointer is dropped before any later step could call through it.
        SetAppRenderDelegate(nullptr);
        DestroyMainDisplayUI();
        if (m_Device != nullptr)
        {
            // Both global pointers name the object deleted below and are cleared first, so nothing
            // reached from them sees a deleted device. Tests that never call StartGraphics leave
            // m_Device null and skip this block.
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device->DeleteDevice();
        }
        DestroyMainDisplay();
        // Only some tests create a screen manager, hence the check before releasing it.
        if (GetScreenManagerPtr() != nullptr)
            ReleaseScreenManager();
        GetIPhoneScreenRecord() = IPhoneScreenRecord();
        m_Log.reset();
        if (m_HostRunning)
            ios::Host::Shutdown();
    }

    // The device as the shell makes it, then graphics are up: the main
    // display has its default surface.
    GfxDeviceGLES& StartGraphics()
    {
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(2));
        // An EXPECT rather than an ASSERT, because a fatal assertion returns without a value and
        // this function has to return a reference.
        EXPECT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        // Has to come after both pointers are set: this call brings up the main display's surface,
        // which tests fetch right after StartGraphics.
        NotifyGraphicsInited();
        return *m_Device;
    }

    // A width or height of -1 or 0 means the system size in that dimension, so Params(4) changes
    // only the sample count and Params(0) gives back the default surface. The fourth member stays
    // 0 here.
    static RenderingSurfaceParams Params(int msaa, int width = -1, int height = -1, int noDepth = 0, int videoCache = 0)
    {
        return RenderingSurfaceParams{msaa, width, height, 0, noDepth, videoCache};
    }

    // Draws one frame cleared to the colour into the surface's engine
    // buffers and presents it.
    void DrawAndPresent(QuarnDisplaySurfaceGLES* surface, const ColorRGBAf& color)
    {
        // Starting the frame with the engine buffers, not the system ones, is what makes the
        // present do the work under test: with multisampling or an off-screen target, the clear
        // reaches the screen only if it is resolved or copied. StartGraphics must have run, as
        // m_Device is used unchecked.
        QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
        m_Device->BeginFrame();
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
    }

    // Checks that the whole kept frame has one RGBA colour, within one step per channel, so that
    // rounding does not matter: 0.25 * 255 = 63.75 may arrive as 63 or 64. On a mismatch the comma
    // expression first stores the reason in where and then returns false.
    static bool FrameIs(const ios::GLDrawable* layer, const uint8_t (&expected)[4], std::string* where)
    {
        const std::vector<uint8_t>& frame = layer->LastFrame();
        // Without this check an empty frame would pass, since the loop below would have nothing to
        // compare. Tests call SetKeepsPresentedFrames(true) on the layer before drawing.
        if (frame.empty())
            return *where = "no frame", false;
        for (size_t i = 0; i < frame.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(frame[i + c]) - int(expected[c])) > 1)
                    return *where = "pixel " + std::to_string(i / 4) + " channel " + std::to_string(c) + " is " +
                                    std::to_string(int(frame[i + c])),
                           false;
        return true;
    }

    // Reads the system colour renderbuffer's size under the display's context.
    static void SystemStorageSize(QuarnDisplaySurfaceGLES* surface, GLint* width, GLint* height)
    {
        // Asks GL for the storage really allocated instead of trusting the surface's own
        // systemWidth and systemHeight, so a size that was recorded but not applied is caught. The
        // renderbuffer belongs to the surface's context, which has to be current for the query.
        EAGLContextScope scope(surface);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

    // Matches a substring of any captured line, so callers can look for a fixed message without
    // knowing the text around it.
    bool ConsoleContains(const std::string& text) const
    {
        for (const std::string& line : m_Log->console)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempFolder m_Folder;
    std::string m_Error;
    bool m_HostRunning = false;
    // Null until StartGraphics; the fixture owns it from then on and ends it with DeleteDevice in
    // TearDown.
    GfxDeviceGLES* m_Device = nullptr;
    std::unique_ptr<LogCapture> m_Log;
};

// Takes one surface through a chain of re-creations. Each step starts from the state the previous
// one left, so the order of the calls is part of the test.
TEST_F(DisplayTest, SurfacesAreMadeAndRemadeBySizeSampleCountAndDepthSetting)
{
    StartGraphics();
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    ASSERT_NE(main, nullptr);
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    // The default: the engine renders straight into the system framebuffer.
    EXPECT_EQ(surface->systemWidth, 16u);
    EXPECT_EQ(surface->systemHeight, 24u);
    EXPECT_EQ(surface->targetWidth, 16u);
    EXPECT_NE(surface->systemFramebuffer, 0u);
    EXPECT_EQ(surface->targetFramebuffer, 0u);
    EXPECT_EQ(surface->msaaFramebuffer, 0u);
    // While the engine draws straight into the system framebuffer there is no separate system
    // surface object; one appears below once the engine's buffer and the system's differ.
    EXPECT_EQ(surface->systemColorBuffer, nullptr);
    EXPECT_EQ(surface->systemDepthBuffer, nullptr);
    EXPECT_EQ(surface->engineColorBuffer->width, 16);
    EXPECT_TRUE(IsMultisamplingSupportedGLES());

    // Mark the system buffer: a re-creation that keeps it keeps the mark.
    {
        EAGLContextScope scope(surface);
        // The clear needs the framebuffer bound for drawing, here with 0; the readback further
        // down binds it with 1 for reading.
        BindFramebufferGLES(0, surface->systemFramebuffer);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Only the sample count: target, depth and engine buffers, not the system buffer.
    const uint32_t systemFramebuffer = surface->systemFramebuffer;
    main->recreateSurface(Params(4));
    EXPECT_EQ(surface->msaaSampleCount, 4);
    EXPECT_NE(surface->msaaFramebuffer, 0u);
    EXPECT_EQ(surface->targetFramebuffer, 0u);   // same size: no off-screen target
    EXPECT_EQ(surface->systemFramebuffer, systemFramebuffer);
    EXPECT_EQ(surface->engineColorBuffer->samples, 4);
    ASSERT_NE(surface->systemColorBuffer, nullptr);
    EXPECT_EQ(surface->systemColorBuffer->width, 16);
    {
        EAGLContextScope scope(surface);
        BindFramebufferGLES(1, surface->systemFramebuffer);
        // Starts as zeros, so a read that delivers nothing leaves red at 0 and fails the check for
        // 255.
        uint8_t pixel[4] = {};
        glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
    }

    // Another rendering size: an off-screen target of that size.
    main->recreateSurface(Params(0, 8, 12));
    EXPECT_EQ(surface->targetWidth, 8u);
    EXPECT_EQ(surface->targetHeight, 12u);
    EXPECT_EQ(surface->msaaFramebuffer, 0u);
    EXPECT_NE(surface->targetFramebuffer, 0u);
    EXPECT_NE(surface->targetColorTexture, 0u);
    // The engine's colour surface shares the target's texture instead of having its own, which
    // lets the present sample exactly what the engine drew.
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(surface->engineColorBuffer)->texture, surface->targetColorTexture);

    // Depth and stencil switched off: a storage-less depth surface.
    main->recreateSurface(Params(0, -1, 0, 1));
    // Only the storage goes away: the engine's depth surface object still exists and can be asked
    // about it, so code holding the buffer pair does not meet a null depth buffer.
    EXPECT_EQ(surface->depthRenderbuffer, 0u);
    EXPECT_EQ(surface->targetFramebuffer, 0u);
    EXPECT_FALSE(static_cast<RenderSurfaceGLES*>(surface->engineDepthBuffer)->HasStorage());

    // A rotation swaps the view's bounds: everything follows the new system size.
    main->recreateSurface(Params(0));
    main->view()->SetBounds(24, 16);
    // The parameters equal those of the call before the bounds changed, so the rebuild can only
    // come from noticing that the system size went from 16 x 24 to 24 x 16.
    main->recreateSurface(Params(0));
    EXPECT_EQ(surface->systemWidth, 24u);
    EXPECT_EQ(surface->systemHeight, 16u);
    GLint width = 0, height = 0;
    SystemStorageSize(surface, &width, &height);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(surface->engineColorBuffer->width, 24);
    // glGetError clears the flag it returns, so an error that was fetched earlier no longer shows
    // here; the console is searched as well for that reason.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(ConsoleContains("OpenGLES error"));
}

// The clear lands in the multisampled buffers, so the right colour in the presented frame shows
// that the resolve ran before the present.
TEST_F(DisplayTest, MultisampledFrameIsResolvedIntoTheSystemBuffer)
{
    StartGraphics();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    DisplayManager::Instance()->mainDisplay()->recreateSurface(Params(4));
    ASSERT_NE(surface->msaaFramebuffer, 0u);
    surface->layer->SetKeepsPresentedFrames(true);
    DrawAndPresent(surface, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(surface->layer->PresentedFrameCount(), 1u);
    // The cleared colour in bytes: 0.25 * 255 = 63.75 gives 64, 0.5 gives 127.5 and so 128, and
    // 0.75 gives 191.25 and so 191.
    const uint8_t expected[4] = {64, 128, 191, 255};
    std::string where;
    EXPECT_TRUE(FrameIs(surface->layer, expected, &where)) << where;
    EXPECT_EQ(surface->layer->LastFrameWidth(), 16);
    EXPECT_FALSE(ConsoleContains("OpenGLES error"));
}

// The copy to the screen goes through the screen manager's blit texture,
// which takes the target's size and the colour surface's texture ID.
TEST_F(DisplayTest, SmallerOffscreenTargetIsBlittedToTheScreenAtPresent)
{
    CreateScreenManager();
    StartGraphics();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    // 8 x 12 is half of 16 x 24 in both directions, so the frame has to be scaled up to fill the
    // screen.
    DisplayManager::Instance()->mainDisplay()->recreateSurface(Params(0, 8, 12));
    ASSERT_NE(surface->targetFramebuffer, 0u);
    surface->layer->SetKeepsPresentedFrames(true);
    // Two different colours in turn: a blit that kept showing the first frame's texture content
    // would pass with one colour but fail on the green frame.
    for (const ColorRGBAf& color : {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1)})
    {
        DrawAndPresent(surface, color);
        const uint8_t expected[4] = {uint8_t(color.r * 255), uint8_t(color.g * 255), 0, 255};
        std::string where;
        EXPECT_TRUE(FrameIs(surface->layer, expected, &where)) << where;
    }
    // The presented frame has the system size, not the 8 x 12 of the target.
    EXPECT_EQ(surface->layer->LastFrameWidth(), 16);
    EXPECT_EQ(surface->layer->LastFrameHeight(), 24);
    EXPECT_FALSE(ConsoleContains("OpenGLES error"));
    EXPECT_TRUE(m_Log->reports.empty());
    LowerResBlitTexture* blit = GetScreenManager().GetLowerResBlitTexture();
    EXPECT_EQ(blit->GetDataWidth(), 8);
    EXPECT_EQ(blit->GetDataHeight(), 12);
    // Validity comes first, since two unset IDs could compare equal and make the next check
    // meaningless.
    ASSERT_TRUE(surface->engineColorBuffer->textureID.IsValid());
    EXPECT_EQ(blit->GetTextureID(), surface->engineColorBuffer->textureID);
}

// The last argument of Params asks for a target backed by the video texture cache. Creating the
// cache fails here with -6680, and the surface must still end up with a usable off-screen target.
// That target exists even though the rendering size equals the system size, unlike the plain case,
// where targetFramebuffer stays 0.
TEST_F(DisplayTest, VideoTextureCacheFailsAndTheTargetFallsBackToAPlainTexture)
{
    StartGraphics();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    DisplayManager::Instance()->mainDisplay()->recreateSurface(Params(0, -1, -1, 0, 1));
    EXPECT_TRUE(ConsoleContains("Error at CVOpenGLESTextureCacheCreate: -6680"));
    EXPECT_EQ(surface->videoTextureCache, nullptr);
    EXPECT_NE(surface->targetFramebuffer, 0u);
    EXPECT_NE(surface->targetColorTexture, 0u);

    // A non-null marker that is never dereferenced: finding null afterwards proves that the
    // failing call wrote to the out parameter.
    void* pixelBuffer = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateTextureWithPixelBuffer(nullptr, 4, 4, &pixelBuffer), nullptr);
    EXPECT_EQ(pixelBuffer, nullptr);
    EXPECT_TRUE(ConsoleContains("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6680"));
    EXPECT_EQ(GetTextureFromCVTextureCache(nullptr), 0u);
}

// A resolution request is only stored at first. Asking for the rendering buffers still yields the
// old 16-wide surface, so a frame in progress keeps its buffers, and the present then applies the
// request.
TEST_F(DisplayTest, RenderingResolutionRequestTakesEffectAfterTheNextPresent)
{
    StartGraphics();
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    main->requestRenderingResolution(8, 0);
    RenderSurfaceBase* color = nullptr;
    GetDisplayRenderingBuffers(ios::Screen::Main(), &color, nullptr);
    EXPECT_EQ(color, surface->engineColorBuffer);
    EXPECT_EQ(surface->targetWidth, 16u);
    main->present();
    EXPECT_EQ(surface->targetWidth, 8u);
    EXPECT_EQ(surface->targetHeight, 24u);   // 0: the system size in that dimension
    int width = 0, height = 0;
    // The system size stays at 16 whatever the rendering size is; only the target changed.
    GetDisplaySystemSize(ios::Screen::Main(), &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(GetDisplayCount(), 1);
}

TEST_F(DisplayTest, ExternalScreenIsBroughtUpOnFirstUseAndGoesWithItsScreen)
{
    StartGraphics();
    EXPECT_EQ(GetDisplayCount(), 1);
    EXPECT_EQ(GetCameraDisplayCount(), 1);
    const ios::Screen* external = ios::Host::Current()->ConnectScreen(32, 20, 1);
    EXPECT_EQ(GetDisplayCount(), 2);
    EXPECT_EQ(GetCameraDisplayCount(), 2);  // cameras see the shell's displays
    // The connection exists as soon as the screen is connected, but its view and surface are made
    // lazily, so view() may be null for a known display.
    DisplayConnection* connection = DisplayManager::Instance()->display(external);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->view(), nullptr);

    // The first query makes its view and surface; null out pointers are skipped.
    GetDisplayRenderingBuffers(external, nullptr, nullptr);
    ASSERT_NE(connection->view(), nullptr);
    QuarnDisplaySurfaceGLES* surface = connection->surfaceGLES();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->systemWidth, 32u);
    EXPECT_EQ(surface->systemHeight, 20u);
    EXPECT_EQ(surface->allowScreenshot, 0);
    // The external display draws in a context of its own. Bringing it up must leave the main
    // display's context current, or the engine's next GL calls would go to the wrong one.
    EXPECT_NE(surface->context, GetMainDisplayGLESContext());
    EXPECT_EQ(ios::GLContext::Current(), GetMainDisplayGLESContext());

    // A resolution request applies after that display's next present.
    SetDisplayRenderingResolution(external, 8, 6);
    EXPECT_EQ(surface->targetWidth, 32u);
    connection->view()->Layer()->SetKeepsPresentedFrames(true);
    // Presents at the old size and then applies the pending 8 x 6, so the count is 1 although the
    // surface has already been rebuilt.
    PresentDisplays();
    EXPECT_EQ(surface->targetWidth, 8u);
    EXPECT_EQ(surface->targetHeight, 6u);
    EXPECT_NE(surface->targetFramebuffer, 0u);
    EXPECT_EQ(connection->view()->Layer()->PresentedFrameCount(), 1u);

    // From here on external serves only as a key for the lookup; connection and surface belonged
    // to the screen and are not used again.
    EXPECT_TRUE(ios::Host::Current()->DisconnectScreen(external));
    EXPECT_EQ(GetDisplayCount(), 1);
    EXPECT_FALSE(IsDisplayAvailable(external));
    EXPECT_FALSE(ConsoleContains("OpenGLES error"));

    // A screen never prepared only leaves the list.
    const ios::Screen* unused = ios::Host::Current()->ConnectScreen(10, 10, 2);
    EXPECT_EQ(GetDisplayCount(), 2);
    ios::Host::Current()->DisconnectScreen(unused);
    EXPECT_EQ(GetDisplayCount(), 1);
}

// A render delegate that asks for multisampling before each re-creation.
class MultisampleDelegate : public RenderPluginDelegate
{
public:
    // Names exactly the two messages overridden below, so the two lists have to be changed
    // together.
    bool RespondsTo(Message message) const override
    {
        return message == kOnBeforeMainDisplaySurfaceRecreate || message == kOnFrameResolved;
    }
    // Changes the caller's parameters in place, so the surface gets 4 samples even when the
    // re-creation was asked for without multisampling.
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override { params->msaaSampleCount = 4; }
    void OnFrameResolved() override { ++resolved; }
    int resolved = 0;
};

TEST_F(DisplayTest, HostRotationRunsTheTransitionAndTheEngineSeesTheNewOrientation)
{
    CreateScreenManager();
    ScreenManager& screen = GetScreenManager();
    screen.SetAutorotationAllowed(0xF, true);
    screen.SetRequestedOrientation(kAutoRotation);
    ios::Host::Current()->CurrentDevice().BeginGeneratingDeviceOrientationNotifications();
    CreateMainDisplayUI();
    QuarnAppUI& ui = GetQuarnAppUI();
    ASSERT_NE(ui.quarnView, nullptr);
    // With autorotation requested the root is the controller in slot 0; a fixed orientation uses a
    // different controller.
    ASSERT_EQ(ui.rootController, ui.viewControllerForOrientation[0].get());
    EXPECT_TRUE(ui.window->IsKeyWindow());
    StartGraphics();
    MultisampleDelegate delegate;
    SetAppRenderDelegate(&delegate);
    int frames = 0;
    ui.renderFrame = [&frames] { ++frames; };
    // The default surface was made in StartGraphics, before the delegate was set, so it has to be
    // made again for the delegate's sample count to apply.
    ui.quarnView->recreateGLESSurface();
    showGameUI();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->msaaSampleCount, 4);
    EXPECT_EQ(surface->systemWidth, 16u);
    EXPECT_EQ(ui.quarnView->contentOrientation(), 1);
    // Drops the frames counted while the UI came up, so that the count below covers the rotation
    // alone.
    frames = 0;

    // The device turns: the window's controller turns the interface.
    ios::Inject::SetDeviceOrientation(ios::DeviceOrientation::LandscapeLeft);
    // One turn has to arrive as the same number, 3, in the controller, the shell, the content
    // view, the screen record and the screen manager; a part that lagged behind would lay out or
    // draw for the old orientation.
    EXPECT_EQ(ui.rootController->InterfaceOrientation(), 3);
    EXPECT_EQ(ui.curOrientation, 3);
    EXPECT_EQ(ui.quarnView->contentOrientation(), 3);
    EXPECT_EQ(GetIPhoneScreenRecord().currentOrientation, 3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
    EXPECT_EQ(surface->systemWidth, 24u);
    EXPECT_EQ(surface->systemHeight, 16u);
    EXPECT_EQ(screen.GetWidth(), 24);
    // The surface was already rebuilt during the transition, so no re-creation is left over for
    // the next frame.
    EXPECT_FALSE(ui.quarnView->needsRecreate());
    EXPECT_EQ(frames, 2);   // one for the new surface (not presented), one after the turn

    // The turned frame is presented at the new size.
    surface->layer->SetKeepsPresentedFrames(true);
    DrawAndPresent(surface, ColorRGBAf(0, 0, 1, 1));
    const uint8_t blue[4] = {0, 0, 255, 255};
    std::string where;
    EXPECT_TRUE(FrameIs(surface->layer, blue, &where)) << where;
    EXPECT_EQ(surface->layer->LastFrameWidth(), 24);
    EXPECT_GE(delegate.resolved, 1);
    EXPECT_FALSE(ConsoleContains("OpenGLES error"));
}

TEST_F(DisplayTest, TouchesOnTheScreenReachTheEngineLocatedInTheMainView)
{
    CreateScreenManager();
    InitTouches();
    CreateMainDisplayUI();
    // No graphics device is started in this test, so the size is given by hand. The height of 24
    // is needed to turn the touch's y around.
    UpdateScreenSizeAndOrientation(16, 24, kPortrait);
    const uint64_t finger = ios::Inject::TouchBegan(4, 6);
    UpdateTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    Touch touch;
    ASSERT_TRUE(GetTouches(0, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_FLOAT_EQ(touch.positionX, 4.0f);
    // Screen points count from the top and engine positions from the bottom: 24 - 6 = 18. The raw
    // position keeps the 6.
    EXPECT_FLOAT_EQ(touch.positionY, 18.0f);
    EXPECT_FLOAT_EQ(touch.rawPositionY, 6.0f);
    ios::Inject::TouchEnded(finger);
    // The end of the touch needs another update, and the touch can still be read in that frame
    // with its ended phase.
    UpdateTouchFrame();
    ASSERT_TRUE(GetTouches(0, touch));
    EXPECT_EQ(touch.phase, kTouchEnded);
    ShutdownTouches();
}

TEST_F(DisplayTest, EngineOrientationRequestSwitchesToTheFixedController)
{
    CreateScreenManager();
    ScreenManager& screen = GetScreenManager();
    screen.SetRequestedOrientation(kPortrait);
    CreateMainDisplayUI();
    QuarnAppUI& ui = GetQuarnAppUI();
    StartGraphics();
    ui.renderFrame = [] {};
    showGameUI();
    ios::ViewController* portrait = ui.rootController;
    ASSERT_NE(portrait, nullptr);
    // The mask has one bit per orientation number: portrait is 1, so 1 << 1 = 2, and the landscape
    // request below is 4, so 1 << 4 = 16.
    EXPECT_EQ(portrait->SupportedInterfaceOrientations(), 2u);
    // The orientation already shown: nothing changes.
    checkOrientationRequest();
    EXPECT_EQ(ui.rootController, portrait);

    screen.SetRequestedOrientation(kLandscapeRight);   // engine 4
    checkOrientationRequest();
    ASSERT_NE(ui.rootController, portrait);
    EXPECT_EQ(ui.rootController->SupportedInterfaceOrientations(), 16u);
    EXPECT_EQ(ui.curOrientation, 4);
    EXPECT_EQ(GetIPhoneScreenRecord().currentOrientation, 4);
    QuarnView* view = ui.quarnView;
    // Gives the view the chance to rebuild its surface for the turned interface; the width is
    // checked only after that, and has gone from 16 to 24.
    view->recreateGLESSurfaceIfNeeded();
    EXPECT_EQ(GetMainDisplaySurfaceGLES()->systemWidth, 24u);
}

TEST_F(DisplayTest, FramesAppearInARealWindowUnderXvfb)
{
    const std::string server = VirtualDisplay::FindServer();
    if (server.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    std::string reason;
    ASSERT_TRUE(display.Start(server, 640, 480, &reason)) << reason;
    // The backend needs a display server to connect to, so it starts only after Xvfb is running.
    ASSERT_TRUE(ios::StartWindowBackend(&reason)) << reason;

    CreateScreenManager();
    CreateMainDisplayUI();
    ASSERT_TRUE(ShowMainDisplayInWindow(&reason)) << reason;
    StartGraphics();
    QuarnAppUI& ui = GetQuarnAppUI();
    ui.renderFrame = [] {};
    showGameUI();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    for (int frame = 0; frame < 3; ++frame)
    {
        DrawAndPresent(surface, ColorRGBAf(1, 0.5f, 0, 1));
        ios::PumpWindowEvents();
    }
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ios::CaptureWindowContents(ui.window, &pixels, &width, &height, &reason)) << reason;
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 24);
    ASSERT_FALSE(pixels.empty());
    // Not blank: the window shows the cleared colour.
    EXPECT_NEAR(pixels[0], 255, 2);
    EXPECT_NEAR(pixels[1], 128, 2);
    EXPECT_NEAR(pixels[2], 0, 2);
    // The virtual display is a local and goes away at the end of this body, before TearDown. The
    // UI with its window is taken down while the server still runs; TearDown's own call then finds
    // nothing left to destroy.
    DestroyMainDisplayUI();
}

// A display without room for the frames: the window takes the largest size
// that fits it, keeping the aspect (16 x 24 frames in the 14 x 14 room of a
// 16 x 16 display: 9 x 14), shows the frames scaled down, and a click in it
// reaches the engine at the game's points.
TEST_F(DisplayTest, AWindowLargerThanTheDisplayIsScaledToFitAndItsClicksMapToPoints)
{
    const std::string server = VirtualDisplay::FindServer();
    if (server.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    std::string reason;
    ASSERT_TRUE(display.Start(server, 16, 16, &reason)) << reason;
    ASSERT_TRUE(ios::StartWindowBackend(&reason)) << reason;

    CreateScreenManager();
    InitTouches();
    CreateMainDisplayUI();
    ASSERT_TRUE(ShowMainDisplayInWindow(&reason)) << reason;
    StartGraphics();
    QuarnAppUI& ui = GetQuarnAppUI();
    ui.renderFrame = [] {};
    showGameUI();
    UpdateScreenSizeAndOrientation(16, 24, kPortrait);
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->systemWidth, 16u) << "the game draws at its own size";
    for (int frame = 0; frame < 3; ++frame)
    {
        DrawAndPresent(surface, ColorRGBAf(1, 0.5f, 0, 1));
        ios::PumpWindowEvents();
    }
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ios::CaptureWindowContents(ui.window, &pixels, &width, &height, &reason)) << reason;
    // The height limits the size: 14 * 16 / 24 = 9.33, cut to 9 whole pixels.
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 14);
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height) * 4u);
    // The first and the last pixel, at offsets 0 and 500 of 504 bytes, so a frame that covers only
    // part of the window is noticed.
    for (size_t at : {size_t(0), pixels.size() - 4})
    {
        EXPECT_NEAR(pixels[at], 255, 2);
        EXPECT_NEAR(pixels[at + 1], 128, 2);
        EXPECT_NEAR(pixels[at + 2], 0, 2);
    }

    // A press at window pixel (4, 7), from another client as a pointer's
    // would come: the point (4 * 16 / 9, 7 * 24 / 14).
    ASSERT_TRUE(PressPointerInOnlyWindow(4, 7, &reason)) << reason;
    // The press comes through the X server from another client, so it arrives at some later time.
    // This polls up to 200 times with 5 ms pauses, about one second, and stops as soon as the
    // touch is there.
    for (int tries = 0; tries < 200 && GetActiveTouchCount() == 0; ++tries)
    {
        ios::PumpWindowEvents();
        UpdateTouchFrame();
        if (GetActiveTouchCount() == 0)
            usleep(5000);
    }
    ASSERT_EQ(GetActiveTouchCount(), 1);
    Touch touch;
    ASSERT_TRUE(GetTouches(0, touch));
    // Each axis is scaled by the window's real size: 4 * 16 / 9 = 7.11 across and 7 * 24 / 14 = 12
    // down. The width uses the truncated 9, not 9.33.
    EXPECT_NEAR(touch.positionX, 4.0f * 16 / 9, 1e-4);
    EXPECT_NEAR(touch.rawPositionY, 12.0f, 1e-4);
    ShutdownTouches();
    DestroyMainDisplayUI();
}
}  // namespace
