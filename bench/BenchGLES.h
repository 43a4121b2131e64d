#pragma once
#include "bench/BenchEngine.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "tests/support/SmallScreenHost.h"
#include <string>

// An OpenGL ES device at level 2 on surfaceless EGL, published as the current
// device, drawing into an 8 x 8 target of its own with identity projection
// and view; null when no EGL display or device can be had.
inline GfxDeviceGLES* StartBenchGLESDevice(TempFolder& folder)
{
    if (!ios::IsGLAvailable(nullptr))
        return nullptr;
    std::string error;
    if (StartSmallScreenHost(folder, "24 x 16", &error) == nullptr)
        return nullptr;
    const int preferences[] = {apiOpenGLES3};
    SelectRenderingAPI(preferences, 1);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(2));
    if (device == nullptr)
        return nullptr;
    SetGfxDevice(device);
    SetRealGfxDevice(device);

    RenderTargetSetup setup;
    setup.color[0] = device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, 2, 0, 0);
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt(0, 0, 8, 8));
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    return device;
}
