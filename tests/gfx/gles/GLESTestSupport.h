#pragma once
#include "tests/support/TempFolder.h"
#include "../device/GfxTestHelpers.h"
#include "core/utility/CommandLine.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <cstddef>
#include <fstream>
#include <map>
#include <string>

// Counts the calls of every GL entry point of an API layer: each filled slot
// is replaced by a stand-in that counts and calls the real entry point.
class CountingEntryPoints
{
public:
    explicit CountingEntryPoints(GLESApi& api) : m_Api(api), m_Saved(api.gl)
    {
        s_Active = this;
        GLESEntryPoints& gl = api.gl;
#define QUARN_COUNT_ENTRY(name, type)                                                 \
    {                                                                                 \
        constexpr int slot = int(offsetof(GLESEntryPoints, name) / sizeof(void*));   \
        m_Names[slot] = #name;                                                        \
        if (gl.name != nullptr)                                                       \
        {                                                                             \
            m_Real[slot] = reinterpret_cast<void*>(gl.name);                          \
            gl.name = &Counter<type>::template Call<slot>;                            \
        }                                                                             \
    }
#define QUARN_COUNT_RESERVED(index)
        QUARN_GLES_ENTRY_POINTS(QUARN_COUNT_ENTRY, QUARN_COUNT_RESERVED)
#undef QUARN_COUNT_ENTRY
#undef QUARN_COUNT_RESERVED
    }
    ~CountingEntryPoints()
    {
        m_Api.gl = m_Saved;
        s_Active = nullptr;
    }

    int Count(const std::string& name) const
    {
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_Names[slot] == name)
                return m_Counts[slot];
        ADD_FAILURE() << "no entry point " << name;
        return -1;
    }
    int Total() const
    {
        int total = 0;
        for (int count : m_Counts)
            total += count;
        return total;
    }
    // Names and counts of the entry points called since the last Reset.
    std::string Called() const
    {
        std::string text;
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_Counts[slot] != 0)
                text += m_Names[slot] + "=" + std::to_string(m_Counts[slot]) + " ";
        return text;
    }
    void Reset()
    {
        for (int& count : m_Counts)
            count = 0;
    }

private:
    enum { kSlots = int(sizeof(GLESEntryPoints) / sizeof(void*)) };

    template<class F> struct Counter;
    template<class R, class... A>
    struct Counter<R (*)(A...)>
    {
        template<int Slot>
        static R Call(A... arguments)
        {
            ++s_Active->m_Counts[Slot];
            return reinterpret_cast<R (*)(A...)>(s_Active->m_Real[Slot])(arguments...);
        }
    };

    GLESApi& m_Api;
    GLESEntryPoints m_Saved;
    std::string m_Names[kSlots];
    void* m_Real[kSlots] = {};
    int m_Counts[kSlots] = {};
    static inline CountingEntryPoints* s_Active = nullptr;
};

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

class GLESDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
        ios::HostOptions options;
        options.dataHome = m_Folder / "home";
        options.bundleRoot = m_Folder.Path();
        options.virtualTime = true;
        options.profilePath = m_Folder / "test.profile";
        std::ofstream(options.profilePath) << ios::DeviceProfile::DefaultText() << "\nscreen.size = 24 x 16\nscreen.scale = 1\n"
                                           << "screen.native_scale = 1\n";
        ASSERT_NE(ios::Host::Start(options, &m_Error), nullptr) << m_Error;
        m_HostRunning = true;
        // The shell asks for OpenGL ES 3, once per process.
        if (QuarnSelectedRenderingAPI() == apiNone)
        {
            const int preferences[] = {apiOpenGLES3};
            SelectRenderingAPI(preferences, 1);
        }
        ASSERT_EQ(QuarnSelectedRenderingAPI(), apiOpenGLES3);
        m_Log = std::make_unique<LogCapture>();
    }

    void TearDown() override
    {
        DestroyDevice();
        DestroyMainDisplay();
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
