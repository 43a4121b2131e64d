// Per-object light lists on the deferred paths: only renderers that the
// deferred lighting does not light (a material drawn after the opaque
// queues, or a shader without a pass for the path) get a forward list.
#include "ShaderBuildSupport.h"
#include "core/threads/JobScheduler.h"
#include "render/camera/CullResults.h"
#include "render/lighting/Light.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"

using namespace shadertest;
using Quarn::Material;

namespace
{
// Stub renderer with one material, used for its queue and shader passes. It doesn't own the
// material, and its Render and UpdateTransformInfo do nothing.
class MaterialRenderer : public BaseRenderer
{
public:
    explicit MaterialRenderer(Material* material) : BaseRenderer(kRendererMesh), m_Material(material)
    {
        // Set here because UpdateTransformInfo is empty and would leave the matrix unset.
        m_WorldMatrix.SetIdentity();
    }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(m_Material); }
    void UpdateTransformInfo() override {}

private:
    Material* m_Material;
};

// Owns the materials it makes. TearDown undoes SetUp in reverse: the scheduler goes first, then
// the materials, then the class data, and the base fixture last.
class DeferredLightListTest : public ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        LoadDefaultShader();
        CreateJobScheduler(0);
    }
    void TearDown() override
    {
        DestroyJobScheduler();
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        Material::CleanupClass();
        ShaderBuildTest::TearDown();
    }
    // The material refers to the shader by instance ID. With the default queue of -1 it counts as
    // opaque in the test below; 3000 puts it after the opaque queues.
    Material* MakeMaterial(Shader* shader, int queue = -1)
    {
        Material* material = Material::CreateObject(4, kMemShader);
        material->SetShaderPPtr(PPtr<Shader>(shader->GetInstanceID()));
        material->SetCustomRenderQueue(queue);
        m_Materials.push_back(material);
        return material;
    }
    std::vector<Material*> m_Materials;
};

TEST_F(DeferredLightListTest, DeferredShadingListsOnlyWhatItDoesNotLight)
{
    GetGraphicsCaps().hasDeferredShading = true;
    GetGraphicsCaps().maxMRTs = 4;
    Shader* deferred = MakeShader("Shader \"WithDeferred\" { SubShader { " +
                                  PassWith("Tags { \"LightMode\"=\"Deferred\" }") + " } }");
    ASSERT_TRUE(deferred->IsSupported()) << Messages();
    MaterialRenderer opaque(MakeMaterial(deferred));
    MaterialRenderer transparent(MakeMaterial(deferred, 3000));

    Light sun;
    sun.m_Type = kLightDirectional;
    CullResults results;
    // The push order fixes the indices used below: node 0 is opaque, node 1 transparent.
    for (BaseRenderer* renderer : {static_cast<BaseRenderer*>(&opaque), static_cast<BaseRenderer*>(&transparent)})
    {
        RenderNode node;
        node.renderer = renderer;
        results.nodes.push_back(node);
    }
    ActiveLight& active = results.activeLights.Add();
    active.light = &sun;
    active.type = kLightDirectional;
    // All 32 bits are set, so the mask can't exclude the renderers on layer 0.
    active.cullingMask = 0xFFFFFFFFu;
    active.importance = 1.0f;
    // Filled in by hand to match the one directional light added above.
    results.activeLights.numDirLights = 1;

    // Deferred shading (3): the opaque renderer has its pass.
    ScheduleObjectLightLists(results, 3);
    // The lists are built by jobs, so the fence must be waited on before the counts are read and
    // before the same results are scheduled again.
    SyncFence(results.objectLightsFence);
    EXPECT_EQ(results.GetLightCount(0), 0);
    EXPECT_EQ(results.GetLightCount(1), 1);
    // Light pre-pass (2): the shader has no base pass for it.
    ScheduleObjectLightLists(results, 2);
    SyncFence(results.objectLightsFence);
    // The same opaque renderer that had 0 lights under path 3 now gets 1, so the choice depends on
    // the path as well as the queue.
    EXPECT_EQ(results.GetLightCount(0), 1);
    // Forward lists everything.
    ScheduleObjectLightLists(results, 1);
    SyncFence(results.objectLightsFence);
    EXPECT_EQ(results.GetLightCount(0), 1);
    EXPECT_EQ(results.GetLightCount(1), 1);
}
} // namespace
