// Halos: handles, the distance fade and culling of the strip, the halo limit
// and the draw for the current camera.
#include "RenderLoopSupport.h"
#include "render/lighting/HaloManager.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "tests/gfx/device/GfxTestHelpers.h"

namespace
{
using namespace renderlooptest;

class HaloTest : public RenderLoopTest
{
protected:
    HaloManager& MakeManager()
    {
        HaloManager* manager = Produce<HaloManager>();
        m_Assets.push_back(manager);
        return *manager;
    }
};

TEST_F(HaloTest, HandlesFollowTheLastHalo)
{
    HaloManager& manager = MakeManager();
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(3);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(2);
    EXPECT_EQ(manager.AddHalo(), 4);
    ASSERT_EQ(manager.GetHalos().size(), 3u);
    EXPECT_EQ(manager.GetHalos()[0].handle, 1);
    EXPECT_EQ(manager.GetHalos()[1].handle, 3);
    EXPECT_EQ(manager.GetHalos()[2].handle, 4);
    // Unknown handles change nothing; an update reaches its halo only.
    manager.DeleteHalo(7);
    manager.UpdateHalo(7, ColorRGBA32(1, 2, 3, 4), 2, Vector3f(1, 1, 1), 5);
    manager.UpdateHalo(3, ColorRGBA32(1, 2, 3, 4), 2, Vector3f(1, 1, 1), 5);
    EXPECT_EQ(manager.GetHalos().size(), 3u);
    EXPECT_EQ(manager.GetHalos()[1].color.GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
    EXPECT_EQ(manager.GetHalos()[1].size, 5.0f);
    EXPECT_EQ(manager.GetHalos()[0].color.GetUInt32(), ColorRGBA32(0, 0, 0, 255).GetUInt32());
    EXPECT_EQ(manager.GetHalos()[0].layerMask, 1);
}

TEST(HaloStripTest, DepthFadesAndCullsEachHalo)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        float z;
        int layerMask;
        bool drawn;
        uint8_t channel;   // of a stored 200
    };
    const Case cases[] = {
        {-1.5f, 1, true, uint8_t((200 * 129) >> 8)},   // f = 128, n = 128
        {-0.5f, 1, false, 0},                          // nearer than its size
        {-1.0f, 1, true, 0},                           // exactly at its size: n = 0
        {3.0f, 1, false, 0},                           // behind the camera
        {-2.0f, 1, true, 200},                         // twice the size: full colour
        {-9.0f, 1, true, 200},
        {-9.0f, 4, false, 0},                          // layer outside the culling mask
    };
    for (const Case& c : cases)
    {
        Halo halo;
        halo.position = Vector3f(0.25f, -0.5f, c.z);
        halo.color = ColorRGBA32(200, 200, 200, 200);
        halo.layerMask = c.layerMask;
        HaloVertex strip[HaloManager::kVerticesPerHalo];
        const int drawn = BuildHaloVertices(&halo, 1, identity, 0x3u, false, strip);
        ASSERT_EQ(drawn, c.drawn ? 1 : 0) << c.z << " " << c.layerMask;
        if (!c.drawn)
            continue;
        for (const HaloVertex& v : strip)
            EXPECT_EQ(v.color.GetUInt32(), ColorRGBA32(c.channel, c.channel, c.channel, c.channel).GetUInt32()) << c.z;
        // Centre raised by a third of the size, rim on the square.
        EXPECT_EQ(strip[0].position, Vector3f(0.25f, -0.5f, c.z + 0.333f));
        EXPECT_EQ(strip[2].position, Vector3f(-0.75f, -0.5f, c.z));
        EXPECT_EQ(strip[4].position, Vector3f(-0.75f, -1.5f, c.z));
        EXPECT_EQ(strip[12].position, Vector3f(1.25f, 0.5f, c.z));
        EXPECT_EQ(strip[18].position, strip[2].position);
        EXPECT_EQ(strip[19].position, strip[0].position);
        EXPECT_EQ(strip[20].position, strip[0].position);
        EXPECT_EQ(strip[12].uv, Vector2f(1, 1));
    }

