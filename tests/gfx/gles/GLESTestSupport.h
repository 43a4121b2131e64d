#pragma once
#include "tests/support/SmallScreenHost.h"
#include "CountingEntryPoints.h"
#include "../device/GfxTestHelpers.h"
#include "core/utility/CommandLine.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "render/camera/RenderManager.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <fstream>
#include <map>
#include <string>

// Runs a device host (a small screen, virtual time) and creates OpenGL ES
// devices on surfaceless EGL the way the shell does. Skips when no EGL
// display can be had at all.
// Binds an 8 x 8 colour and depth target of the device's own with an 8 x 8
// viewport and identity projection, view and world matrices.
inline void BindSmallTarget(GfxDevice& device, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    color = device.CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, 2, 0, 0);
    depth = device.CreateRenderDepthSurface(TextureID(), 8, 8, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt(0, 0, 8, 8));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

// Binds the pair again (the end of a frame binds the device's own target).
inline void BindTestBackBuffer(GfxDeviceGLES& device, RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.ApplyCurrentTarget();
}

// A colour and depth surface pair that stands in for the device's back
// buffer, so that what cameras and the GUI draw can be read back: made,
// installed as the back buffer, bound, and the render manager's window set
// to their size.
inline void CreateTestBackBuffer(GfxDeviceGLES& device, int width, int height, RenderSurfaceHandle& color,
                                 RenderSurfaceHandle& depth)
{
    color = device.CreateRenderColorSurface(TextureID(), width, height, 1, 1, 2, 0, 0);
    depth = device.CreateRenderDepthSurface(TextureID(), width, height, 1, 2, 2, 0);
    device.SetBackBufferColorSurface(color);
    device.SetBackBufferDepthSurface(depth);
    BindTestBackBuffer(device, color, depth);
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
}

// Takes the pair out of the back buffer and destroys it.
inline void DestroyTestBackBuffer(GfxDeviceGLES& device, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    device.SetBackBufferColorSurface(RenderSurfaceHandle());
    device.SetBackBufferDepthSurface(RenderSurfaceHandle());
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

// The first floats of a vertex buffer, read through a mapping (-12345 each
// when it cannot be mapped).
inline std::vector<float> ReadBackFloats(VertexBuffer* buffer, size_t floats)
{
    DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
    std::vector<float> values(floats, -12345.0f);
    const void* mapped = data != nullptr ? data->Map(0, int(floats * 4), GL_MAP_READ_BIT) : nullptr;
    if (mapped != nullptr)
    {
        memcpy(values.data(), mapped, floats * 4);
        data->Unmap();
    }
    return values;
}

class GLESDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
        ASSERT_NE(StartSmallScreenHost(m_Folder, "24 x 16", &m_Error), nullptr) << m_Error;
        m_HostRunning = true;
        // The shell asks for OpenGL ES 3, once per process.
        if (QuarnSelectedRenderingAPI() == apiNone)
        {
            const int preferences[] = {apiOpenGLES3};
            SelectRenderingAPI(preferences, 1);
        }
        ASSERT_EQ(QuarnSelectedRenderingAPI(), apiOpenGLES3);
        // Each test is a scene of its own: what is reported once per scene is
        // reported again (the set is emptied at the end too).
        ClearLogOutputOnceSet();
        m_Log = std::make_unique<LogCapture>();
    }

    void TearDown() override
    {
        DestroyDevice();
        DestroyMainDisplay();
        ClearLogOutputOnceSet();
        m_Log.reset();
        if (m_HostRunning)
            ios::Host::Shutdown();
    }

    // A device at the level (as CreateGfxDeviceGLES makes it), published as
    // the current device.
    GfxDeviceGLES& CreateDevice(int level)
    {
        DestroyDevice();
        GfxDevice* device = CreateGfxDeviceGLES(level);
        EXPECT_NE(device, nullptr);
        m_Device = static_cast<GfxDeviceGLES*>(device);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        return *m_Device;
    }
    void DestroyDevice()
    {
        if (m_Device == nullptr)
            return;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        m_Device->DeleteDevice();
        m_Device = nullptr;
    }

    bool ConsoleContains(const std::string& text) const
    {
        for (const std::string& line : m_Log->console)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool ReportContains(const std::string& text) const
    {
        for (const LogCapture::Report& report : m_Log->reports)
            if (report.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempFolder m_Folder;
    std::string m_Error;
    bool m_HostRunning = false;
    GfxDeviceGLES* m_Device = nullptr;
    std::unique_ptr<LogCapture> m_Log;
};
