// Image-effect chains on the recording device: which textures each effect
// reads and writes, what goes back to the temporary pool, HDR to LDR
// conversion, the opaque stage's depth, run order and the unsupported case.
#include "TargetDevice.h"
#include "CameraTestSupport.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/Camera.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/LogCapture.h"
#include <memory>

namespace
{
// What one effect saw: its name, source, destination and the depth surface
// its destination would be drawn with.
struct Step
{
    char effect;
    RenderTexture* source;
    RenderTexture* destination;
    RenderSurfaceHandle depth;
    size_t reportsBefore; // messages reported before the effect ran
};
std::vector<Step> g_Steps;
LogCapture* g_Log = nullptr;

template<char Name>
void Effect(Quarn::Component*, RenderTexture* source, RenderTexture* destination)
{
    RenderSurfaceHandle color, depth;
    ImageFilters::GetTargetSurfaces(destination, color, depth);
    g_Steps.push_back(Step{Name, source, destination, depth, g_Log != nullptr ? g_Log->reports.size() : 0});
}

class ImageFiltersTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Each test is a scene of its own: reports made once per scene (the
        // unknown commands of the camera's buffers) are made again.
        ClearLogOutputOnceSet();
        StartCameraClasses();
        CreateRenderBufferManager();
        m_GameObject = &CreateGameObjectWithComponents("fx", "Transform", "Camera", "MeshFilter", "FlareLayer", nullptr);
        m_Camera = static_cast<Camera*>(&m_GameObject->GetComponentAtIndex(1));
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Destination = DescribeRenderTexture(Produce<RenderTexture>(), 640, 480);
        m_Log = std::make_unique<LogCapture>();
        g_Log = m_Log.get();
        g_Steps.clear();
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        DestroyRenderBufferManager();
        DestroyObjectWithChecks(m_GameObject, true);
        DestroyRenderManager();
        ClearLogOutputOnceSet();
        SceneTest::TearDown();
        g_Log = nullptr;
        m_Log.reset();
    }

    ImageFilters& Filters() { return m_Camera->GetRenderLoop().GetImageFilters(); }
    void Add(ImageFilterCallback callback, bool toLDR = false, bool opaque = false, int position = 2)
    {
        Filters().AddImageFilter(ImageFilter{&m_GameObject->GetComponentAtIndex(position), callback, toLDR, opaque});
    }
    static RenderBufferManager& Pool() { return GetRenderBufferManager(); }

    ScopedTargetDevice m_Device;
    Quarn::GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Destination = nullptr;
    std::unique_ptr<LogCapture> m_Log;
};

// A, B, C: the first target, two ping-pong temporaries, the destination;
// afterwards every temporary (the two targets included) is back in the pool.
TEST_F(ImageFiltersTest, FinalChainPingPongsThroughTwoTemporaries)
{
    Add(&Effect<'A'>);
    Add(&Effect<'B'>);
    Add(&Effect<'C'>);
    Filters().Prepare(false, false, 1);
    RenderTexture* first = Filters().GetFirstTarget();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Filters().GetSecondTarget(), nullptr);
    EXPECT_STREQ(first->GetName(), "ImageEffects Temp");
    EXPECT_EQ(first->GetDataWidth(), 640); // the camera's: the device's back buffer
    EXPECT_EQ(first->GetDepthFormat(), RenderTexture::kDepth24);
    EXPECT_EQ(Filters().GetSecondTarget()->GetDepthFormat(), RenderTexture::kDepthNone);

    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
    ASSERT_EQ(g_Steps.size(), 3u);
    EXPECT_EQ(g_Steps[0].source, first);
    RenderTexture* x = g_Steps[0].destination;
    RenderTexture* y = g_Steps[1].destination;
    EXPECT_NE(x, first);
    EXPECT_NE(y, x);
    EXPECT_NE(y, first);
    EXPECT_EQ(g_Steps[1].source, x);
    EXPECT_EQ(g_Steps[2].source, y);
    EXPECT_EQ(g_Steps[2].destination, m_Destination);
    EXPECT_EQ(Pool().GetTakenCount(), 0);
    EXPECT_EQ(Pool().GetFreeCount(), 4);
    EXPECT_EQ(Filters().GetFirstTarget(), nullptr);
    EXPECT_EQ(Filters().GetFinalTarget(), m_Destination);

    // The next frame reuses them all: a steady frame makes no texture.
    g_Steps.clear();
    Filters().Prepare(false, false, 1);
    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
    EXPECT_EQ(Pool().GetFreeCount(), 4);
    EXPECT_TRUE(m_Log->reports.empty());
}

