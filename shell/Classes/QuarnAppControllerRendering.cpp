/*
 * Chooses the rendering API once at launch and keeps what the choice produced: a GL context, or a
 * Metal bundle and device. SelectRenderingAPI walks the preference list; the getters and the
 * OpenGL ES device's choice of level then read its result. Later NotifyGraphicsInited sets up the
 * helpers for that API and the main surface, and NotifyPresent puts finished frames on the
 * displays.
 */
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "core/log/LogOutput.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/Device.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "platform/metal/Metal.h"
#include "shell/Classes/Quarn/MetalHelper.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"

namespace
{
int gSelectedAPI = apiNone;
bool gSelectionMade = false;
ios::GLContext* gContextForAPI = nullptr;
const mtl::Bundle* gMetalBundle = nullptr;
mtl::Ref<mtl::Device> gMetalDevice;

bool SystemVersionAtLeast(const char* version)
{
    // No current device counts as too old, which rules out Metal and OpenGL ES 3; OpenGL ES 2 has
    // no version test.
    const ios::Device* device = ios::Device::Current();
    return device != nullptr && device->SystemVersionAtLeast(version);
}
}  // namespace

int SelectRenderingAPI(const int* preferences, int count)
{
    if (gSelectionMade)
    {
        ReportError(LogModeAssert, __LINE__, "[QuarnAppController selectRenderingApi] called twice");
        return gSelectedAPI;
    }
    // Set before any API is tried, so a choice that ends with none is final too, and a later call
    // gets that 0 back.
    gSelectionMade = true;
    // For {4, 3, 2} on version 7.1, Metal fails its 8.0 test, OpenGL ES 3 is tried next, and
    // OpenGL ES 2 follows only if no ES 3 context can be made.
    for (int i = 0; i < count && i < 3; ++i)
    {
        switch (preferences[i])
        {
            case apiMetal:
                if (!SystemVersionAtLeast("8.0"))
                    break;
                // The device profile says whether the framework loads and has a default device.
                gMetalBundle = LoadMetalBundle();
                if (gMetalBundle != nullptr && (gMetalDevice = CreateMetalDevice()))
                    return gSelectedAPI = apiMetal;
                // The bundle may have loaded without a device; clearing it keeps GetMetalBundle
                // null unless Metal is chosen.
                gMetalBundle = nullptr;
                break;
            case apiOpenGLES3:
                if (!SystemVersionAtLeast("7.0"))
                    break;
                gContextForAPI = ios::GLContext::Create(ios::kGLRenderingAPIOpenGLES3, nullptr);
                if (gContextForAPI != nullptr)
                    return gSelectedAPI = apiOpenGLES3;
                break;
            case apiOpenGLES2:
                gContextForAPI = ios::GLContext::Create(ios::kGLRenderingAPIOpenGLES2, nullptr);
                if (gContextForAPI != nullptr)
                    return gSelectedAPI = apiOpenGLES2;
                break;
            default:
                break;
        }
    }
    return gSelectedAPI;
}

int QuarnSelectedRenderingAPI() { return gSelectedAPI; }

namespace
{
// The OpenGL ES device reads the choice when it picks its level.
const bool gRenderingAPISourceSet = (SetRenderingAPISource(&QuarnSelectedRenderingAPI), true);
}

ios::GLContext* GetMainEAGLContextForAPI() { return gContextForAPI; }
const mtl::Bundle* LoadMetalBundle()
{
    const ios::Host* host = ios::Host::Current();
    return host != nullptr && host->Profile().metalFramework ? mtl::Bundle::Framework() : nullptr;
}

mtl::Ref<mtl::Device> CreateMetalDevice()
{
    const ios::Host* host = ios::Host::Current();
    // An empty Ref tests false in SelectRenderingAPI, which then moves on to the next preference.
    return host != nullptr && host->Profile().metalFramework && host->Profile().metalDevice
               ? mtl::CreateSystemDefaultDevice()
               : mtl::Ref<mtl::Device>();
}

void* GetMetalBundle() { return const_cast<mtl::Bundle*>(gMetalBundle); }
void* GetMetalDevice() { return gMetalDevice.get(); }

void ResetRenderingAPISelectionForTests()
{
    gSelectedAPI = apiNone;
    // While this stays true, another SelectRenderingAPI call reports an assertion and answers the
    // old result.
    gSelectionMade = false;
    gContextForAPI = nullptr;
    gMetalBundle = nullptr;
    gMetalDevice.reset();
}

void NotifyPresent(const QuarnFrameStats&)
{
    // The statistics are not read. While a re-created surface gets its first
    // frame, or while the application is inactive, nothing is presented; the
    // frame body ends the displays' frame after the player loop.
    if (GetQuarnAppUI().skipPresent || IsApplicationInactive())
        return;
    if (DisplayManager* displays = DisplayManager::Existing())
        displays->present();
}

void NotifyGraphicsInited()
{
    if (gSelectedAPI == apiMetal)
        InitRenderingMTL();
    else if (gSelectedAPI == apiOpenGLES2 || gSelectedAPI == apiOpenGLES3)
        InitRenderingGLES();
    // The surfaces are fetched after this call, so the screenshot flag lands on the re-created
    // ones.
    RecreateMainDisplaySurface();
    if (QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES())
        surface->allowScreenshot = 1;
    if (QuarnDisplaySurfaceMTL* surface = GetMainDisplaySurfaceMTL())
        surface->allowScreenshot = 1;
}
