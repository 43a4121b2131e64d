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
#include "render/lighting/ShadowCulling.h"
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

// What light culling reads of the camera of SetViewParameters: at the
// origin looking down -z, near 1, far 100, shadows up to 50.
ShadowCullData ViewCameraData(const CullingParameters& parameters)
{
    ShadowCullData data;
    data.cameraViewProjection = parameters.worldToClip;
    data.shadowViewProjection = parameters.worldToClip;
    parameters.worldToClip.Invert(data.clipToWorld);
    data.cameraPosition = Vector3f(0, 0, 0);
    data.viewDirection = Vector3f(0, 0, -1);
    data.projectionNear = 1.0f;
    data.projectionFar = 100.0f;
    data.viewPlaneDistance = 0.0f;
    data.shadowDistance = 50.0f;
    data.shadowDistanceRatio = 0.5f;
    ExtractProjectionPlanes(parameters.worldToClip, data.shadowCullingPlanes);
    data.shadowCullingPlanes[5] = Plane(Vector3f(0, 0, 1), 50.0f);
    std::copy(data.shadowCullingPlanes, data.shadowCullingPlanes + 6, data.cameraCullingPlanes);
    data.cameraCullingPlanes[5].distance = 100.0f;
    return data;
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
    results.lodMasks = LODMasks{masks, fades, 2};
    results.parameters.lodData = &results.lodMasks;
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
    results.lodMasks.masks = masksNow;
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
        m_Camera = ViewCameraData(m_Results.parameters);
        GatherActiveLights(m_Results.parameters.cullingPlanes, 6, 0xFFFFFFFFu, &m_Camera, m_Results.activeLights);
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
    ShadowCullData m_Camera;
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

// ---------------------------------------------------------------------------
// Active lights and light culling

class ActiveLightTest : public LightListTest
{
protected:
    Light& Place(int type, const Vector3f& position, float range, const Quaternionf& rotation = Quaternionf::identity())
    {
        Light& light = MakeLight(type);
        light.m_Range = range;
        light.Precalc();
        light.SetWorldTransform(position, rotation);
        return light;
    }
    std::vector<Light*> Order()
    {
        std::vector<Light*> order;
        for (const ActiveLight& active : m_Results.activeLights.lights)
            order.push_back(active.light);
        return order;
    }
};

// Without lights a cull gathers nothing and schedules no light job: the
// light-culling fence stays empty and no caster record is made.
TEST_F(ActiveLightTest, NoLightsGiveNothingAndScheduleNoJob)
{
    for (bool manager : {true, false})
    {
        if (!manager)
            DestroyLightManager();
        CullResults results;
        SetViewParameters(results.parameters);
        results.parameters.cullLights = true;
        results.shadowCullData = QuarnNew<ShadowCullData>(kMemTempJobAlloc);
        *results.shadowCullData = ViewCameraData(results.parameters);
        CullScene(results);
        EXPECT_TRUE(results.lightCulling.fence.IsEmpty());
        EXPECT_TRUE(results.activeLights.lights.empty());
        EXPECT_FALSE(results.activeLights.hasMainLight);
        EXPECT_EQ(results.activeLights.numDirLights + results.activeLights.GetLocalLightCount(), 0);
        EXPECT_TRUE(results.shadowCasterRecords.empty());
        results.WaitForJobs();
    }
    CreateLightManager();
}

TEST_F(ActiveLightTest, ANotImportantDirectionalLightIsActiveButNotMain)
{
    MakeLight(kLightDirectional).m_RenderMode = kLightRenderModeNotImportant;
    Gather();
    ASSERT_EQ(m_Results.activeLights.lights.size(), 1u);
    EXPECT_EQ(m_Results.activeLights.numDirLights, 1);
    EXPECT_FALSE(m_Results.activeLights.hasMainLight);
}

// Behind the near plane (z = -1): a sphere 1.5 radii outside is kept
// off-screen with fade 0.5, one 2 radii outside is dropped.
TEST_F(ActiveLightTest, NearbyLightsFadeOffScreen)
{
    Light& near = Place(kLightPoint, Vector3f(0, 0, -1 + 3), 2.0f);
    Place(kLightPoint, Vector3f(0, 0, -1 + 4), 2.0f);
    Gather();
    const ActiveLights& active = m_Results.activeLights;
    ASSERT_EQ(active.lights.size(), 1u);
    EXPECT_EQ(active.lights[0].light, &near);
    EXPECT_EQ(active.numOffScreenPointLights, 1);
    EXPECT_TRUE(active.lights[0].offScreen);
    EXPECT_FALSE(active.lights[0].visible);
    EXPECT_FLOAT_EQ(active.lights[0].fade, 0.5f);
    EXPECT_EQ(active.lights[0].screenRect.width, 0.0f);
}

// A spot light just beyond the far plane, shining away: its sphere reaches
// into the view, so it is culled as visible, but its nearest point lies
// beyond the far distance: it stays in the array, invisible.
TEST_F(ActiveLightTest, ASpotLightBeyondTheFarPlaneStaysInvisible)
{
    Place(kLightSpot, Vector3f(0, 0, -103), 10.0f, Quaternionf(0, 1, 0, 0));
    Light& inside = Place(kLightSpot, Vector3f(0, 0, -50), 10.0f, Quaternionf(0, 1, 0, 0));
    Gather();
    const ActiveLights& active = m_Results.activeLights;
    ASSERT_EQ(active.lights.size(), 2u);
    EXPECT_EQ(active.numSpotLights, 2);
    EXPECT_EQ(active.lights[0].light, m_Lights[0].get());
    EXPECT_FALSE(active.lights[0].visible);
    EXPECT_EQ(active.lights[0].screenRect.width, 0.0f);
    EXPECT_TRUE(active.lights[0].crossesFarPlane);
    // The one inside the view is on screen around the centre, crossing neither plane.
    EXPECT_EQ(active.lights[1].light, &inside);
    EXPECT_TRUE(active.lights[1].visible);
    EXPECT_FALSE(active.lights[1].crossesNearPlane);
    EXPECT_FALSE(active.lights[1].crossesFarPlane);
    const Rectf& rect = active.lights[1].screenRect;
    EXPECT_GT(rect.width, 0.0f);
    EXPECT_NEAR(rect.x + rect.width * 0.5f, 0.5f, 1e-4f);
    EXPECT_NEAR(rect.y + rect.height * 0.5f, 0.5f, 1e-4f);
    // A point light's rect covers its cube: centred, half-width range / depth
    // times the projection's cotangent (1.732 at 60 degrees) over 2.
    m_Lights.clear();
    Place(kLightPoint, Vector3f(0, 0, -50), 5.0f);
    Gather();
    ASSERT_EQ(m_Results.activeLights.lights.size(), 1u);
    const Rectf& cube = m_Results.activeLights.lights[0].screenRect;
    EXPECT_NEAR(cube.width, 5.0f / 45.0f * 1.7320508f, 1e-4f);
    EXPECT_NEAR(cube.x, 0.5f - cube.width * 0.5f, 1e-4f);
}

// The array holds directional lights (the main light first), visible spot
// lights, visible point lights, off-screen spot lights, off-screen point
// lights, whatever the order of the manager's list.
TEST_F(ActiveLightTest, ActiveLightsAreOrderedByKind)
{
    Light& pointOn = Place(kLightPoint, Vector3f(0, 0, -20), 2.0f);
    Light& spotOff = Place(kLightSpot, Vector3f(0, 0, 2.5f), 2.0f);
    Light& dim = MakeLight(kLightDirectional, 0.5f);
    Light& pointOff = Place(kLightPoint, Vector3f(0, 0, 2.5f), 2.0f);
    Light& spotOn = Place(kLightSpot, Vector3f(0, 0, -20), 2.0f, Quaternionf(0, 1, 0, 0));
    Light& bright = MakeLight(kLightDirectional, 2.0f);
    Gather();
    EXPECT_EQ(Order(), (std::vector<Light*>{&bright, &dim, &spotOn, &pointOn, &spotOff, &pointOff}));
    const ActiveLights& active = m_Results.activeLights;
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_EQ(active.numDirLights, 2);
    EXPECT_EQ(active.numSpotLights, 1);
    EXPECT_EQ(active.numPointLights, 1);
    EXPECT_EQ(active.numOffScreenSpotLights, 1);
    EXPECT_EQ(active.numOffScreenPointLights, 1);
    EXPECT_EQ(active.lights[2].localIndex, 3);
    EXPECT_EQ(active.lights[5].localIndex, 2);
}

// Forty lights culled by the jobs on four workers pack into the same lists,
// fades and rects as on none.
TEST_F(ActiveLightTest, LightCullingJobsPackTheSameListsOnAnyWorkerCount)
{
    for (int i = 0; i < 40; ++i)
    {
        const float x = float(i % 8) * 6.0f - 21.0f;
        const float z = 10.0f - float(i / 8) * 12.0f;
        Place(i % 3 == 0 ? kLightSpot : kLightPoint, Vector3f(x, 0, z), 3.0f + float(i % 5),
              Quaternionf(0, 1, 0, 0));
    }
    SetViewParameters(m_Results.parameters);
    const ShadowCullData camera = ViewCameraData(m_Results.parameters);
    struct Outcome
    {
        std::vector<int> visible, offScreen;
        std::vector<float> fades, rects;
    };
    auto cull = [&](int workers) {
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        LightCullingBuffers buffers(kMemTempAlloc);
        AddActiveLight(buffers, 0xFFFFFFFFu);
        ScheduleLightCulling(buffers, m_Results.parameters, &camera);
        EXPECT_FALSE(buffers.fence.IsEmpty());
        SyncFence(buffers.fence);
        Outcome out;
        out.visible.assign(buffers.visible.begin(), buffers.visible.end());
        out.offScreen.assign(buffers.offScreen.begin(), buffers.offScreen.end());
        out.fades.assign(buffers.offScreenFades.begin(), buffers.offScreenFades.end());
        for (int index : out.visible)
        {
            const LightScreenRect& rect = buffers.rects[size_t(index)];
            out.rects.insert(out.rects.end(), {rect.valid ? 1.0f : 0.0f, rect.rect.x, rect.rect.y, rect.rect.width,
                                               rect.rect.height});
        }
        return out;
    };
    const Outcome none = cull(0);
    for (int repeat = 0; repeat < 5; ++repeat)
    {
        const Outcome four = cull(4);
        EXPECT_EQ(four.visible, none.visible);
        EXPECT_EQ(four.offScreen, none.offScreen);
        EXPECT_EQ(four.fades, none.fades);
        EXPECT_EQ(four.rects, none.rects);
    }
    EXPECT_TRUE(std::is_sorted(none.visible.begin(), none.visible.end()));
    EXPECT_GT(none.visible.size(), 4u);
    EXPECT_GT(none.offScreen.size(), 0u);
    EXPECT_LT(none.visible.size() + none.offScreen.size(), 40u);
}

// ---------------------------------------------------------------------------
// Shadow-caster culling planes and jobs

// A point light inside the shadowed part of the view keeps the six planes
// and adds no edge plane; a directional light shining along the view keeps
// the far plane and adds the four planes through the far rectangle's edges,
// parallel to the light; no light ever gives more than ten.
TEST(ShadowCasterPlanesTest, FacingPlanesAndSilhouetteEdges)
{
    CullingParameters parameters;
    SetViewParameters(parameters);
    const ShadowCullData view = ViewCameraData(parameters);
    Plane planes[kMaxShadowCasterCullingPlanes];
    int count = CalculateShadowCasterCullingPlanes(false, view.shadowCullingPlanes, view.clipToWorld,
                                                   view.cameraPosition, kLightPoint, Vector3f(0, 0, -10), planes, 0,
                                                   1.0f, view.shadowDistanceRatio);
    ASSERT_EQ(count, 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(planes[k].distance, view.shadowCullingPlanes[k].distance) << k;

    const Vector3f along(0, 0, -1);
    count = CalculateShadowCasterCullingPlanes(false, view.shadowCullingPlanes, view.clipToWorld, view.cameraPosition,
                                               kLightDirectional, along, planes, 0, 1.0f, view.shadowDistanceRatio);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(planes[0].normal, view.shadowCullingPlanes[5].normal);
    // The far rectangle at the shadow distance (50) has half-size 50 tan 30.
    const float half = 50.0f * std::tan(30.0f * 0.017453292f);
    for (int k = 1; k < 5; ++k)
    {
        EXPECT_NEAR(Dot(planes[k].normal, along), 0.0f, 1e-5f) << k;
        // Each edge plane keeps the view's centre line and passes through the
        // edge of the far rectangle.
        EXPECT_GT(planes[k].GetDistanceToPoint(Vector3f(0, 0, -25)), 0.0f) << k;
        EXPECT_NEAR(std::fabs(planes[k].distance), half, 1e-2f) << k;
    }
    // The edge between the left and bottom planes, given the light along it,
    // makes no plane.
    Plane edge;
    const Vector3f nearCorner(-1, -1, -1), farCorner(-1, -1, 1);
    Vector4f a = view.clipToWorld.MultiplyVector4(Vector4f(nearCorner.x, nearCorner.y, nearCorner.z, 1));
    Vector4f b = view.clipToWorld.MultiplyVector4(Vector4f(farCorner.x, farCorner.y, farCorner.z, 1));
    const Vector3f direction = Normalize(Vector3f(b.x / b.w - a.x / a.w, b.y / b.w - a.y / a.w, b.z / b.w - a.z / a.w));
    EXPECT_FALSE(AddSilhouetteEdgePlane(0, 2, 5, view.shadowCullingPlanes, view.clipToWorld, false,
                                        view.cameraPosition, kLightDirectional, direction, 1.0f, 1.0f, edge));
    EXPECT_TRUE(AddSilhouetteEdgePlane(0, 2, 5, view.shadowCullingPlanes, view.clipToWorld, false,
                                       view.cameraPosition, kLightDirectional, Vector3f(1, 0, 0), 1.0f, 1.0f, edge));

    for (int i = 0; i < 200; ++i)
    {
        const float t = float(i) * 0.37f;
        const Vector3f vector(std::sin(t) * 30.0f, std::cos(t * 1.3f) * 30.0f, std::sin(t * 0.7f) * 80.0f - 20.0f);
        for (int type : {kLightDirectional, kLightPoint})
        {
            const int n = CalculateShadowCasterCullingPlanes(false, view.shadowCullingPlanes, view.clipToWorld,
                                                             view.cameraPosition, type,
                                                             type == kLightDirectional ? Normalize(vector) : vector,
                                                             planes, 0, 1.0f, view.shadowDistanceRatio);
            EXPECT_LE(n, 10);
        }
    }
}

class ShadowCasterCullingTest : public ActiveLightTest
{
protected:
    // Six kinds of renderer, repeated: a caster in view, one behind the
    // camera, one beyond the shadow distance, one far to the side, one that
    // casts no shadows and one on a layer the light leaves out.
    void MakeScene(size_t count)
    {
        m_List = std::make_unique<TestList>(count);
        for (size_t i = 0; i < count; ++i)
        {
            static const Vector3f centres[6] = {Vector3f(0, 0, -10), Vector3f(0, 0, 20), Vector3f(0, 0, -80),
                                                Vector3f(100, 0, -10), Vector3f(0, 0, -10), Vector3f(0, 0, -10)};
            TestRenderer& renderer = m_List->renderers[i];
            renderer.Place(centres[i % 6], Vector3f(1, 1, 1));
            renderer.SetCastShadows(i % 6 == 4 ? 0 : 1);
            m_List->slots[i].layer = i % 6 == 5 ? 7 : 0;
            m_List->bounds[i] = renderer.GetWorldAABB();
        }
    }
    CullResults& Prepare()
    {
        m_Cull = std::make_unique<CullResults>();
        CullResults& results = *m_Cull;
        SetViewParameters(results.parameters);
        results.parameters.renderers[kRendererListDynamic] = m_List ? m_List->List() : RendererList();
        results.parameters.renderPath = 1;
        results.parameters.forward = true;
        results.shadowCullData = QuarnNew<ShadowCullData>(kMemTempJobAlloc);
        *results.shadowCullData = ViewCameraData(results.parameters);
        return results;
    }
    std::vector<int> Casters(const ShadowCasterCullingRecord& record)
    {
        return std::vector<int>(record.casters[kRendererListDynamic],
                                record.casters[kRendererListDynamic] + record.casterCounts[kRendererListDynamic]);
    }
    std::unique_ptr<TestList> m_List;
    std::unique_ptr<CullResults> m_Cull;
};

TEST_F(ShadowCasterCullingTest, ALightWithoutRenderersSchedulesNoJob)
{
    Light& sun = MakeLight(kLightDirectional);
    sun.m_ShadowType = 1;
    CullResults& results = Prepare();
    SetupDirectionalActiveLights(std::vector<Light*>{&sun}.data(), 1, results.activeLights);
    ScheduleDirectionalShadowCasterCulling(1, results.parameters, results);
    EXPECT_TRUE(results.shadowCasterRecords.empty());
    EXPECT_EQ(results.activeLights.lights[0].shadowData, nullptr);
}

// A directional light shining along the view: casters in view and behind
// the camera (which can shadow the view), not beyond the shadow distance,
// not to the side, not those without shadows or on the light's excluded
// layer; the same in one slice and in several.
TEST_F(ShadowCasterCullingTest, DirectionalCastersAreTheSameInOneSliceAndInSeveral)
{
    Light& sun = MakeLight(kLightDirectional);
    sun.m_ShadowType = 1;
    sun.m_CullingMask = ~(1u << 7);
    sun.SetWorldTransform(Vector3f(0, 0, 0), Quaternionf(0, 1, 0, 0));
    const size_t count = 9000;
    MakeScene(count);
    std::vector<int> expected;
    for (size_t i = 0; i < count; ++i)
        if (i % 6 == 0 || i % 6 == 1)
            expected.push_back(int(i));
    for (int workers : {0, 4})
    {
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        CullResults& results = Prepare();
        SetupDirectionalActiveLights(std::vector<Light*>{&sun}.data(), 1, results.activeLights);
        ScheduleDirectionalShadowCasterCulling(1, results.parameters, results);
        ASSERT_EQ(results.shadowCasterRecords.size(), 1u);
        results.WaitForJobs();
        const ShadowCasterCullingRecord& record = *results.shadowCasterRecords[0];
        EXPECT_EQ(results.activeLights.lights[0].shadowData, &record);
        EXPECT_EQ(record.parameters->cullingPlaneCount, 5);
        EXPECT_NEAR(record.lightDirection.z, 1.0f, 1e-6f);
        EXPECT_EQ(Casters(record), expected) << workers;
    }
}

// A point light in view: the casters within its sphere only.
TEST_F(ShadowCasterCullingTest, PointLightCastersLieInItsSphere)
{
    Light& point = Place(kLightPoint, Vector3f(0, 0, -14), 5.0f);
    point.m_ShadowType = 1;
    point.m_CullingMask = ~(1u << 7);
    MakeScene(12);
    CullResults& results = Prepare();
    ActiveLight& active = results.activeLights.Add();
    InitLocalActiveLight(results.shadowCullData, point, Vector4f(0, 0, -14, 5), true, 0, Rectf(0.4f, 0.4f, 0.2f, 0.2f),
                         1.0f, active);
    results.activeLights.numPointLights = 1;
    EXPECT_TRUE(active.castsShadows);
    AddLocalShadowCasterRecords(results);
    ASSERT_EQ(results.shadowCasterRecords.size(), 1u);
    ScheduleLocalShadowCasterCulling(0, 1, results);
    results.WaitForJobs();
    EXPECT_EQ(Casters(*results.shadowCasterRecords[0]), (std::vector<int>{0, 6}));
    EXPECT_EQ(results.shadowCasterRecords[0]->parameters->cullingPlaneCount, 6);
}
} // namespace
