// Culling: the renderer culling jobs and their ranges, the basic and
// layer-distance tests, render nodes and the per-object light lists, and a
// camera's culling parameters and culling sequence.
#include "CameraTestSupport.h"
#include "TargetDevice.h"
#include "core/threads/JobScheduler.h"
#include "core/threads/Mutex.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/RendererScene.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/mesh/BaseRenderer.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "tests/scene/SceneTestSupport.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
// A renderer record without a component: a layer, a world matrix and
// bounds, lightmap index and materials left empty.
class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(int layer = 0) : BaseRenderer(kRendererMesh), m_Layer(layer)
    {
        m_WorldMatrix.SetIdentity();
        m_TransformDirty = m_BoundsDirty = false;
        m_TransformType = 0;
    }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Quarn::Material> GetMaterial(int) const override { return PPtr<Quarn::Material>(); }
    void UpdateTransformInfo() override {}
    void Place(const Vector3f& center, const Vector3f& extent)
    {
        m_WorldMatrix.SetTranslate(center);
        m_LocalAABB = AABB(Vector3f(0, 0, 0), extent);
        m_WorldAABB = AABB(center, extent);
    }
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }

private:
    int m_Layer;
};

// A list of renderers in slots with their bounds, as culling reads them.
struct TestList
{
    std::vector<TestRenderer> renderers;
    std::vector<RendererSceneSlot> slots;
    std::vector<AABB> bounds;

    explicit TestList(size_t count) : renderers(count), slots(count), bounds(count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            slots[i].renderer = &renderers[i];
            bounds[i] = AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
        }
    }
    RendererList List() const { return RendererList{bounds.data(), slots.data(), int(slots.size())}; }
};

// Parameters of a camera at the origin looking down -z (near 1, far 100).
void SetViewParameters(CullingParameters& parameters)
{
    parameters.worldToClip.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    ExtractProjectionPlanes(parameters.worldToClip, parameters.cullingPlanes);
    parameters.cullingPlaneCount = 6;
    parameters.PreparePlanes();
}

// Records the range sizes the custom cull callback sees.
struct RangeRecorder
{
    Mutex mutex;
    std::vector<int> counts;
    static int Callback(const AABB*, const RendererSceneSlot*, int*, int count, void* userData)
    {
        RangeRecorder& self = *static_cast<RangeRecorder*>(userData);
        Mutex::AutoLock lock(self.mutex);
        self.counts.push_back(count);
        return count;
    }
};

std::vector<int> Visible(const CullResults& results, int list)
{
    const CullingOutputList& output = results.cullingOutput.lists[list];
    return std::vector<int>(output.indices, output.indices + output.count);
}

// Culls one list with the parameters through the jobs and the node job.
void CullList(CullResults& results, const TestList& list)
{
    results.parameters.renderers[kRendererListDynamic] = list.List();
    results.AllocateOutput();
    ScheduleRendererCullingJobs(results);
    BuildRenderNodes(results);
    SyncFence(results.cullingFences);
    SyncFence(results.nodesFence);
}

class CullingJobTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateJobScheduler(GetParam()); }
    void TearDown() override { DestroyJobScheduler(); }
};

// Ranges of at least 256 renderers, at most 2 x workers + 2 jobs: 300
// renderers are 2 jobs of 150 with 4 workers and 1 job without workers;
// every renderer in view survives, in slot order, whatever the split.
TEST_P(CullingJobTest, RangesFollowTheWorkerCount)
{
    TestList list(300);
    CullResults results;
    SetViewParameters(results.parameters);
    RangeRecorder recorder;
    results.parameters.customCull = &RangeRecorder::Callback;
    results.parameters.customCullUserData = &recorder;
    // Every third renderer lies behind the camera.
    for (size_t i = 0; i < list.bounds.size(); i += 3)
        list.bounds[i].m_Center.z = 10.0f;
    CullList(results, list);

    std::sort(recorder.counts.begin(), recorder.counts.end());
    EXPECT_EQ(recorder.counts, GetParam() == 4 ? (std::vector<int>{100, 100}) : (std::vector<int>{200}));
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0)
            expected.push_back(i);
    EXPECT_EQ(Visible(results, kRendererListDynamic), expected);
    ASSERT_EQ(results.nodes.size(), expected.size());
    EXPECT_EQ(results.nodes[0].renderer, &list.renderers[1]);
    EXPECT_EQ(results.nodes.back().renderer, &list.renderers[299]);
}
INSTANTIATE_TEST_SUITE_P(Workers, CullingJobTest, ::testing::Values(0, 4));