// One effect reads the first target and writes the destination itself.
TEST_F(ImageFiltersTest, SingleEffectWritesTheDestination)
{
    Add(&Effect<'A'>);
    Filters().Prepare(false, false, 1);
    RenderTexture* first = Filters().GetFirstTarget();
    // A frame whose final stage did not run gives its targets back when the
    // next frame prepares.
    Filters().Prepare(false, false, 1);
    EXPECT_EQ(Pool().GetTakenCount(), 2);
    first = Filters().GetFirstTarget();
    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
    ASSERT_EQ(g_Steps.size(), 1u);
    EXPECT_EQ(g_Steps[0].source, first);
    EXPECT_EQ(g_Steps[0].destination, m_Destination);
    EXPECT_EQ(Pool().GetTakenCount(), 0);
}

// An HDR chain whose second effect converts to LDR: HDR temporary first,
// LDR ones from the conversion on; the HDR one goes back at once.
TEST_F(ImageFiltersTest, ConversionToLDRSwitchesTheTemporaries)
{
    Add(&Effect<'A'>);
    Add(&Effect<'B'>, true);
    Add(&Effect<'C'>);
    Add(&Effect<'D'>);
    Filters().Prepare(false, true, 1);
    const int hdr = m_Device->GetDefaultHDRRTFormat();
    const int ldr = m_Device->GetDefaultRTFormat();
    ASSERT_NE(hdr, ldr);
    EXPECT_EQ(Filters().GetFirstTarget()->GetColorFormat(), hdr);
    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, true);
    ASSERT_EQ(g_Steps.size(), 4u);
    EXPECT_EQ(g_Steps[0].destination->GetColorFormat(), hdr);
    EXPECT_EQ(g_Steps[1].destination->GetColorFormat(), ldr);
    EXPECT_EQ(g_Steps[2].destination->GetColorFormat(), ldr);
    EXPECT_NE(g_Steps[2].destination, g_Steps[1].destination);
    EXPECT_EQ(g_Steps[3].destination, m_Destination);
    EXPECT_EQ(Pool().GetTakenCount(), 0);
    EXPECT_TRUE(m_Log->reports.empty());
}

// With final effects present, an opaque-stage effect writes the second
// target, drawn with the first target's depth buffer; the final stage then
// reads the second target. Effects run in the order of their components.
TEST_F(ImageFiltersTest, OpaqueStageWritesSecondTargetWithSceneDepth)
{
    Add(&Effect<'O'>, false, true);
    Add(&Effect<'B'>, false, false, 3);
    Add(&Effect<'A'>, false, false, 2);
    Filters().Prepare(true, false, 1);
    RenderTexture* first = Filters().GetFirstTarget();
    RenderTexture* second = Filters().GetSecondTarget();
    Filters().DoRender(m_Destination, ImageFilters::kStageOpaque, true, false, false);
    ASSERT_EQ(g_Steps.size(), 1u);
    EXPECT_EQ(g_Steps[0].source, first);
    EXPECT_EQ(g_Steps[0].destination, second);
    EXPECT_EQ(g_Steps[0].depth, first->GetDepthSurfaceHandle());
    EXPECT_EQ(m_Camera->GetCurrentTargetTexture(), second);

    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, true, false, false);
    ASSERT_EQ(g_Steps.size(), 3u);
    EXPECT_EQ(g_Steps[1].effect, 'A');
    EXPECT_EQ(g_Steps[1].source, second);
    EXPECT_EQ(g_Steps[2].effect, 'B');
    EXPECT_EQ(g_Steps[2].destination, m_Destination);
    EXPECT_EQ(Pool().GetTakenCount(), 0);
}

