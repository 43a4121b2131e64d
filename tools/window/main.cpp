// Shows the main display in a real window (X11 through DISPLAY): the device
// host, the main window and view, an OpenGL ES device, then a few frames
// cleared to changing colours, presented into the window. With --screenshot
// the window's contents are read back from the display and written as a PNG.
#include "core/memory/MemoryLabels.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "platform/ios/QuitSignals.h"
#include "platform/ios/ToolArguments.h"
#include "platform/ios/WindowBackendX11.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "input/ScreenManager.h"
#include "shell/player/RenderingGlue.h"
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    ios::WindowArguments arguments;
    // A negative status means carry on; zero or more is the exit status, so even a successful
    // parse can end the program here.
    if (const int status = ios::ParseWindowArguments(argc, argv, &arguments); status >= 0)
        return status;
    const int frames = arguments.frames;
    const std::string screenshot = arguments.screenshot;
    ios::HostOptions options;
    options.profilePath = arguments.profilePath;
    options.dataHome = arguments.dataHome;
    std::string error;
    // Checked before the host starts, so an unwritable path ends the run with no window shown and
    // nothing to tear down.
    if (!screenshot.empty() && !ios::CheckOutputFile(screenshot, &error))
    {
        std::fprintf(stderr, "quarn-window: cannot write the screenshot %s: %s\n", screenshot.c_str(), error.c_str());
        return 1;
    }

    InitializeMemoryLabelIDs();
    if (ios::Host::Start(options, &error) == nullptr)
    {
        std::fprintf(stderr, "quarn-window: the device host cannot start: %s\n", error.c_str());
        return 1;
    }
    const int preferences[] = {apiOpenGLES3, apiOpenGLES2};
    if (SelectRenderingAPI(preferences, 2) == apiNone)
    {
        std::fprintf(stderr, "quarn-window: no OpenGL ES context can be made\n");
        ios::Host::Shutdown();
        return 1;
    }
    CreateScreenManager();
    // Portrait, as the default player settings ask.
    GetScreenManager().SetRequestedOrientation(kPortrait);
    CreateMainDisplayUI();
    // From here on a failure has to undo the display, the screen manager and the host, in the
    // reverse of the order they were made.
    if (!ShowMainDisplayInWindow(&error))
    {
        std::fprintf(stderr, "quarn-window: %s\n", error.c_str());
        DestroyMainDisplayUI();
        ReleaseScreenManager();
        ios::Host::Shutdown();
        return 1;
    }
    GfxDevice* device = CreateGfxDeviceGLES(2);
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    NotifyGraphicsInited();
    QuarnAppUI& ui = GetQuarnAppUI();
    // The frames are drawn by the loop below, so the callback is given an empty body.
    ui.renderFrame = [] {};
    showGameUI();

    // A quit signal (TERM, INT, HUP) ends the frames as closing the window
    // does: the screenshot is still written; a second one ends the program.
    ios::InstallQuitSignalHandlers();
    int presented = 0;
    // All three conditions are tested before a frame starts, so a close or signal lets the current
    // frame finish, and one that comes early enough leaves presented at 0.
    for (int frame = 0; frame < frames && !ios::WindowCloseRequested() && ios::ReceivedQuitSignal() == 0; ++frame)
    {
        CheckViewBeforeRepaint();
        // Fetched again for each frame, after the view check, instead of being kept across frames.
        // A null surface ends the loop, and the frames already presented still count.
        QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
        if (surface == nullptr)
            break;
        // Runs from 0 to 1 over 60 frames and then starts again: frame 0 clears with red 0.2 and
        // blue 0.8, frame 59 with red 0.8 and blue 0.2, and frame 60 looks like frame 0.
        const float t = float(frame % 60) / 59.0f;
        QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
        device->BeginFrame();
        device->Clear(kGfxClearAll, ColorRGBAf(0.2f + 0.6f * t, 0.4f, 0.8f - 0.6f * t, 1.0f), 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
        ++presented;
        ios::PumpWindowEvents();
        // Holds the loop to about 60 frames a second at most, so one colour cycle takes roughly a
        // second or longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // A signal is only reported; it does not change the exit status, which stays 0 unless a
    // requested screenshot fails.
    if (const int signo = ios::ReceivedQuitSignal(); signo != 0)
        std::printf("quarn-window: %s received: no more frames\n", ios::QuitSignalName(signo));
    // The surface can be null here, since that is one way out of the loop; the size is then
    // printed as 0 x 0.
    std::printf("quarn-window: presented %d frames of %u x %u into the window\n", presented,
                GetMainDisplaySurfaceGLES() != nullptr ? GetMainDisplaySurfaceGLES()->systemWidth : 0u,
                GetMainDisplaySurfaceGLES() != nullptr ? GetMainDisplaySurfaceGLES()->systemHeight : 0u);

    int status = 0;
    if (!screenshot.empty())
    {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        // No call has failed in this case, so the reason is filled in here for the message in the
        // else branch below.
        if (presented == 0)
            error = "the window presented no frame (it was closed first)";
        // The tests run left to right: without a presented frame nothing is captured, and without
        // a capture no file is written. This has to come before the teardown, while the window
        // still exists.
        if (presented > 0 && ios::CaptureWindowContents(ui.window, &pixels, &width, &height, &error) &&
            ios::WritePNGFile(screenshot, pixels.data(), width, height, &error))
            std::printf("quarn-window: wrote the window's contents to %s (%d x %d)\n", screenshot.c_str(), width, height);
        else
        {
            std::fprintf(stderr, "quarn-window: no screenshot: %s\n", error.c_str());
            status = 1;
        }
    }
    // Both global pointers are cleared before the device is deleted, so neither is left pointing
    // at freed memory. The rest is taken down in reverse order of creation, with the host last.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    device->DeleteDevice();
    DestroyMainDisplayUI();
    ReleaseScreenManager();
    ios::Host::Shutdown();
    return status;
}