// The basic test: a renderer whose layer is not in the mask never reaches
// the later tests (the custom callback), a removed one is skipped, an empty
// slot is skipped; LOD members need their LOD in the group's selection.
TEST(CullingTests, BasicTestSkipsMaskedRemovedAndOtherLODs)
{
    CreateJobScheduler(0);
    TestList list(5);
    list.slots[1].layer = 3;
    list.slots[2].removalPending = 1;
    list.slots[3].renderer = nullptr;
    list.slots[4].lodMask = 2;
    list.slots[4].lodGroupIndex = 1;
    CullResults results;
    SetViewParameters(results.parameters);
    results.parameters.cullingMask = ~(1u << 3);
    const uint8_t masks[2] = {0, 1};
    const float fades[2] = {0, 0};
    results.lodMasks.push_back(LODMasks{masks, fades, 2});
    results.parameters.lodData = results.lodMasks.data();
    results.parameters.lodDataCount = 1;
    std::vector<int> seen;
    struct Seen
    {
        static int Callback(const AABB*, const RendererSceneSlot*, int* indices, int count, void* userData)
        {
            auto& out = *static_cast<std::vector<int>*>(userData);
            out.insert(out.end(), indices, indices + count);
            return count;
        }
    };
    results.parameters.customCull = &Seen::Callback;
    results.parameters.customCullUserData = &seen;
    CullList(results, list);
    EXPECT_EQ(seen, std::vector<int>{0});

    // The group now shows LOD 1, which the renderer belongs to.
    const uint8_t masksNow[2] = {0, 2};
    results.lodMasks[0].masks = masksNow;
    seen.clear();
    CullList(results, list);
    EXPECT_EQ(seen, (std::vector<int>{0, 4}));
    DestroyJobScheduler();
}