    // A camera moved back by 10 sees a halo at the origin at depth -10.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10));
    Halo halo;
    HaloVertex strip[HaloManager::kVerticesPerHalo];
    ASSERT_EQ(BuildHaloVertices(&halo, 1, view, 1u, false, strip), 1);
    EXPECT_EQ(strip[2].position, Vector3f(-1, 0, -10));

    // Linear colour space converts red, green and blue, not alpha.
    halo.color = ColorRGBA32(128, 255, 0, 128);
    ASSERT_EQ(BuildHaloVertices(&halo, 1, view, 1u, true, strip), 1);
    EXPECT_EQ(strip[0].color.GetUInt32(), ColorRGBA32(55, 255, 0, 128).GetUInt32());
}

TEST(HaloStripTest, OnlyTheFirst3120HalosAreConsidered)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    std::vector<Halo> halos(4000);
    for (Halo& halo : halos)
        halo.position = Vector3f(0, 0, -5);
    // The last considered halo is culled, those after it would be drawn.
    halos[3119].layerMask = 0;
    std::vector<HaloVertex> strip(size_t(4000) * HaloManager::kVerticesPerHalo);
    EXPECT_EQ(BuildHaloVertices(halos.data(), int(halos.size()), identity, 1u, false, strip.data()), 3119);
}

TEST_F(HaloTest, RenderDrawsOneStripForTheCurrentCameraAndNoneWithAReplacementShader)
{
    Camera& camera = MakeCamera();
    camera.SetCullingMask(1u);
    GetRenderManager().SetCurrentCamera(&camera);
    HaloManager& manager = MakeManager();
    for (int i = 0; i < 3; ++i)
        manager.AddHalo();
    // Only the second is in the camera's layers; all three lie in front.
    const int layers[3] = {2, 1, 4};
    for (int i = 0; i < 3; ++i)
        manager.UpdateHalo(i + 1, ColorRGBA32(255, 255, 255, 255), layers[i], Vector3f(0, 0, 10), 1);
    CullResults results;
    GlobalShaderProperties& properties = GetGlobalShaderProperties();

    // Without the halo shader nothing is drawn.
    manager.Render(results, properties);
    EXPECT_EQ(m_LoopDevice->lastDynamicVBO, nullptr);

    Shader* shader = MakeUnlitShader("Hidden/Internal-Halo");
    ScriptMapper* mapper = Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerInTable(kScriptMapperSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(shader), "Hidden/Internal-Halo");
    mapper->GetShaders().RebuildNameIndex();

    Shader* replacement = MakeUnlitShader("T/Replacement");
    results.replacementShader = replacement;
    manager.Render(results, properties);
    EXPECT_EQ(m_LoopDevice->lastDynamicVBO, nullptr);

    results.replacementShader = nullptr;
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1, 2, 3));
    m_LoopDevice->SetViewMatrix(before);
    manager.Render(results, properties);
    ASSERT_NE(m_LoopDevice->lastDynamicVBO, nullptr);
    EXPECT_EQ(m_LoopDevice->lastDynamicVBO->calls,
              (std::vector<std::string>{"GetChunk 24 63 0 1", "ReleaseChunk 21 0", "DrawChunk"}));
    // The view matrix is restored.
    EXPECT_EQ(m_LoopDevice->GetViewMatrix().Get(0, 3), 1.0f);
    EXPECT_EQ(m_LoopDevice->GetViewMatrix().Get(2, 3), 3.0f);

    if (Quarn::Material* material = GetHaloMaterial())
    {
        Forget(material);
        DestroySingleObject(material);
    }
    ForgetHaloMaterial();
    SetManagerInTable(kScriptMapperSlot, nullptr);
}
} // namespace
