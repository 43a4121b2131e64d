// Reflection probes: the texture by mode, the probe data, the per-object
// choice and blend weight, the per-object SH, the request queue with time
// slicing, bounces and the render-target pool, on the recording device.
#include "RenderLoopSupport.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/Skybox.h"
#include "render/camera/RenderBufferManager.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Cubemap.h"
#include "scene/Transform.h"
#include "core/utility/GlobalCallbacks.h"
#include <limits>
#include <set>

namespace
{
using namespace renderlooptest;

// Probes are owned by m_Probes while the manager keeps pointers to them, so they have to be
// removed from the manager before they are destroyed. TearDown does this for each probe, including
// those a test has already removed, which makes a second RemoveProbe part of normal use.
class ReflectionProbeTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        CreateReflectionProbes();
        m_Settings = Produce<RenderSettings>();
        m_Settings->ResetToDefaults();
        // The settings go into the manager table because the probe code looks them up there;
        // TearDown empties the slot again.
        SetManagerInTable(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        for (auto& probe : m_Probes)
        {
            GetReflectionProbes().RemoveProbe(probe.get());
            // The realtime texture is created by a finished render and is not in m_Assets, so it
            // is destroyed here.
            if (probe->m_RealtimeTexture != nullptr)
                DestroySingleObject(probe->m_RealtimeTexture);
        }
        m_Probes.clear();
        ForgetCubeMaterials();
        DestroyReflectionProbes();
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        RenderLoopTest::TearDown();
    }
    // Adds a custom-mode probe with a cube of its own, so that tests can tell probes apart by
    // texture. The returned reference stays valid when more probes are added, because the vector
    // holds pointers and not the probes themselves.
    ReflectionProbe& AddProbe(const Vector3f& position, const Vector3f& size, int importance = 1)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("probe", "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        Transform* transform = gameObject.GetTransformPtr();
        transform->SetPosition(position);
        m_Probes.push_back(std::make_unique<ReflectionProbe>());
        ReflectionProbe& probe = *m_Probes.back();
        probe.m_Transform = transform;
        probe.m_BoxSize = size;
        probe.m_Importance = importance;
        probe.m_Mode = ReflectionProbe::kModeCustom;
        probe.m_CustomTexture = MakeCube();
        GetReflectionProbes().AddProbe(&probe);
        // The probe data is a snapshot. A test that changes a probe's mode, type, scale or box
        // projection afterwards has to rebuild again before it reads the data.
        GetReflectionProbes().RebuildProbeData();
        return probe;
    }
    Cubemap* MakeCube()
    {
        Cubemap* cube = Produce<Cubemap>();
        m_Assets.push_back(cube);
        return cube;
    }
    ObjectReflectionProbes Choose(LogRenderer& renderer, const AABB& bounds)
    {
        ObjectReflectionProbes out;
        GetReflectionProbes().GetObjectReflectionProbes(renderer, bounds, out);
        return out;
    }
    // Needs a probe with a custom texture, which AddProbe provides.
    static int64_t IDOf(const ReflectionProbe& probe) { return probe.m_CustomTexture->GetTextureID().GetID(); }
    // Changes a copy of the levels and sets it back with index 0. The flag is written to each
    // level, so the choice of level does not matter for it.
    void SetRealtimeProbes(bool on)
    {
        QualitySettings::QualitySettingVector levels = m_Quality->GetLevels();
        for (auto& level : levels)
            level.realtimeReflectionProbes = on;
        m_Quality->SetLevels(levels, 0);
    }

    RenderSettings* m_Settings = nullptr;
    std::vector<std::unique_ptr<ReflectionProbe>> m_Probes;
};