// Layer distances: spherical mode culls beyond the distance from the camera
// and never with distance 0; along the view the bounds must reach in front
// of the far plane moved to the distance.
TEST(CullingTests, LayerCullDistanceByMode)
{
    CullingParameters parameters;
    SetViewParameters(parameters);
    RendererSceneSlot slot;
    slot.layer = 2;
    const AABB near(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    const AABB far(Vector3f(0, 0, -50), Vector3f(1, 1, 1));
    parameters.layerCull = kLayerCullSpherical;
    parameters.layerCullDistances[2] = 20.0f;
    EXPECT_TRUE(PassesLayerCullDistance(slot, near, parameters));
    EXPECT_FALSE(PassesLayerCullDistance(slot, far, parameters));
    parameters.layerCullDistances[2] = 0.0f;
    EXPECT_TRUE(PassesLayerCullDistance(slot, far, parameters));
    // Along the view: the far plane's normal points back to the camera (0,
    // 0, 1); the distance is where the plane cuts.
    parameters.layerCull = kLayerCullPlanar;
    parameters.layerCullDistances[2] = 20.0f;
    EXPECT_TRUE(PassesLayerCullDistance(slot, near, parameters));
    EXPECT_FALSE(PassesLayerCullDistance(slot, far, parameters));
    parameters.layerCull = kLayerCullNone;
    EXPECT_TRUE(PassesLayerCullDistance(slot, far, parameters));
}

// ---------------------------------------------------------------------------
// Shadow-caster tests

// Caster data of a camera at the origin looking down -z, every layer.
ShadowCasterCullData CasterData(const float* distances)
{
    ShadowCasterCullData data;
    data.layerCullDistances = distances;
    data.viewPlane = Plane(Vector3f(0, 0, 1), 0.0f);
    return data;
}

TEST(ShadowCasterTests, CandidatesByShadowsLightmapsLayersAndDistance)
{
    float distances[32] = {};
    distances[2] = 20.0f;
    struct Case
    {
        const char* what;
        int castShadows;
        uint16_t lightmap;
        bool skipLightmapped;
        int layer;
        bool spherical;
        float z;
        bool candidate;
    };
    const Case cases[] = {
        {"casting, near", 1, 0xFFFF, false, 0, false, -10, true},
        {"not casting", 0, 0xFFFF, false, 0, false, -10, false},
        {"lightmapped, skipped", 1, 3, true, 0, false, -10, false},
        {"lightmapped, kept", 1, 3, false, 0, false, -10, true},
        {"index 0xFFFE is lightmapped too", 1, 0xFFFE, true, 0, false, -10, false},
        {"layer outside the mask", 1, 0xFFFF, false, 5, false, -10, false},
        {"distance 0 never culls", 1, 0xFFFF, false, 0, false, -500, true},
        {"spherical, within", 1, 0xFFFF, false, 2, true, -15, true},
        {"spherical, beyond", 1, 0xFFFF, false, 2, true, -50, false},
        {"along the view, within", 1, 0xFFFF, false, 2, false, -15, true},
        {"along the view, beyond", 1, 0xFFFF, false, 2, false, -50, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestRenderer renderer(c.layer);
        renderer.SetCastShadows(c.castShadows);
        renderer.SetLightmapIndex(c.lightmap);
        RendererSceneSlot slot;
        slot.renderer = &renderer;
        slot.layer = c.layer;
        ShadowCasterCullData data = CasterData(distances);
        data.cullingMask = ~(1u << 5);
        data.skipLightmapped = c.skipLightmapped;
        data.layerCullSpherical = c.spherical;
        EXPECT_EQ(IsShadowCasterCandidate(data, slot, AABB(Vector3f(0, 0, c.z), Vector3f(1, 1, 1))), c.candidate);
    }
}

// Each filter keeps, in order, the candidates its shape reaches; the plane
// test and the visibility filter work on index lists in place.
TEST(ShadowCasterTests, FiltersCompactTheirListsInOrder)
{
    const float distances[32] = {};
    TestList list(5);
    const float xs[5] = {0, 30, 2, -40, 4};
    for (int i = 0; i < 5; ++i)
    {
        list.renderers[i].Place(Vector3f(xs[i], 0, -10), Vector3f(1, 1, 1));
        list.renderers[i].SetCastShadows(1);
        list.renderers[i].SetLightmapIndex(0xFFFF);
        list.bounds[i] = list.renderers[i].GetWorldAABB();
    }
    list.renderers[2].SetCastShadows(0);
    ShadowCasterCullData data = CasterData(distances);

    std::vector<int> indices = {0, 1, 2, 3, 4};
    EXPECT_EQ(FilterShadowCasters(indices.data(), 5, list.slots.data(), list.bounds.data(), data), 4);
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 4), (std::vector<int>{0, 1, 3, 4}));

    // A point light at (0, 0, -10) reaching 6 units: renderers 0 and 4.
    data.sphereCenter = Vector3f(0, 0, -10);
    data.sphereRadius = 6.0f;
    indices = {0, 1, 2, 3, 4};
    EXPECT_EQ(FilterShadowCastersBySphere(indices.data(), 5, list.slots.data(), list.bounds.data(), data), 2);
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 2), (std::vector<int>{0, 4}));

    // A spot light at the origin looking down -z with a narrow cone: only
    // the renderer on its axis, tested in world and in its own space.
    Matrix4x4f projection;
    projection.SetPerspective(20.0f, 1.0f, 0.0001f, 50.0f);
    data.viewProjection = projection;
    ExtractProjectionPlanes(data.viewProjection, data.frustumPlanes);
    indices = {0, 1, 2, 3, 4};
    EXPECT_EQ(FilterShadowCastersByFrustum(indices.data(), 5, list.slots.data(), list.bounds.data(), data), 1);
    EXPECT_EQ(indices[0], 0);

    // The camera planes, then visibility and layer distance.
    CullingParameters parameters;
    SetViewParameters(parameters);
    indices.assign(5, -1);
    const int inView = CullShadowCasterBoundsRange(list.bounds.data(), 0, 5, parameters, indices.data());
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + inView), (std::vector<int>{0, 2, 4}));
    list.slots[2].removalPending = 1;
    list.slots[4].layer = 3;
    parameters.layerCull = kLayerCullSpherical;
    parameters.layerCullDistances[3] = 5.0f;
    EXPECT_EQ(FilterVisibleWithLayerDistance(indices.data(), inView, list.slots.data(), list.bounds.data(), parameters),
              1);
    EXPECT_EQ(indices[0], 0);

    RendererList lists[kRendererListCount];
    EXPECT_EQ(CountNonEmptyRendererLists(lists), 0);
    lists[1] = list.List();
    lists[3] = list.List();
    EXPECT_EQ(CountNonEmptyRendererLists(lists), 2);
}

