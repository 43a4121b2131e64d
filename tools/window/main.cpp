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
#include "platform/ios/LaunchArguments.h"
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

namespace
{
const char kUsage[] = "usage: quarn-window [--frames N] [--screenshot FILE.png] [--profile FILE] [--data-home DIR]\n"
                      "Shows the main display in an X11 window (DISPLAY) for N frames (120 when left out; 0: none),\n"
                      "then with --screenshot writes the window's contents as a PNG image (which needs a frame).\n"
                      "Exit status: 0 done; 1 no window or no screenshot; 2 the command line was refused.\n";
}  // namespace

int main(int argc, char** argv)
{
    int frames = 120;
    std::string screenshot;
    ios::HostOptions options;
    std::string error;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (ios::IsHelpOption(option))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::string problem;
        if (option != "--frames" && option != "--screenshot" && option != "--profile" && option != "--data-home")
            problem = "unknown option " + option;
        else if (i + 1 >= argc)
            problem = option + " needs a value";
        else
        {
            const std::string value = argv[++i];
            long long count = 0;
            if (option == "--frames" && ios::ParseWholeNumber(value, 10, 0, 1000000000, &count))
                frames = int(count);
            else if (option == "--frames")
                problem = "--frames wants a frame count of 0 or more: " + value;
            else if (value.empty())
                problem = option + (option == "--data-home" ? " needs a folder" : " needs a file");
            else if (option == "--screenshot")
                screenshot = value;
            else if (option == "--profile")
                options.profilePath = value;
            else
                options.dataHome = value;
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "quarn-window: %s\n%s", problem.c_str(), kUsage);
            return 2;
        }
    }
    // A screenshot is of what the window showed: with no frame it would show nothing.
    if (!screenshot.empty() && frames == 0)
    {
        std::fprintf(stderr, "quarn-window: --screenshot needs at least one frame (--frames 0 presents none)\n%s", kUsage);
        return 2;
    }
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
    ui.renderFrame = [] {};
    showGameUI();

    int presented = 0;
    for (int frame = 0; frame < frames && !ios::WindowCloseRequested(); ++frame)
    {
        CheckViewBeforeRepaint();
        QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
        if (surface == nullptr)
            break;
        const float t = float(frame % 60) / 59.0f;
        QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
        device->BeginFrame();
        device->Clear(kGfxClearAll, ColorRGBAf(0.2f + 0.6f * t, 0.4f, 0.8f - 0.6f * t, 1.0f), 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
        ++presented;
        ios::PumpWindowEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    std::printf("quarn-window: presented %d frames of %u x %u into the window\n", presented,
                GetMainDisplaySurfaceGLES() != nullptr ? GetMainDisplaySurfaceGLES()->systemWidth : 0u,
                GetMainDisplaySurfaceGLES() != nullptr ? GetMainDisplaySurfaceGLES()->systemHeight : 0u);

    int status = 0;
    if (!screenshot.empty())
    {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        if (presented == 0)
            error = "the window presented no frame (it was closed first)";
        if (presented > 0 && ios::CaptureWindowContents(ui.window, &pixels, &width, &height, &error) &&
            ios::WritePNGFile(screenshot, pixels.data(), width, height, &error))
            std::printf("quarn-window: wrote the window's contents to %s (%d x %d)\n", screenshot.c_str(), width, height);
        else
        {
            std::fprintf(stderr, "quarn-window: no screenshot: %s\n", error.c_str());
            status = 1;
        }
    }
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    device->DeleteDevice();
    DestroyMainDisplayUI();
    ReleaseScreenManager();
    ios::Host::Shutdown();
    return status;
}
