/*
 * Writes a device profile, starts an iOS host from it, selects the Metal API and builds a
 * GfxDeviceMetal, so that tests can read back what the device encoded. CreateDevice calls
 * StartHost itself; a test that needs only the host calls StartHost alone. Nothing here runs by
 * itself before a test, so a test or a derived SetUp has to make one of these calls. TearDown
 * unwinds in reverse and skips the device part when no device was made.
 */
#pragma once
// The Metal device over the layer on a host with Metal: a device, its
// command queue (completions held) and an 8 x 4 back buffer.
#include "core/memory/MemoryManager.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "platform/ios/Host.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/player/ShellGlue.h"
#include "gfx/metal/PlatformHooksMetal.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <fstream>
#include <memory>

class MetalDeviceTest : public ::testing::Test
{
protected:
    void StartHost(bool metal, const char* systemVersion = "9.0")
    {
        InitializeMemoryLabelIDs();
        ios::HostOptions options;
        options.dataHome = m_Folder / "home";
        options.bundleRoot = m_Folder.Path();
        options.virtualTime = true;
        options.profilePath = m_Folder / "test.profile";
        // The stream is a temporary that closes at the end of this statement, so the profile is on
        // disk before Host::Start gets its path.
        std::ofstream(options.profilePath)
            << ios::DeviceProfile::DefaultText() << "\nscreen.size = 24 x 16\nscreen.scale = 1\n"
            << "screen.native_scale = 1\nsystem.version = " << systemVersion << "\n"
            << (metal ? "metal.framework = true\nmetal.device = true\n" : "");
        std::string error;
        ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
        // Reached only when the host started, because a failed ASSERT_NE returns from this
        // function; TearDown then leaves out the shutdown.
        m_HostRunning = true;
        ResetRenderingAPISelectionForTests();
        const int preferences[] = {apiMetal};
        SelectRenderingAPI(preferences, 1);
        m_Log = std::make_unique<LogCapture>();
    }

    void CreateDevice()
    {
        StartHost(true);
        ASSERT_EQ(QuarnSelectedRenderingAPI(), apiMetal);
        m_Device = static_cast<GfxDeviceMetal*>(GfxDeviceMetal::Create());
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        m_Queue = static_cast<mtl::CommandQueue*>(GetMainDisplayCommandQueue());
        ASSERT_NE(m_Queue, nullptr);
        m_Queue->SetHoldCompletions(true);
        // The back buffer: a colour and a depth-stencil surface of 8 x 4.
        m_Color = Surface(m_Device->CreateRenderColorSurface(TextureID(), 8, 4, 1, 1, 2, 0, 0));
        m_Depth = Surface(m_Device->CreateRenderDepthSurface(TextureID(), 8, 4, 1, 2, 2, 0));
        m_Color->backBuffer = m_Depth->backBuffer = true;
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The hold is lifted before the release, and both come before DeleteDevice, so waiting
            // completions run while the device still exists.
            m_Queue->SetHoldCompletions(false);
            m_Queue->ReleaseCompletions();
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device->DeleteDevice();
            for (RenderSurfaceMetal* s : {m_Color, m_Depth})
                if (s != nullptr)
                {
                    // The device is gone: free the records directly.
                    QuarnDelete(s, kMemGfxDevice);
                }
        }
        // The display goes down while the host still runs, and the log capture ends before the
        // host's shutdown.
        DestroyMainDisplay();
        ResetRenderingAPISelectionForTests();
        m_Log.reset();
        if (m_HostRunning)
            ios::Host::Shutdown();
    }

    static RenderSurfaceMetal* Surface(RenderSurfaceHandle h) { return static_cast<RenderSurfaceMetal*>(h.object); }

    // The calls of the current command buffer's log, by name.
    std::vector<std::string> Calls() const
    {
        // Without a current command buffer the result is empty, whereas Pass needs one.
        std::vector<std::string> calls;
        if (mtl::CommandBuffer* b = m_Device->GetCurrentCommandBuffer())
            for (const mtl::Command& c : b->log())
                calls.push_back(c.call);
        return calls;
    }
    // The pass descriptor of the n-th encoder of the current command buffer.
    mtl::RenderPassDescriptor* Pass(int n) const
    {
        // Counts from zero: Pass(1) passes over the first encoder as seen goes from 0 to 1, then
        // returns the second one's descriptor. The name is tested first, so other calls do not
        // advance seen. Too few encoders give null.
        int seen = 0;
        for (const mtl::Command& c : m_Device->GetCurrentCommandBuffer()->log())
            if (c.call == "renderCommandEncoder" && seen++ == n)
                return static_cast<mtl::RenderPassDescriptor*>(c.objects[0].get());
        return nullptr;
    }
    bool ConsoleContains(const std::string& text) const
    {
        for (const std::string& line : m_Log->console)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempFolder m_Folder;
    bool m_HostRunning = false;
    std::unique_ptr<LogCapture> m_Log;
    GfxDeviceMetal* m_Device = nullptr;
    mtl::CommandQueue* m_Queue = nullptr;
    RenderSurfaceMetal* m_Color = nullptr;
    RenderSurfaceMetal* m_Depth = nullptr;
};