// ---------------------------------------------------------------------------
// Per-object light lists

class LightListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobScheduler(2);
        CreateLightManager();
    }
    void TearDown() override
    {
        DestroyLightManager();
        DestroyJobScheduler();
    }

    // A node per renderer.
    void AddNode(TestRenderer& renderer)
    {
        RenderNode node;
        node.renderer = &renderer;
        node.worldMatrix = renderer.GetWorldMatrix();
        node.worldAABB = renderer.GetWorldAABB();
        node.localAABB = renderer.GetLocalAABB();
        m_Results.nodes.push_back(node);
    }
    Light& MakeLight(int type, float intensity = 1.0f)
    {
        m_Lights.push_back(std::make_unique<Light>());
        Light& light = *m_Lights.back();
        light.m_Type = type;
        light.m_Intensity = intensity;
        light.Precalc();
        light.AddToManager();
        return light;
    }
    // Gathers the manager's lights for the camera of SetViewParameters.
    void Gather()
    {
        SetViewParameters(m_Results.parameters);
        GatherActiveLights(m_Results.parameters.cullingPlanes, 6, 0xFFFFFFFFu, m_Results.activeLights);
    }
    std::vector<Light*> ListOf(size_t node)
    {
        std::vector<Light*> lights;
        for (int i = 0; i < m_Results.GetLightCount(node); ++i)
            lights.push_back(m_Results.activeLights.lights[size_t(m_Results.GetLights(node)[i].lightIndex)].light);
        return lights;
    }
    void Build(int path)
    {
        ScheduleObjectLightLists(m_Results, path);
        SyncFence(m_Results.objectLightsFence);
    }

    CullResults m_Results;
    std::vector<std::unique_ptr<Light>> m_Lights;
};

