// The GI environment capture of a skybox on the recording device when it
// cannot capture (a lost device, no temporary render texture, render
// textures disabled), and what the runtime manager then tells the kit.
#include "TargetDevice.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "platform/enlighten/EnlightenTesting.h"
#include "platform/enlighten/GeoCore.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/gi/GIEnvironment.h"
#include "render/lighting/gi/GISceneManager.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/shaders/Material.h"
#include "scene/ManagerContext.h"
#include "tests/scene/SceneTestSupport.h"
#include <algorithm>
#include <memory>

namespace
{
// Runs skybox captures on a recording device that can be made invalid on demand, first by calling
// the capture function directly and then through whole frames of the runtime manager. The fixture
// puts render settings with a skybox material into the manager table; the frame tests start the
// scene manager and the runtime on top of that. Each frame flushes the worker's queue and hands
// back the names of the commands that ran, which is how the tests tell a removed environment from
// an updated one.
class CaptureValidityDevice : public TargetDevice
{
public:
    bool valid = true;
    bool IsValidState() override { return valid; }
};

class GIEnvironmentCaptureTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        CreateRenderBufferManager();
        m_Settings = Produce<RenderSettings>();
        m_Settings->ResetToDefaults();
        m_Settings->m_AmbientMode = kAmbientSkybox;
        m_Settings->SetSkyboxMaterial(Produce<Quarn::Material>());
        // The table is global, so TearDown has to empty this slot again before the base class
        // tears the scene down.
        SetManagerInTable(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // The runtime goes first, while the scene manager and the allocator it was started with
        // are still in place. This is the reverse of StartRuntime.
        m_Runtime.reset();
        if (HasGISceneManager())
            DestroyGISceneManager();
        Geo::SetMemoryAllocator(nullptr);
        // The switch is static and some tests end with it off, so without this line later tests
        // would run with render textures disabled.
        RenderTexture::SetEnabled(true);
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManagerPtr()->Cleanup();
            DestroyRenderBufferManager();
        }
        SceneTest::TearDown();
    }
    // Called by the tests that need frames, not by SetUp. The allocator is set before the managers
    // are created, so that it is there for whatever they allocate.
    void StartRuntime()
    {
        Geo::SetMemoryAllocator(&m_Allocator);
        CreateGISceneManager();
        m_Runtime = std::make_unique<EnlightenRuntimeManager>(2);
    }
    // One GI frame; the commands the kit ran (solve passes left out).
    std::vector<std::string> Frame()
    {
        GISceneManager::Update();
        Enlighten::CpuWorker& worker = *m_Runtime->GetUpdateManager()->GetWorker();
        // Queued commands have to run before the log is read. Clearing the log afterwards makes
        // each call return its own frame's commands only.
        m_Runtime->GetUpdateManager()->FlushCommands();
        std::vector<std::string> log = Enlighten::Testing::GetCommandLog(worker);
        Enlighten::Testing::ClearCommandLog(worker);
        // With these two names left out, a frame that changed nothing gives an empty log, which
        // the tests check directly.
        log.erase(std::remove_if(log.begin(), log.end(),
                                 [](const std::string& name) { return name == "UpdateCommand" || name == "FlushCommand"; }),
                  log.end());
        return log;
    }
    bool HasEnvironment()
    {
        return Enlighten::Testing::HasEnvironment(*m_Runtime->GetUpdateManager()->GetWorker(),
                                                  ToGeoGuid(m_Runtime->GetEnvironmentGuid()));
    }
    static std::string Join(const std::vector<std::string>& log)
    {
        std::string text;
        for (const std::string& name : log)
            text += name + " ";
        return text;
    }
    static int Count(const std::vector<std::string>& log, const char* name)
    {
        return int(std::count(log.begin(), log.end(), std::string(name)));
    }

    // Declared before m_Device because members are initialised in declaration order and m_Device
    // takes this pointer. Tests keep using it to flip the validity flag.
    CaptureValidityDevice* m_CaptureDevice = new CaptureValidityDevice();
    ScopedTargetDevice m_Device{m_CaptureDevice};
    RenderSettings* m_Settings = nullptr;
    Geo::AnsiAllocator m_Allocator;
    std::unique_ptr<EnlightenRuntimeManager> m_Runtime;
};

TEST_F(GIEnvironmentCaptureTest, WhatMakesASkyboxCaptureFail)
{
    // Six faces of 8 x 8 texels with four floats each, 1536 floats in all.
    std::vector<float> buffer(6 * 8 * 8 * 4, 0.0f);
    EXPECT_EQ(CaptureEnvironmentWithResult(8, buffer.data()), kGICaptureDone);
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());

    m_CaptureDevice->valid = false;
    EXPECT_EQ(CaptureEnvironmentWithResult(8, buffer.data()), kGICaptureFailed) << "device lost";
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame()) << "the frame begun is ended";
    m_CaptureDevice->valid = true;

    GetRenderBufferManagerPtr()->Cleanup();
    DestroyRenderBufferManager();
    EXPECT_EQ(CaptureEnvironmentWithResult(8, buffer.data()), kGICaptureFailed) << "no temporary render texture";
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());
    // Put back so that the last case fails because of the disabled render textures alone.
    CreateRenderBufferManager();

    RenderTexture::SetEnabled(false);
    EXPECT_EQ(CaptureEnvironmentWithResult(8, buffer.data()), kGICaptureUnavailable);
    EXPECT_FALSE(CaptureEnvironment(8, buffer.data()));
}

// A capture that fails for a while removes the environment once and is
// tried again each frame until it succeeds.
TEST_F(GIEnvironmentCaptureTest, AFailedCaptureRemovesTheEnvironmentOnceAndIsRetried)
{
    StartRuntime();
    m_CaptureDevice->valid = false;
    std::vector<std::string> log = Frame();
    EXPECT_EQ(Count(log, "RemoveEnvironmentCommand"), 1);
    EXPECT_EQ(Count(log, "InvalidateAllCommand"), 1);
    EXPECT_FALSE(HasEnvironment());
    log = Frame();
    EXPECT_EQ(Count(log, "RemoveEnvironmentCommand") + Count(log, "InvalidateAllCommand"), 0)
        << "nothing is sent again while the capture keeps failing";

    m_CaptureDevice->valid = true;
    // No setting has changed since the failed frames, so this update comes from the retry alone.
    log = Frame();
    EXPECT_EQ(Count(log, "UpdateEnvironmentCommand"), 1);
    EXPECT_TRUE(HasEnvironment());
    log = Frame();
    EXPECT_TRUE(log.empty()) << Join(log);
}

// With render textures disabled the capture cannot work: the environment is
// removed and the hash kept, so nothing is tried again until it changes.
TEST_F(GIEnvironmentCaptureTest, WithoutRenderTexturesTheEnvironmentStaysRemovedUntilTheHashChanges)
{
    StartRuntime();
    RenderTexture::SetEnabled(false);
    std::vector<std::string> log = Frame();
    EXPECT_EQ(Count(log, "RemoveEnvironmentCommand"), 1);
    log = Frame();
    EXPECT_TRUE(log.empty()) << Join(log);
    // Turning the switch back on does not change the hash, so this frame still sends nothing.
    RenderTexture::SetEnabled(true);
    log = Frame();
    EXPECT_TRUE(log.empty()) << Join(log);
    // The ambient intensity is part of the hash, so changing it is enough to start a new capture.
    m_Settings->m_AmbientIntensity = 0.5f;
    log = Frame();
    EXPECT_EQ(Count(log, "UpdateEnvironmentCommand"), 1);
}
} // namespace