TEST_F(ReflectionProbeTest, TextureByModeAndUnknownModes)
{
    ReflectionProbe probe;
    Cubemap* baked = MakeCube();
    Cubemap* custom = MakeCube();
    probe.m_BakedTexture = baked;
    probe.m_CustomTexture = custom;
    probe.m_Mode = ReflectionProbe::kModeBaked;
    EXPECT_EQ(probe.GetTexture(), baked);
    probe.m_Mode = ReflectionProbe::kModeCustom;
    EXPECT_EQ(probe.GetTexture(), custom);
    // A realtime probe reads black until its texture is valid.
    probe.m_Mode = ReflectionProbe::kModeRealtime;
    EXPECT_EQ(probe.GetTexture(), BuiltinTextures::GetBlackCubeTexture());
    probe.m_Mode = 7;
    EXPECT_EQ(probe.GetTexture(), nullptr);
    // Exactly one report: the three known modes read above must not have logged anything.
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message, "Unknown probe mode: 7");
    // The data entry of such a probe uses the black cube.
    ReflectionProbe& placed = AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // Changed after AddProbe built the entry, hence the rebuild. It is entry 0, since the first
    // probe of this test was never added to the manager.
    placed.m_Mode = 7;
    GetReflectionProbes().RebuildProbeData();
    EXPECT_EQ(GetReflectionProbes().GetCubeData()[0].textureID, BuiltinTextures::GetBlackCubeTextureID().GetID());
}