// No lights, or no light manager at all: nothing gathered, nothing built.
TEST_F(LightListTest, NoActiveLightsBuildNoLists)
{
    TestRenderer renderer;
    renderer.Place(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    AddNode(renderer);
    Gather();
    EXPECT_TRUE(m_Results.activeLights.lights.empty());
    EXPECT_FALSE(m_Results.activeLights.hasMainLight);
    EXPECT_EQ(m_Results.activeLights.numDirLights + m_Results.activeLights.GetLocalLightCount(), 0);
    Build(1);
    EXPECT_TRUE(m_Results.objectLightOffsets.empty());
    EXPECT_TRUE(m_Results.objectLightsFence.IsEmpty());
    EXPECT_EQ(m_Results.GetLightCount(0), 0);
}

// Directional lights of equal base importance: the shadowed one counts 16
// times and leads the list (and is the main light); render modes shift the
// order by their bias; a lightmapped renderer gets no light whose
// contribution is baked and still real-time (lightmap state 1).
TEST_F(LightListTest, DirectionalOrderShadowsModesAndLightmaps)
{
    Light& plain = MakeLight(kLightDirectional);
    Light& shadowed = MakeLight(kLightDirectional);
    shadowed.m_ShadowType = 1;
    Light& baked = MakeLight(kLightDirectional, 4.0f);
    baked.m_ActuallyLightmapped = true;
    baked.m_LightmappingMode = 1;
    Light& unimportant = MakeLight(kLightDirectional, 8.0f);
    unimportant.m_RenderMode = kLightRenderModeNotImportant;
    TestRenderer lit, lightmapped;
    lit.Place(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    lightmapped.Place(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    lightmapped.SetLightmapIndex(0);
    AddNode(lit);
    AddNode(lightmapped);
    Gather();
    ASSERT_EQ(m_Results.activeLights.numDirLights, 4);
    EXPECT_TRUE(m_Results.activeLights.hasMainLight);
    EXPECT_TRUE(m_Results.activeLights.hasShadowedDirectionalLight);
    EXPECT_EQ(m_Results.activeLights.lights[0].light, &shadowed);
    Build(1);
    EXPECT_EQ(ListOf(0), (std::vector<Light*>{&shadowed, &baked, &plain, &unimportant}));
    EXPECT_EQ(ListOf(1), (std::vector<Light*>{&shadowed, &plain, &unimportant}));
    EXPECT_FLOAT_EQ(m_Results.GetLights(0)[3].importance, 8.0f - 1000.0f);
    ASSERT_EQ(m_Results.objectLightOffsets.size(), 3u);
    EXPECT_EQ(m_Results.objectLightOffsets[2], 7);
}

// Spot lights reach a node whose local bounds meet the spot's frustum;
// point lights one whose bounds meet the sphere. Importance falls off with
// the squared distance; a light kept only because it is near the view marks
// the node as having off-screen lights.
TEST_F(LightListTest, SpotAndPointLightsFollowTheirShapes)
{
    // A spot at (0, 0, -10) shining down -z (the light's +z), 30 degrees, range 20.
    Light& spot = MakeLight(kLightSpot);
    spot.m_WorldPosition = Vector3f(0, 0, -10);
    spot.m_Range = 20.0f;
    Matrix4x4f lightToWorld;
    lightToWorld.SetTranslate(spot.m_WorldPosition);
    Matrix4x4f turn;
    turn.SetScale(Vector3f(-1, 1, -1));
    lightToWorld *= turn;
    lightToWorld.Invert(spot.m_WorldToLight);
    Light& point = MakeLight(kLightPoint);
    point.m_WorldPosition = Vector3f(5, 0, -40);
    point.m_Range = 4.0f;
    // Behind the camera, outside the view by more than its radius and less
    // than twice it: kept as an off-screen light.
    Light& nearby = MakeLight(kLightPoint);
    nearby.m_WorldPosition = Vector3f(0, 0, 15);
    nearby.m_Range = 10.0f;

    TestRenderer inCone, besideCone, nearPoint, behind;
    inCone.Place(Vector3f(0, 0, -20), Vector3f(1, 1, 1));
    besideCone.Place(Vector3f(15, 0, -20), Vector3f(1, 1, 1));
    nearPoint.Place(Vector3f(5, 0, -37), Vector3f(1, 1, 1));
    behind.Place(Vector3f(0, 0, 8), Vector3f(1, 1, 1));
    AddNode(inCone);
    AddNode(besideCone);
    AddNode(nearPoint);
    AddNode(behind);
    Gather();
    const ActiveLights& active = m_Results.activeLights;
    EXPECT_EQ(active.numSpotLights, 1);
    EXPECT_EQ(active.numPointLights, 1);
    EXPECT_EQ(active.numOffScreenPointLights, 1);
    EXPECT_NEAR(active.lights.back().fade, 1.0f - (16.0f - 10.0f) / 10.0f, 1e-5f);
    Build(1);
    EXPECT_EQ(ListOf(0), std::vector<Light*>{&spot});
    EXPECT_TRUE(ListOf(1).empty());
    EXPECT_EQ(ListOf(2), std::vector<Light*>{&point});
    EXPECT_EQ(ListOf(3), std::vector<Light*>{&nearby});
    EXPECT_FALSE(m_Results.nodes[2].hasOffScreenLights);
    EXPECT_TRUE(m_Results.nodes[3].hasOffScreenLights);
    const float falloff = 1.0f / (1.0f + 25.0f / 16.0f * 9.0f);
    EXPECT_NEAR(m_Results.GetLights(2)[0].importance, falloff, 1e-5f);
    EXPECT_FALSE(m_Results.nodes[2].hasOffScreenLights);
}
} // namespace