// Without render textures of any size the chains do nothing and say so once
// for the whole run, whatever frames and cameras follow. The run is a fresh
// one of this program, so no earlier test or repeat has said it already.
TEST_F(ImageFiltersTest, UnsupportedHardwareIsReportedOnce)
{
    QUARN_EXPECT_IN_A_FRESH_PROCESS({
        GetGraphicsCaps().npotRenderTextures = 0;
        Add(&Effect<'A'>);
        ImageFilters other;
        other.AddImageFilter(ImageFilter{nullptr, &Effect<'A'>, false, false});
        for (int frame = 0; frame < 3; ++frame)
        {
            Filters().Prepare(false, false, 1);
            other.Prepare(true, false, 1);
            Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
        }
        EXPECT_TRUE(g_Steps.empty());
        EXPECT_EQ(Filters().GetFirstTarget(), nullptr);
        EXPECT_EQ(TakeMessages(*m_Log),
                  std::vector<std::string>{
                      "can't use image filters (npot-RT are not supported or RT are disabled completely)"});
    });
}

// The camera's command buffers run around each stage: events 12 and 13
// around the opaque stage, 18 and 19 around the final stage, the first
// before the stage's first effect and the second after its last. Each
// buffer here holds one command of an unknown kind, which reports the
// buffer's name when it runs.
TEST_F(ImageFiltersTest, CommandBuffersRunAroundEachStage)
{
    CameraCommandBufferLists& lists = m_Camera->GetCommandBuffers();
    for (int event : {12, 13, 18, 19})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->SetName(("event " + std::to_string(event)).c_str());
        const uint8_t unknown[4] = {99, 0, 0, 0};
        buffer->GetCommands().assign(unknown, unknown + 4);
        lists.GetList(event).push_back(buffer);
    }
    auto ranEvents = [&] {
        std::vector<std::string> events;
        for (const std::string& message : TakeMessages(*m_Log))
            events.push_back(message.substr(message.rfind(" in ") + 4));
        return events;
    };
    Add(&Effect<'O'>, false, true);
    Add(&Effect<'F'>);
    Filters().Prepare(false, false, 1);
    Filters().DoRender(m_Destination, ImageFilters::kStageOpaque, false, false, false);
    ASSERT_EQ(g_Steps.size(), 1u);
    EXPECT_EQ(g_Steps[0].reportsBefore, 1u);
    EXPECT_EQ(ranEvents(), (std::vector<std::string>{"event 12", "event 13"}));
    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
    ASSERT_EQ(g_Steps.size(), 2u);
    EXPECT_EQ(g_Steps[1].reportsBefore, 1u);
    EXPECT_EQ(ranEvents(), (std::vector<std::string>{"event 18", "event 19"}));

    // Without effects the buffers still run; without a current camera there
    // are none to run.
    Filters().RemoveImageFilter(&m_GameObject->GetComponentAtIndex(2), &Effect<'O'>);
    Filters().RemoveImageFilter(&m_GameObject->GetComponentAtIndex(2), &Effect<'F'>);
    lists.GetList(18).back()->SetName("event 18 again");
    lists.GetList(19).back()->SetName("event 19 again");
    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
    EXPECT_EQ(ranEvents(), (std::vector<std::string>{"event 18 again", "event 19 again"}));
    GetRenderManager().SetCurrentCamera(nullptr);
    lists.GetList(18).back()->SetName("event 18 without camera");
    Filters().DoRender(m_Destination, ImageFilters::kStageFinal, false, false, false);
    EXPECT_TRUE(ranEvents().empty());
    EXPECT_EQ(g_Steps.size(), 2u);
}
} // namespace