TEST_F(ReflectionProbeTest, NoProbeGivesTheDefaultAtFullWeightAndTheAmbientSH)
{
    LogRenderer& renderer = MakeRenderer("r", {});
    renderer.SetReflectionProbeUsage(1);
    const ObjectReflectionProbes out = Choose(renderer, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(out.probes[0], GetReflectionProbes().GetDefaultRecord().probes[0]);
    EXPECT_EQ(out.probes[1], GetReflectionProbes().GetDefaultRecord().probes[1]);
    EXPECT_EQ(out.probes[0].textureID, BuiltinTextures::GetBlackCubeTextureID().GetID());
    EXPECT_EQ(out.blendWeight, 1.0f);

    float ambient[27], sh[27];
    // A different value for each coefficient, so that a copy in the wrong order would fail too.
    for (int i = 0; i < 27; ++i)
        ambient[i] = float(i) * 0.5f;
    RenderNode node;
    node.renderer = &renderer;
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    renderer.SetLightProbeUsage(1);
    GetObjectSH(node, ambient, false, sh);
    EXPECT_EQ(std::vector<float>(sh, sh + 27), std::vector<float>(ambient, ambient + 27));
    // Without probe data nobody uses light probes; lightmapped renderers never.
    EXPECT_FALSE(RendererUsesLightProbes(renderer, false, false));
    EXPECT_TRUE(RendererUsesLightProbes(renderer, true, true));
    renderer.SetLightProbeUsage(2);
    EXPECT_TRUE(RendererUsesLightProbes(renderer, false, true));
    // Index 0 is a real lightmap and 0xFFFF means none, so a static lightmap alone is enough to
    // turn light probes off.
    renderer.SetLightmapIndices(0, 0xFFFF);
    EXPECT_FALSE(RendererUsesLightProbes(renderer, true, true));
}

TEST_F(ReflectionProbeTest, BlendWeightsOfTwoProbes)
{
    LogRenderer& renderer = MakeRenderer("r", {});
    renderer.SetReflectionProbeUsage(1);
    // The object: the unit box around the origin (volume 8).
    const AABB object(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        Vector3f center0, size0;
        int importance0;
        Vector3f center1, size1;
        int importance1;
        bool firstLeads;
        float expected;
    };
    // Overlaps with the object: a 2-wide box from x = 0.5 covers 2 of it, a
    // 4-wide one up to x = 0.5 covers 6, a box around the object all 8.
    const Vector3f right(1.5f, 0, 0), left(-1.5f, 0, 0), small(2, 2, 2), wide(4, 2, 2);
    // The weight belongs to the probe in slot 0. Importance decides the order first, then the
    // overlap: 6 beats 2 in the first row, but not in the second. If the other probe lies inside
    // the leading one, the leader gets what is left, 1 - 2/8 = 0.75. In the last row both cover
    // all 8, and the inner probe leads with its full share of 1.
    const Case cases[] = {
        {"equal importance, neither inside the other", right, small, 1, left, wide, 1, false, 6.0f / 8.0f},
        {"more important first, whatever its weight", right, small, 2, left, wide, 1, true, 2.0f / 8.0f},
        {"the lighter probe inside the leading one", right, small, 1, Vector3f(0, 0, 0), Vector3f(8, 8, 8), 1, false,
         1.0f - 2.0f / 8.0f},
        {"the leading probe inside the other", Vector3f(0, 0, 0), Vector3f(4, 4, 4), 1, Vector3f(0.5f, 0, 0),
         Vector3f(8, 8, 8), 1, true, 8.0f / 8.0f},
    };
    for (const Case& c : cases)
    {
        ReflectionProbe& p0 = AddProbe(c.center0, c.size0, c.importance0);
        ReflectionProbe& p1 = AddProbe(c.center1, c.size1, c.importance1);
        const ObjectReflectionProbes out = Choose(renderer, object);
        EXPECT_EQ(out.probes[0].textureID, IDOf(c.firstLeads ? p0 : p1)) << c.name;
        EXPECT_EQ(out.probes[1].textureID, IDOf(c.firstLeads ? p1 : p0)) << c.name;
        EXPECT_NEAR(out.blendWeight, c.expected, 1e-5f) << c.name;
        // Both are taken out so that the next case chooses between its own two probes only.
        GetReflectionProbes().RemoveProbe(&p0);
        GetReflectionProbes().RemoveProbe(&p1);
    }
}

TEST_F(ReflectionProbeTest, OneProbeAnchorsAndBoxProjection)
{
    LogRenderer& renderer = MakeRenderer("r", {});
    const AABB object(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Spans 0.5 to 2.5 along x and so reaches into the object. The far one spans 49 to 51 and is
    // no candidate until an anchor brings it in.
    ReflectionProbe& near = AddProbe(Vector3f(1.5f, 0, 0), Vector3f(2, 2, 2));
    ReflectionProbe& far = AddProbe(Vector3f(50, 0, 0), Vector3f(2, 2, 2));
    // One candidate: weight 1, or its share of the object with usage 2.
    renderer.SetReflectionProbeUsage(1);
    ObjectReflectionProbes out = Choose(renderer, object);
    EXPECT_EQ(out.probes[0].textureID, IDOf(near));
    EXPECT_EQ(out.probes[1], GetReflectionProbes().GetDefaultRecord().probes[0]);
    EXPECT_EQ(out.blendWeight, 1.0f);
    renderer.SetReflectionProbeUsage(2);
    // With usage 2 the rest of the weight goes to the default in slot 1: the probe covers 2 of the
    // object's volume of 8.
    EXPECT_NEAR(Choose(renderer, object).blendWeight, 2.0f / 8.0f, 1e-6f);

    // An anchor carrying a placed probe: only that probe, weight 1.
    renderer.SetProbeAnchor(PPtr<Transform>(far.m_Transform->GetInstanceID()));
    out = Choose(renderer, object);
    EXPECT_EQ(out.probes[0].textureID, IDOf(far));
    EXPECT_EQ(out.probes[1], GetReflectionProbes().GetDefaultRecord().probes[0]);
    EXPECT_EQ(out.blendWeight, 1.0f);
    // An anchor without a probe moves the object's box to the anchor.
    Quarn::GameObject& anchor = CreateGameObjectWithComponents("anchor", "Transform", nullptr);
    m_GameObjects.push_back(&anchor);
    // The object's box around this point spans 49.5 to 51.5 along x, which overlaps the far probe
    // and no longer the near one.
    anchor.GetTransformPtr()->SetPosition(Vector3f(50.5f, 0, 0));
    renderer.SetProbeAnchor(PPtr<Transform>(anchor.GetTransformPtr()->GetInstanceID()));
    renderer.SetReflectionProbeUsage(1);
    EXPECT_EQ(Choose(renderer, object).probes[0].textureID, IDOf(far));

    // A box-projected probe's box grows to hold the object.
    renderer.SetProbeAnchor(PPtr<Transform>());
    near.m_BoxProjection = true;
    GetReflectionProbes().RebuildProbeData();
    out = Choose(renderer, object);
    EXPECT_EQ(out.probes[0].boxProjection, 1.0f);
    // The box 0.5 to 2.5 joined with the object's -1 to 1 spans -1 to 2.5: centre 0.75, half-size
    // 1.75. In y and z both already span -1 to 1. The capture position stays at the probe's 1.5.
    EXPECT_EQ(out.probes[0].boxCenter, Vector3f(0.75f, 0, 0));
    EXPECT_EQ(out.probes[0].boxExtents, Vector3f(1.75f, 1, 1));
    EXPECT_EQ(out.probes[0].position, Vector3f(1.5f, 0, 0));
}

TEST_F(ReflectionProbeTest, RemapSourceLevelAndPoolReuse)
{
    EXPECT_NEAR(GetRemapSourceLevel(128, 7, 1), 2.727f, 0.005f);
    // The last level maps exactly to itself.
    EXPECT_EQ(GetRemapSourceLevel(128, 7, 7), 7.0f);

    ReflectionProbe a, b, other;
    other.m_Resolution = 64;
    ReflectionProbes& manager = GetReflectionProbes();
    // The key depends on the probe's settings and not on its identity: two default probes share
    // one, and another resolution gives another.
    EXPECT_EQ(ReflectionProbes::ComputeRenderTargetKey(a), ReflectionProbes::ComputeRenderTargetKey(b));
    EXPECT_NE(ReflectionProbes::ComputeRenderTargetKey(a), ReflectionProbes::ComputeRenderTargetKey(other));
    ProbeRenderTargets* first = manager.AcquireRenderTargets(a);
    // In use: a second probe gets its own pair.
    ProbeRenderTargets* second = manager.AcquireRenderTargets(b);
    EXPECT_NE(first, second);
    // Set by hand here, as no render finishes in this test; FinishProbeRender sets it otherwise.
    first->free = true;
    EXPECT_EQ(manager.AcquireRenderTargets(b), first);
    second->free = true;
    // The second pair is free but was made for another resolution, so its key does not match and a
    // third entry is added to the pool.
    EXPECT_NE(manager.AcquireRenderTargets(other), second);
    EXPECT_EQ(manager.GetRenderTargetPoolSize(), 3u);
}

TEST_F(ReflectionProbeTest, MissingConvolutionAndBlendShadersAreNotReportedAsDone)
{
    ReflectionProbe& probe = AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    probe.m_Mode = ReflectionProbe::kModeRealtime;
    probe.m_Resolution = 16;
    ProbeRenderTargets* targets = GetReflectionProbes().AcquireRenderTargets(probe);
    ASSERT_NE(targets->a, nullptr);
    EXPECT_FALSE(ConvolveCubeMips(targets->a, targets->b, 63, 1, 1, false));
    EXPECT_FALSE(CubeBlend(targets->a, targets->a, targets->b, 1.0f));
    // FinishProbeRender works on the targets the probe holds, so they are handed over by hand in
    // place of a real capture.
    probe.m_RenderTargets = targets;
    GetReflectionProbes().FinishProbeRender(probe);
    ASSERT_NE(probe.m_RealtimeTexture, nullptr);
    // The texture object exists but is not marked valid, so GetTexture still answers black and
    // unfinished contents are not shown. The targets go back to the pool even so; kept in use,
    // they would make the pool grow with each failed render.
    EXPECT_FALSE(probe.m_RealtimeTextureValid);
    EXPECT_EQ(probe.GetTexture(), BuiltinTextures::GetBlackCubeTexture());
    EXPECT_TRUE(targets->free);
    EXPECT_EQ(probe.m_RenderTargets, nullptr);
}

// A probe capture renders through the hidden camera into cube faces: these
// tests run the queue with cube render textures available.
class ProbeQueueTest : public ReflectionProbeTest
{
protected:
    void SetUp() override
    {
        ReflectionProbeTest::SetUp();
        CreateRenderBufferManager();
        ProvideBlitCopyShader();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are shared by the whole process, so the old values are saved before they are
        // overwritten and restored in TearDown.
        m_SavedCaps[0] = caps.hasRenderTextures;
        m_SavedCaps[1] = caps.hasRenderToCubemap;
        caps.hasRenderTextures = true;
        caps.hasRenderToCubemap = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().hasRenderTextures = m_SavedCaps[0];
        GetGraphicsCaps().hasRenderToCubemap = m_SavedCaps[1];
        GetRenderBufferManagerPtr()->Cleanup();
        ForgetBlitCopyShader();
        ReflectionProbeTest::TearDown();
        // Destroyed last, because the base TearDown still takes down the probes and their render
        // targets and may need the buffer manager for that.
        DestroyRenderBufferManager();
    }
    ReflectionProbe& AddRealtimeProbe()
    {
        // AddProbe has already built the data entry in custom mode, so the entry keeps the custom
        // cube until the next rebuild.
        ReflectionProbe& probe = AddProbe(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
        probe.m_Mode = ReflectionProbe::kModeRealtime;
        probe.m_Resolution = 128;
        return probe;
    }
    // The cube faces bound during one update, in order.
    std::vector<int> FacesOfUpdate(bool& finished)
    {
        // Emptied first, so that only the targets bound by this one update are counted.
        m_LoopDevice->setups.clear();
        finished = GetReflectionProbes().Update();
        // Setups without a cube face are skipped, and repeated binds of the same face in a row
        // count once. A face that comes back after another one is listed again, so a wrong order
        // stays visible.
        std::vector<int> faces;
        for (const RenderTargetSetup& setup : m_LoopDevice->setups)
            if (setup.cubemapFace >= 0 && (faces.empty() || faces.back() != setup.cubemapFace))
                faces.push_back(setup.cubemapFace);
        return faces;
    }
    bool m_SavedCaps[2] = {};
};

TEST_F(ProbeQueueTest, TimeSlicingSpreadsARenderOverUpdates)
{
    SetRealtimeProbes(true);
    struct Case
    {
        int slicing;
        int updates;
    };
    // Mode 1 takes eight updates, the first six with one face each. Mode 0 takes three, matching
    // the three requests it queues, and mode 2 does everything in one.
    for (const Case c : {Case{1, 8}, Case{0, 3}, Case{2, 1}})
    {
        ReflectionProbe& probe = AddRealtimeProbe();
        probe.ScheduleRender(c.slicing, nullptr, false);
        EXPECT_TRUE(probe.m_Scheduled) << c.slicing;
        std::vector<std::vector<int>> faces;
        int updates = 0;
        bool finished = false;
        // The limit of 20 turns a render that never finishes into a failed check rather than an
        // endless loop.
        while (!finished && updates < 20)
        {
            faces.push_back(FacesOfUpdate(finished));
            ++updates;
        }
        EXPECT_EQ(updates, c.updates) << c.slicing;
        EXPECT_FALSE(probe.m_Scheduled) << c.slicing;
        if (c.slicing == 1)
        {
            for (int face = 0; face < 6; ++face)
                EXPECT_EQ(faces[size_t(face)], std::vector<int>{face}) << face;
        }
        // The result is in the probe's own texture, and its targets are back
        // in the pool.
        ASSERT_NE(probe.m_RealtimeTexture, nullptr) << c.slicing;
        EXPECT_EQ(probe.m_RenderTargets, nullptr);
        // Removed so that the next mode starts with its own probe alone.
        GetReflectionProbes().RemoveProbe(&probe);
    }
    EXPECT_EQ(GetReflectionProbes().GetQueuedRequestCount(), 0u);
}

// The render manager runs the probe update after the off-screen cameras,
// and probes that refresh every frame schedule themselves there.
TEST_F(ProbeQueueTest, TheRenderManagerUpdatesTheProbesEveryFrame)
{
    SetRealtimeProbes(true);
    ReflectionProbe& probe = AddRealtimeProbe();
    probe.m_RefreshMode = 1;
    // Mode 2 finishes within a single update, so one call of the render manager is enough to see
    // the result. Nothing here calls ScheduleRender; the probe has to do so itself.
    probe.m_TimeSlicing = 2;
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_NE(probe.m_RealtimeTexture, nullptr);
    EXPECT_FALSE(probe.m_Scheduled);
    EXPECT_EQ(GetReflectionProbes().GetImmediateRequestCount(), 0u);
}

// Marks a camera that begins rendering and notes the shadow distance then.
float s_ShadowDistanceDuringRender = -1.0f;
// A plain function, because the same pointer is needed to unregister it. It reports through a
// static that starts at -1; the quality settings store no negative distance, so -1 would mean that
// it never ran.
void MarkRenderedCamera(void* camera, float, float, float)
{
    static_cast<Camera*>(camera)->SetDepth(42.0f);
    s_ShadowDistanceDuringRender = GetQualitySettings().GetShadowDistance();
}

// A planar probe captures once with an orthographic camera in front of it,
// into a 2D target; the shadow distance is the probe's only meanwhile.
TEST_F(ProbeQueueTest, APlanarProbeCapturesOrthographicallyInFrontOfItself)
{
    ReflectionProbe& probe = AddRealtimeProbe();
    probe.m_Type = ReflectionProbe::kTypePlanar;
    probe.m_Transform->SetLocalScale(Vector3f(4, 2, 1));
    probe.m_NearClip = 0.5f;
    probe.m_ShadowDistance = -3.0f;
    probe.m_BackgroundColor = ColorRGBAf(0.5f, 2.0f, -1.0f, 0.2f);
    // Type and scale were set after AddProbe, so only this rebuild moves the probe into the planar
    // data.
    GetReflectionProbes().RebuildProbeData();
    ASSERT_EQ(GetReflectionProbes().GetPlanarData().size(), 1u);
    // The axes are divided by the scale: 1/4 along x and 1/2 along y.
    EXPECT_EQ(GetReflectionProbes().GetPlanarData()[0].axisX, Vector3f(0.25f, 0, 0));
    EXPECT_EQ(GetReflectionProbes().GetPlanarData()[0].axisY, Vector3f(0, 0.5f, 0));
    const float shadowDistance = m_Quality->GetShadowDistance();
    GlobalCallbacks::Get().beforeCameraRender.Register(MarkRenderedCamera);
    // The mask 63 has six face bits set, but a planar probe still captures just once.
    GetReflectionProbes().RenderProbeFaces(probe, 63);
    GlobalCallbacks::Get().beforeCameraRender.Unregister(MarkRenderedCamera);
    EXPECT_EQ(s_ShadowDistanceDuringRender, 0.0f) << "a negative distance captures without shadows";
    Camera& camera = *GetReflectionProbes().GetProbeCamera();
    EXPECT_TRUE(camera.GetOrthographic());
    // Follows from the scale (4, 2, 1): the size is the y scale 2, and the aspect is 4 / 2.
    EXPECT_EQ(camera.GetOrthographicSize(), 2.0f);
    EXPECT_EQ(camera.GetAspect(), 2.0f);
    EXPECT_EQ(camera.GetPosition(), Vector3f(0, 0, 0.5f));
    EXPECT_EQ(camera.GetDepth(), 42.0f) << "the camera rendered";
    EXPECT_FALSE(camera.GetEnabled());
    // The background quantised to 8 bits per channel, opaque.
    const ColorRGBAf background = camera.GetBackgroundColor();
    // 0.5 * 255 = 127.5 rounds up to 128. The channels 2 and -1 are clamped to 1 and 0, and the
    // stored alpha 0.2 is replaced by 1.
    EXPECT_EQ(background.r, 128.0f / 255.0f);
    EXPECT_EQ(background.g, 1.0f);
    EXPECT_EQ(background.b, 0.0f);
    EXPECT_EQ(background.a, 1.0f);
    // The probe's distance is written into the shared quality settings for the capture, so the old
    // one has to be back afterwards.
    EXPECT_EQ(m_Quality->GetShadowDistance(), shadowDistance);
    ASSERT_NE(probe.m_RenderTargets, nullptr);
    EXPECT_EQ(probe.m_RenderTargets->a->GetDimension(), 2);
}

TEST_F(ProbeQueueTest, RequestsWaitWhileRealtimeProbesAreOff)
{
    SetRealtimeProbes(false);
    ReflectionProbe& probe = AddRealtimeProbe();
    probe.ScheduleRender(0, nullptr, false);
    // Scheduling again while scheduled answers the same frame, adds nothing.
    probe.ScheduleRender(0, nullptr, false);
    // Time slicing 0 queues three requests for one render, so a second ScheduleRender that was not
    // ignored would make it six.
    EXPECT_EQ(GetReflectionProbes().GetQueuedRequestCount(), 3u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(GetReflectionProbes().Update());
    EXPECT_EQ(GetReflectionProbes().GetQueuedRequestCount(), 3u);
    SetRealtimeProbes(true);
    GetReflectionProbes().Update();
    // One update handles one request, so two are left. The probe is then removed in TearDown with
    // its render unfinished.
    EXPECT_EQ(GetReflectionProbes().GetQueuedRequestCount(), 2u);
}

TEST_F(ProbeQueueTest, OneBounceCapturesWithEveryProbeReadingBlack)
{
    SetRealtimeProbes(true);
    m_Settings->m_ReflectionBounces = 1;
    // The sky draws during the capture: what the probe data holds then.
    m_Settings->SetSkyboxMaterial(MakeMaterial(MakeUnlitShader("T/Sky")));
    m_LoopDevice->recordBuffers = true;
    ReflectionProbe& other = AddProbe(Vector3f(10, 0, 0), Vector3f(2, 2, 2));
    ReflectionProbe& probe = AddRealtimeProbe();
    probe.m_ClearFlags = 1;
    const int64_t black = BuiltinTextures::GetBlackCubeTextureID().GetID();
    std::set<int64_t> seen;
    // The callback refers to locals of this test, so it is cleared as soon as the update is over
    // and cannot run after they are gone.
    m_LoopDevice->onDraw = [&] {
        for (const ProbeData& data : GetReflectionProbes().GetCubeData())
            seen.insert(data.textureID);
    };
    // Mode 2 completes in one update, so the whole capture happens while the callback is set.
    probe.ScheduleRender(2, nullptr, false);
    EXPECT_TRUE(GetReflectionProbes().Update());
    m_LoopDevice->onDraw = nullptr;
    // An exact set: it fails if a draw saw another texture, and also if nothing was drawn at all.
    EXPECT_EQ(seen, std::set<int64_t>{black});
    // The black textures are for the capture only, so the other probe's entry must hold its own
    // cube again. Its place is looked up by m_DataIndex, since the order of the data is up to the
    // manager.
    EXPECT_EQ(GetReflectionProbes().GetCubeData()[size_t(other.m_DataIndex)].textureID, IDOf(other));
    ReleaseSkyboxBuffers();
}

} // namespace
