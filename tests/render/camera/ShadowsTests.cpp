// Shadow maps: size, format, filtering and memory budget, cascade splits,
// point and spot light views, caster sort keys, keywords and the cascade
// data of the receivers.
#include "RenderLoopSupport.h"
#include "core/math/AABB.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/camera/ForwardShadows.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/camera/RenderBufferManager.h"
#include "render/shaders/ScriptMapper.h"
#include "scene/Transform.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/ShadowCulling.h"
#include "render/lighting/Shadows.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include <algorithm>
#include <random>

namespace
{
using namespace renderlooptest;

class ShadowsTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 1024.0f;
        caps.maxRenderTextureSize = 8192;
        caps.maxCubeMapSize = 4096;
    }
    QualitySetting& Quality() { return const_cast<QualitySetting&>(m_Quality->GetCurrent()); }
    static bool Keyword(int keyword) { return GetGlobalShaderProperties().keywords.IsEnabled(keyword); }
    static Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index);
    }
};

TEST_F(ShadowsTest, MapSizeFollowsLightTypeResolutionAndMemory)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        int type;
        float rect;   // screen rect side in pixels (spot, point)
        int shift;
        float memoryMB;
        int expected;
    } cases[] = {
        // int(1136 x 3.8) = 4316 -> 8192, capped at 4096 with 1 GB.
        {kLightDirectional, 0, 0, 1024, 4096},
        {kLightDirectional, 0, 3, 1024, 1024},
        {kLightDirectional, 0, 0, 479, 2048},
        {kLightDirectional, 0, 10, 1024, 32},
        {kLightSpot, 1, 0, 1024, 16},
        {kLightSpot, 300, 0, 1024, 1024},   // 2 x 300 -> 1024
        {kLightSpot, 1500, 0, 1024, 2048},
        {kLightSpot, 1500, 0, 256, 1024},
        {kLightPoint, 2, 0, 1024, 16},
        {kLightPoint, 300, 0, 1024, 512},
        {kLightPoint, 3000, 0, 1024, 1024},
        {kLightPoint, 3000, 0, 256, 512},
        {kLightArea, 300, 0, 1024, 128},
    };
    for (const Case& c : cases)
    {
        caps.videoMemoryMB = c.memoryMB;
        EXPECT_EQ(c.expected, CalculateShadowMapSize(c.type, 1136, 640, c.rect, c.rect / 2, c.shift, caps))
            << "type " << c.type << " rect " << c.rect << " shift " << c.shift << " memory " << c.memoryMB;
    }
    caps.videoMemoryMB = 1024;
    caps.maxRenderTextureSize = 1024;
    caps.maxCubeMapSize = 256;
    EXPECT_EQ(1024, CalculateShadowMapSize(kLightDirectional, 1136, 640, 0, 0, 0, caps));
    EXPECT_EQ(1024, CalculateShadowMapSize(kLightSpot, 1136, 640, 1500, 1500, 0, caps));
    EXPECT_EQ(256, CalculateShadowMapSize(kLightPoint, 1136, 640, 3000, 3000, 0, caps));
}

TEST_F(ShadowsTest, MemoryBudgetHalvesTheMapAndGivesNoneBelowFiveTexels)
{
    // 4096^2 with a 24-bit depth buffer: 64 MB; 30 % of 100 MB is 30 MB:
    // one halving to 16 MB.
    int w = 4096, h = 4096;
    EXPECT_TRUE(ApplyShadowMapMemoryBudget(w, h, 1, false, 100.0f, 0));
    EXPECT_EQ(2048, w);
    EXPECT_EQ(2048, h);
    // 15 MB of 50 MB: two halvings.
    w = h = 4096;
    EXPECT_TRUE(ApplyShadowMapMemoryBudget(w, h, 1, false, 50.0f, 0));
    EXPECT_EQ(1024, w);
    // The bytes the device already holds count against the budget, in
    // 64 bits: 3 GiB held of 4 GiB leaves 1 GiB, 307 MB for the map.
    w = h = 16384;
    EXPECT_TRUE(ApplyShadowMapMemoryBudget(w, h, 1, false, 4096.0f, int64_t(3) << 30));
    EXPECT_EQ(8192, w);
    // Nothing free: the map shrinks below 5 texels.
    w = h = 64;
    EXPECT_FALSE(ApplyShadowMapMemoryBudget(w, h, 1, false, 1.0f, int64_t(2) << 20));
    // A cube counts six colour faces.
    EXPECT_EQ(int64_t(512) * 512 * (4 * 6 + 4), EstimateShadowMapBytes(512, 512, 14, true));
    EXPECT_EQ(int64_t(512) * 256 * 4, EstimateShadowMapBytes(512, 256, 3, false));
}

TEST_F(ShadowsTest, FormatTableAndFilterMode)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    std::fill(std::begin(caps.supportsRenderTextureFormat), std::end(caps.supportsRenderTextureFormat), false);
    caps.hasNativeShadowMaps = true;
    EXPECT_EQ(3, ChooseShadowMapFormat(kLightDirectional, caps));
    EXPECT_EQ(3, ChooseShadowMapFormat(kLightSpot, caps));
    caps.hasNativeShadowMaps = false;
    EXPECT_EQ(1, ChooseShadowMapFormat(kLightSpot, caps));

    caps.hasRenderToCubemap = false;
    caps.supportsRenderTextureFormat[14] = true;
    EXPECT_EQ(-1, ChooseShadowMapFormat(kLightPoint, caps));
    caps.hasRenderToCubemap = true;
    EXPECT_EQ(14, ChooseShadowMapFormat(kLightPoint, caps));
    caps.supportsRenderTextureFormat[14] = false;
    caps.supportsRenderTextureFormat[12] = true;
    caps.supportsRenderTextureFormat[15] = true;
    EXPECT_EQ(12, ChooseShadowMapFormat(kLightPoint, caps));
    caps.supportsRenderTextureFormat[12] = false;
    EXPECT_EQ(15, ChooseShadowMapFormat(kLightPoint, caps));
    caps.supportsRenderTextureFormat[15] = false;
    EXPECT_EQ(-1, ChooseShadowMapFormat(kLightPoint, caps));
    caps.pointLightShadowsNeedRGBA = true;
    caps.supportsRenderTextureFormat[14] = true;
    EXPECT_EQ(-1, ChooseShadowMapFormat(kLightPoint, caps));
    caps.supportsRenderTextureFormat[0] = true;
    EXPECT_EQ(0, ChooseShadowMapFormat(kLightPoint, caps));

    caps.hasScreenSpaceShadowCollection = false;
    EXPECT_EQ(0, ChooseShadowMapFilterMode(3, false, caps));
    EXPECT_EQ(1, ChooseShadowMapFilterMode(3, true, caps));
    caps.alwaysFilterNativeShadowMaps = true;
    EXPECT_EQ(1, ChooseShadowMapFilterMode(3, false, caps));
    EXPECT_EQ(0, ChooseShadowMapFilterMode(1, false, caps));
    caps.hasScreenSpaceShadowCollection = true;
    EXPECT_EQ(1, ChooseShadowMapFilterMode(1, false, caps));
    caps.noFilterNativeShadowMaps = true;
    EXPECT_EQ(0, ChooseShadowMapFilterMode(1, true, caps));
    EXPECT_EQ(1, ChooseShadowMapFilterMode(3, true, caps));
}

TEST_F(ShadowsTest, CascadeSplitsAndLayout)
{
    Quality().shadowCascade2Split = 0.25f;
    Quality().shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.5f);
    float d[5], f[5];
    CalculateCascadeSplits(1, d, f, 1.0f, 101.0f);
    EXPECT_FLOAT_EQ(1.0f, d[0]);
    EXPECT_FLOAT_EQ(101.0f, d[1]);
    EXPECT_FLOAT_EQ(101.0f * 1.01f, d[2]);
    EXPECT_FLOAT_EQ(101.0f * 1.01f * 1.01f * 1.01f, d[4]);
    EXPECT_FLOAT_EQ(1.0f, f[1]);
    EXPECT_FLOAT_EQ(1.01f, f[2]);

    CalculateCascadeSplits(2, d, f, 1.0f, 101.0f);
    EXPECT_FLOAT_EQ(0.25f, f[1]);
    EXPECT_FLOAT_EQ(26.0f, d[1]);
    EXPECT_FLOAT_EQ(101.0f, d[2]);
    EXPECT_FLOAT_EQ(101.0f * 1.01f, d[3]);
    EXPECT_FLOAT_EQ(1.01f * 1.01f, f[4]);

    CalculateCascadeSplits(4, d, f, 1.0f, 101.0f);
    const float expected[5] = {1.0f, 11.0f, 21.0f, 51.0f, 101.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(expected[i], d[i]) << i;
    EXPECT_FLOAT_EQ(0.5f, f[3]);
    EXPECT_FLOAT_EQ(1.0f, f[4]);

    int columns = 0, rows = 0;
    GetCascadeLayout(1, columns, rows);
    EXPECT_EQ(1, columns);
    EXPECT_EQ(1, rows);
    GetCascadeLayout(2, columns, rows);
    EXPECT_EQ(2, columns);
    EXPECT_EQ(1, rows);
    GetCascadeLayout(4, columns, rows);
    EXPECT_EQ(2, columns);
    EXPECT_EQ(2, rows);
}

TEST_F(ShadowsTest, PointLightFacesTakeTheRowTableAndCullCastersBySide)
{
    const float rows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    const Vector3f axes[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    const Vector3f position(2, 3, 4);
    const float range = 10.0f;
    Matrix4x4f projection;
    CalculatePointLightFaceProjection(range, projection);
    // A small caster 5 units along +X from the light.
    const AABB caster(Vector3f(7, 3, 4), Vector3f(0.5f, 0.5f, 0.5f));
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f view;
        CalculatePointLightFaceView(face, position, view);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rows[face][r][c], view.Get(r, c)) << "face " << face << " row " << r;
        // The face's own axis is straight ahead (down -z in view space).
        const Vector3f ahead = view.MultiplyPoint3(position + axes[face]);
        EXPECT_NEAR(0.0f, ahead.x, 1e-6f);
        EXPECT_NEAR(0.0f, ahead.y, 1e-6f);
        EXPECT_NEAR(-1.0f, ahead.z, 1e-6f);
        Matrix4x4f viewProjection;
        MultiplyMatrices4x4(&projection, &view, &viewProjection);
        EXPECT_EQ(face == 0, IsCasterInPointLightFace(viewProjection, caster)) << "face " << face;
    }
    EXPECT_FLOAT_EQ(0.01f, GetPointLightShadowNear(range));
    EXPECT_FLOAT_EQ(0.005f, GetPointLightShadowNear(0.5f));
    EXPECT_FLOAT_EQ(10.1f, GetPointLightShadowFar(range));
}

TEST_F(ShadowsTest, SpotLightMatrixMapsTheConeAndBiasDoublesOnOpenGL)
{
    Light light;
    light.m_Type = kLightSpot;
    light.SetRange(20.0f);
    light.SetSpotAngle(60.0f);
    light.m_ShadowBias = 0.05f;
    // Looking down +x from (1, 2, 3).
    light.SetWorldTransform(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    light.Precalc();
    Matrix4x4f view, projection, viewProjection;
    CalculateSpotLightShadowMatrices(light, view, projection);
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    auto clip = [&](const Vector3f& p) {
        const Vector4f v = viewProjection.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
        return Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
    };
    // The axis at the far plane maps to the centre of the far plane; a point
    // on the cone's edge (30 degrees off the axis) to the side of the map.
    const Vector3f farCentre = clip(Vector3f(21, 2, 3));
    EXPECT_NEAR(0.0f, farCentre.x, 1e-4f);
    EXPECT_NEAR(0.0f, farCentre.y, 1e-4f);
    EXPECT_NEAR(1.0f, farCentre.z, 1e-4f);
    const float side = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const Vector3f edge = clip(Vector3f(11, 2 + side, 3));
    EXPECT_NEAR(1.0f, std::fabs(edge.y), 1e-4f);
    EXPECT_NEAR(-1.0f, clip(Vector3f(1.8f, 2, 3)).z, 1e-4f);   // near = 0.04 x range
    EXPECT_FLOAT_EQ(0.1f, GetSpotLightShadowBias(light, true));
    EXPECT_FLOAT_EQ(0.05f, GetSpotLightShadowBias(light, false));
}

TEST_F(ShadowsTest, CasterKeysOrderTwoSidedThenMaterialMeshAndDepth)
{
    struct Part
    {
        bool twoSided;
        uint32_t material;
        uint32_t mesh;
        float depth;
    } parts[] = {
        {false, 5, 1, 0.5f}, {false, 2, 9, 0.9f}, {true, 7, 3, 0.2f}, {false, 2, 1, 0.8f},
        {false, 2, 1, 0.1f}, {true, 1, 3, 0.9f},  {false, 0xFFFFFFFFu, 0, 2.0f}, {false, 2, 1, -1.0f},
    };
    std::vector<ShadowCasterSortItem> items;
    for (int i = 0; i < int(std::size(parts)); ++i)
        items.push_back({MakeShadowCasterSortKey(parts[i].twoSided, parts[i].material, parts[i].mesh,
                                                 parts[i].depth),
                         i, 0});
    SortShadowCasterItems(items.data(), int(items.size()));
    std::vector<int> order;
    for (const ShadowCasterSortItem& item : items)
        order.push_back(item.casterIndex);
    EXPECT_EQ((std::vector<int>{5, 2, 7, 4, 3, 1, 0, 6}), order);
    // The depth is clamped and quantized to 14 bits in the low bits.
    EXPECT_EQ(16383, MakeShadowCasterSortKey(false, 0, 0, 5.0f));
    EXPECT_EQ((int64_t(3) << 32) + (int64_t(4) << 16) + 8191, MakeShadowCasterSortKey(false, 3, 4, 0.5f));
    EXPECT_LT(MakeShadowCasterSortKey(true, 0x7FFFFFFF, 0xFFFF, 1.0f), MakeShadowCasterSortKey(false, 0, 0, 0.0f));
}

TEST_F(ShadowsTest, ShadowKeywordRules)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    caps.hasNativeShadowMaps = true;
    caps.hasScreenSpaceShadowCollection = true;
    Quality().shadowProjection = 1;

    // A spot light keeps its light keyword and samples the depth map natively.
    Light spot;
    spot.m_Type = kLightSpot;
    spot.Precalc();
    spot.UpdateLightTexture();
    SetLightKeyword(spot, state);
    ResetShadowKeywords(state);
    SetShadowKeywords(state, kLightSpot, 1, false, true);
    EXPECT_TRUE(Keyword(kKeywordSpot));
    EXPECT_TRUE(Keyword(kKeywordShadowsDepth));
    EXPECT_TRUE(Keyword(kKeywordShadowsNative));
    EXPECT_FALSE(Keyword(kKeywordShadowsOff));
    EXPECT_FALSE(Keyword(kKeywordShadowsSplitSpheres));

    // Point lights: cube, never native.
    SetShadowKeywords(state, kLightPoint, 2, false, true);
    EXPECT_TRUE(Keyword(kKeywordShadowsCube));
    EXPECT_FALSE(Keyword(kKeywordShadowsNative));
    EXPECT_FALSE(Keyword(kKeywordShadowsDepth));
    EXPECT_TRUE(Keyword(kKeywordShadowsSoft));
    SetShadowKeywords(state, kLightPoint, 2, false, false);
    EXPECT_FALSE(Keyword(kKeywordShadowsSoft));

    // Directional with stable fit: split spheres for the collector and the
    // receivers; the collected texture is not compared natively.
    SetShadowKeywords(state, kLightDirectional, 1, false, false);
    EXPECT_TRUE(Keyword(kKeywordShadowsSplitSpheres));
    EXPECT_TRUE(Keyword(kKeywordShadowsDepth));
    SetShadowKeywords(state, kLightDirectional, 1, true, true);
    EXPECT_TRUE(Keyword(kKeywordShadowsSplitSpheres));
    EXPECT_TRUE(Keyword(kKeywordShadowsScreen));
    EXPECT_FALSE(Keyword(kKeywordShadowsDepth));
    EXPECT_FALSE(Keyword(kKeywordShadowsNative));
    // Without a collection pass the screen receiver compares natively.
    caps.hasScreenSpaceShadowCollection = false;
    SetShadowKeywords(state, kLightDirectional, 1, true, true);
    EXPECT_TRUE(Keyword(kKeywordShadowsNative));
    // Close fit clears split spheres.
    Quality().shadowProjection = 0;
    SetShadowKeywords(state, kLightDirectional, 1, true, true);
    EXPECT_FALSE(Keyword(kKeywordShadowsSplitSpheres));

    // The single-cascade keyword is left alone.
    state.keywords.Enable(kKeywordShadowsSingleCascade);
    SetShadowKeywords(state, kLightDirectional, 1, false, true);
    EXPECT_TRUE(Keyword(kKeywordShadowsSingleCascade));
}

TEST_F(ShadowsTest, SoftShadowsAndSupport)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderTextures = true;
    caps.hasDepthTextures = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.shaderCapsLevel = 30;
    m_Quality->SetShadowDistance(40.0f);
    Quality().shadows = 1;
    EXPECT_FALSE(GetSoftShadowsEnabled());
    EXPECT_TRUE(AreShadowsSupported(true));
    Quality().shadows = 2;
    EXPECT_TRUE(GetSoftShadowsEnabled());
    caps.softShadowsUnusable = true;
    EXPECT_FALSE(GetSoftShadowsEnabled());
    caps.softShadowsUnusable = false;
    m_Quality->SetShadowDistance(0.0f);
    EXPECT_FALSE(GetSoftShadowsEnabled());
    EXPECT_FALSE(AreShadowsSupported(true));
    EXPECT_TRUE(AreShadowsSupported(false));
    Quality().shadows = 0;
    EXPECT_FALSE(AreShadowsSupported(false));
    Quality().shadows = 1;
    caps.hasDepthTextures = false;
    EXPECT_FALSE(AreShadowsSupported(false));
}

TEST_F(ShadowsTest, WorldToShadowMatricesAndCascadeData)
{
    ShadowCullData data;
    const float distances[5] = {0.3f, 5, 10, 20, 40};
    std::copy(distances, distances + 5, data.splitDistances);
    for (int i = 0; i < 4; ++i)
        data.splitSpheres[i] = Vector4f(float(i), 0, 0, float(i + 1));
    Matrix4x4f matrices[4];
    for (int i = 0; i < 4; ++i)
    {
        matrices[i].SetScale(Vector3f(1.0f / float(1 << i), 1, 1));
        matrices[i].Get(0, 3) = float(i);
    }
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    data.cascadeCount = 4;
    state.keywords.Enable(kKeywordShadowsSingleCascade);
    SetWorldToShadowMatrices(matrices, data, state);
    EXPECT_FALSE(Keyword(kKeywordShadowsSingleCascade));
    int index = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_World2Shadow2", &index));
    EXPECT_FLOAT_EQ(2.0f, GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(index).Get(0, 3));
    EXPECT_EQ(Vector4f(0.3f, 5, 10, 20), Builtin("_LightSplitsNear"));
    EXPECT_EQ(Vector4f(5, 10, 20, 40), Builtin("_LightSplitsFar"));
    EXPECT_EQ(Vector4f(2, 0, 0, 3), Builtin("quarn_ShadowSplitSpheres2"));
    EXPECT_EQ(Vector4f(1, 4, 9, 16), Builtin("quarn_ShadowSplitSqRadii"));
    const Vector4f scales = Builtin("quarn_ShadowCascadeScales");
    EXPECT_FLOAT_EQ(1.0f, scales.x);
    EXPECT_NEAR(2.0f, scales.y, 1e-5f);
    EXPECT_NEAR(8.0f, scales.w, 1e-4f);
    data.cascadeCount = 1;
    SetWorldToShadowMatrices(matrices, data, state);
    EXPECT_TRUE(Keyword(kKeywordShadowsSingleCascade));
}

// A light's shadow map drawn for a camera at the origin looking down +z, on
// a 640 x 480 screen, from one caster renderer in front of it.
class RenderShadowMapsTest : public ShadowsTest
{
protected:
    void SetUp() override
    {
        ShadowsTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.hasRenderToCubemap = true;
        caps.hasNativeShadowMaps = true;
        caps.hasScreenSpaceShadowCollection = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        RenderTexture::SetEnabled(true);
        if (GetRenderBufferManagerPtr() == nullptr)
            CreateRenderBufferManager();
        Quality().shadows = 1;
        Quality().shadowCascades = 1;
        Quality().shadowProjection = 1;
        m_Quality->SetShadowDistance(20.0f);

        m_Camera = &MakeCamera();
        CullingParameters cameraParameters;
        m_Camera->CalculateCullingParameters(cameraParameters);
        PrepareShadowCullingData(*m_Camera, cameraParameters, nullptr, -1, nullptr, m_Data);
        m_Data.screenWidth = 640;
        m_Data.screenHeight = 480;

        Shader* caster = MakeShader("Shader \"T/Caster\" { SubShader { " + PassWith("") +
                                    PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
        m_Renderer = &MakeRenderer("caster", {MakeMaterial(caster)});
        m_Bounds = AABB(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
        m_Slot.renderer = m_Renderer;
        *m_Record.parameters = cameraParameters;
        m_Record.parameters->renderers[0] = RendererList{&m_Bounds, &m_Slot, 1};
        m_Receivers = AABBMinMax(AABB(Vector3f(0, 0, 6), Vector3f(3, 3, 0.1f)));
    }
    void TearDown() override
    {
        CleanupScreenSpaceShadows();
        if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        {
            buffers->Cleanup();
            DestroyRenderBufferManager();
        }
        ShadowsTest::TearDown();
    }
    // The light of the given type with the caster listed (or not).
    RenderTexture* Render(int type, bool withCaster, const Quaternionf& rotation = Quaternionf::identity(),
                          bool forCullingView = false)
    {
        m_Light.m_Type = type;
        m_Light.m_ShadowType = 1;
        m_Light.m_ShadowResolution = 3;
        m_Light.SetRange(20.0f);
        m_Light.SetWorldTransform(Vector3f(0, 0, 0), rotation);
        m_Light.Precalc();
        m_Active.light = &m_Light;
        m_Active.type = type;
        m_Active.castsShadows = true;
        m_Active.shadowData = &m_Record;
        m_Active.screenRect = Rectf(0, 0, 0.5f, 0.5f);
        PrepareLightShadowCulling(m_Active, m_Data, *m_Record.parameters, m_Record);
        m_Record.casterCounts[0] = withCaster ? 1 : 0;
        if (withCaster)
            m_Record.casters[0][0] = 0;
        draws.clear();
        if (forCullingView)
            return RenderShadowMapsForCullingView(*m_Camera, m_Data, m_Active, m_Receivers, GetGlobalShaderProperties(),
                                                  m_Matrices);
        return RenderShadowMaps(m_Data, m_Active, m_Receivers, GetGlobalShaderProperties(), m_Matrices);
    }
    int Taken() const { return GetRenderBufferManager().GetTakenCount(); }

    Camera* m_Camera = nullptr;
    ShadowCullData m_Data;
    Light m_Light;
    ActiveLight m_Active;
    ShadowCasterCullingRecord m_Record;
    LogRenderer* m_Renderer = nullptr;
    AABB m_Bounds;
    RendererSceneSlot m_Slot;
    AABBMinMax m_Receivers;
    Matrix4x4f m_Matrices[4];
};

TEST_F(RenderShadowMapsTest, NoReceiversOrNoCastersGiveNoMapAndLeaveThePoolAsItWas)
{
    m_Receivers = AABBMinMax();
    EXPECT_EQ(nullptr, Render(kLightDirectional, true));
    m_Receivers = AABBMinMax(AABB(Vector3f(0, 0, 6), Vector3f(3, 3, 0.1f)));
    EXPECT_EQ(nullptr, Render(kLightSpot, false));
    EXPECT_EQ(0, Taken());
    EXPECT_EQ(nullptr, Render(kLightDirectional, false));
    EXPECT_EQ(0, Taken());
    // A shadow distance inside the near plane leaves no cascade to draw.
    m_Data.shadowDistance = 0.1f;
    EXPECT_EQ(nullptr, Render(kLightDirectional, true));
    EXPECT_EQ(0, Taken());
}

TEST_F(RenderShadowMapsTest, ADirectionalMapDrawsItsCasterAndRestoresTheDevice)
{
    RenderTexture* map = Render(kLightDirectional, true);
    ASSERT_NE(nullptr, map);
    EXPECT_STREQ("Shadowmap", map->GetName());
    // int(640 x 3.8) = 2432 -> 4096 with 1 GB; native shadow map format.
    EXPECT_EQ(4096, map->GetDataWidth());
    EXPECT_EQ(4096, map->GetDataHeight());
    EXPECT_EQ(3, map->GetColorFormat());
    EXPECT_EQ((std::vector<std::string>{"draw caster 0"}), draws);
    EXPECT_EQ(0.0f, GetGfxDevice().GetGlobalDepthBias());
    EXPECT_EQ(-1, GetGfxDevice().GetForceCullMode());
    // The caster's centre lands inside the map.
    const Vector4f p = m_Matrices[0].MultiplyVector4(Vector4f(0, 0, 5, 1));
    EXPECT_GT(p.x / p.w, 0.0f);
    EXPECT_LT(p.x / p.w, 1.0f);
    EXPECT_GT(p.y / p.w, 0.0f);
    EXPECT_LT(p.y / p.w, 1.0f);
    GetRenderBufferManager().ReleaseTempBuffer(map);

    // Two cascades: two square tiles side by side.
    Quality().shadowCascades = 2;
    map = Render(kLightDirectional, true);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(4096, map->GetDataWidth());
    EXPECT_EQ(2048, map->GetDataHeight());
    EXPECT_EQ(2, m_Data.cascadeCount);
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

// A stereo device whose culling view sits 2 to the left of the camera with
// a wider projection than the camera's.
class CullingViewStereoDevice : public IStereoDevice
{
public:
    void SetPaused(bool) override {}
    bool GetStereoEnabled() override { return true; }
    void BeginCamera(Camera&) override {}
    void GetCullingMatrices(Camera&, Matrix4x4f& outView, Matrix4x4f& outProjection) override
    {
        outView = view;
        outProjection = projection;
    }
    void SetEye(Camera&, int) override {}
    void GetEyeMatrices(Camera&, int, Matrix4x4f&, Matrix4x4f&) override {}
    void EndEye(Camera&, int) override {}
    void EndEyes(int) override {}
    void FinishCamera(Camera&) override {}

    Matrix4x4f view, projection;
};

// In stereo the map is fitted to the stereo device's culling view: the same
// matrices as a camera that has that view, unlike the camera's own; the
// camera keeps its matrices. Without a stereo device the camera's own view
// is used.
TEST_F(RenderShadowMapsTest, InStereoTheMapIsFittedToTheCullingView)
{
    const Quaternionf down(0.3826834f, 0, 0, 0.9238795f);   // 45 degrees about x
    RenderTexture* map = Render(kLightDirectional, true, down, true);
    ASSERT_NE(nullptr, map);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    const Matrix4x4f own = m_Matrices[0];

    CullingViewStereoDevice stereo;
    stereo.view = m_Camera->GetWorldToCameraMatrix();
    stereo.view.Get(0, 3) += 2.0f;
    stereo.projection.SetPerspective(90.0f, 640.0f / 480.0f, 0.3f, 1000.0f);
    const Matrix4x4f worldToCamera = m_Camera->GetWorldToCameraMatrix();
    const Matrix4x4f projection = m_Camera->GetProjectionMatrix();

    // The expected fit: the camera itself with the culling matrices.
    m_Camera->SetWorldToCameraMatrix(stereo.view);
    m_Camera->SetProjectionMatrix(stereo.projection);
    map = Render(kLightDirectional, true, down);
    ASSERT_NE(nullptr, map);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    const Matrix4x4f expected = m_Matrices[0];
    m_Camera->ResetWorldToCameraMatrix();
    m_Camera->ResetProjectionMatrix();

    SetStereoDeviceInterface(&stereo);
    ASSERT_TRUE(m_Camera->GetStereoEnabled());
    map = Render(kLightDirectional, true, down, true);
    SetStereoDeviceInterface(nullptr);
    ASSERT_NE(nullptr, map);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    float fromOwn = 0.0f;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(m_Matrices[0][i], expected[i], 1e-5f) << i;
        fromOwn = std::max(fromOwn, std::fabs(m_Matrices[0][i] - own[i]));
        EXPECT_EQ(m_Camera->GetWorldToCameraMatrix()[i], worldToCamera[i]) << i;
        EXPECT_EQ(m_Camera->GetProjectionMatrix()[i], projection[i]) << i;
    }
    EXPECT_GT(fromOwn, 1e-3f);
}

TEST_F(RenderShadowMapsTest, StableFitCascadesMoveByWholeTexels)
{
    // For camera positions across a range, the light-space offset of the
    // cascade's view is a whole number of texels.
    for (float x : {0.0f, 0.37f, 1.91f, -2.45f})
    {
        m_Camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(x, 0.5f * x, 0));
        CullingParameters parameters;
        m_Camera->CalculateCullingParameters(parameters);
        PrepareShadowCullingData(*m_Camera, parameters, nullptr, -1, nullptr, m_Data);
        m_Data.screenWidth = 640;
        m_Data.screenHeight = 480;
        *m_Record.parameters = parameters;
        m_Record.parameters->renderers[0] = RendererList{&m_Bounds, &m_Slot, 1};
        RenderTexture* map = Render(kLightDirectional, true, Quaternionf(0.3826834f, 0, 0, 0.9238795f));
        ASSERT_NE(nullptr, map);
        // The world origin in shadow-map texels.
        const Vector4f origin = m_Matrices[0].MultiplyVector4(Vector4f(0, 0, 0, 1));
        const double u = double(origin.x) * 4096.0, v = double(origin.y) * 4096.0;
        EXPECT_NEAR(0.0, u - std::round(u), 0.02) << x;
        EXPECT_NEAR(0.0, v - std::round(v), 0.02) << x;
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
}

TEST_F(ShadowsTest, TheCollectorFiltersSoftShadowsOnlyWithAFilterSubShaderPastTheFirst)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderCapsLevel = 30;
    m_Quality->SetShadowDistance(40.0f);
    Quality().shadows = 2;
    Shader* collector = MakeShader("Shader \"T/Collect\" { SubShader { " + PassWith("") + " } SubShader { Tags { "
                                   "\"ShadowmapFilter\"=\"PCF_5x5\" } " + PassWith("") + " } }");
    Shader* firstOnly = MakeShader("Shader \"T/CollectFirst\" { SubShader { Tags { \"ShadowmapFilter\"=\"PCF_5x5\" "
                                   "} " + PassWith("") + " } }");
    EXPECT_EQ(1, ChooseScreenShadowCollectorSubShader(*collector, 2));
    EXPECT_EQ(0, ChooseScreenShadowCollectorSubShader(*collector, 1));
    EXPECT_EQ(0, ChooseScreenShadowCollectorSubShader(*firstOnly, 2));
    // Hard shadows only at this quality level, or shader level 20: no filter.
    Quality().shadows = 1;
    EXPECT_EQ(0, ChooseScreenShadowCollectorSubShader(*collector, 2));
    Quality().shadows = 2;
    caps.shaderCapsLevel = 20;
    EXPECT_EQ(0, ChooseScreenShadowCollectorSubShader(*collector, 2));
}

TEST_F(RenderShadowMapsTest, CollectingDrawsTheQuadIntoAScreenTextureAndGivesTheMapBack)
{
    ScriptMapper* mapper = Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerInTable(kScriptMapperSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(MakeUnlitShader("Hidden/Internal-PrePassCollectShadows")),
                             "Hidden/Internal-PrePassCollectShadows");
    mapper->GetShaders().RebuildNameIndex();
    GetRenderManager().SetCurrentCamera(m_Camera);
    std::vector<std::string> detail;
    m_LoopDevice->detail = &detail;
    m_LoopDevice->immediateDraws.clear();

    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(64, 64, 2, 3, 0, 0, 1);
    ASSERT_NE(nullptr, map);
    RenderTexture* screen = CollectScreenSpaceShadows(*m_Camera, m_Light, map, 1, GetGlobalShaderProperties());
    m_LoopDevice->detail = nullptr;
    ASSERT_NE(nullptr, screen);
    EXPECT_STREQ("Screenspace ShadowMap", screen->GetName());
    EXPECT_EQ(640, screen->GetDataWidth());
    EXPECT_EQ(480, screen->GetDataHeight());
    // The map went back; the screen texture is the only one taken.
    EXPECT_EQ(1, Taken());
    EXPECT_NE(std::find(detail.begin(), detail.end(), "clear 1 1 Screenspace ShadowMap"), detail.end());
    ASSERT_EQ(1u, m_LoopDevice->immediateDraws.size());
    const auto& quad = m_LoopDevice->immediateDraws[0];
    EXPECT_EQ(kPrimitiveQuads, quad.topology);
    const Vector3f corners[4] = {Vector3f(0, 0, 0.1f), Vector3f(1, 0, 0.1f), Vector3f(1, 1, 0.1f), Vector3f(0, 1, 0.1f)};
    ASSERT_EQ(4u, quad.vertices.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], quad.vertices[size_t(i)]) << i;
    // Receivers now read the screen-space texture.
    EXPECT_TRUE(Keyword(kKeywordShadowsScreen));
    EXPECT_FALSE(Keyword(kKeywordShadowsDepth));
    GetRenderBufferManager().ReleaseTempBuffer(screen);
    SetManagerInTable(kScriptMapperSlot, nullptr);
}

TEST_F(RenderShadowMapsTest, APointLightDrawsACasterOnlyIntoTheFaceItLiesIn)
{
    // The caster at (0, 0, 5) lies on the light's +Z side: face 4 only.
    m_Active.screenRect = Rectf(0, 0, 0.2f, 0.2f);
    RenderTexture* map = Render(kLightPoint, true);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(RenderTexture::kDimensionCube, map->GetDimension());
    EXPECT_EQ((std::vector<std::string>{"draw caster 0"}), draws);
    EXPECT_EQ(Vector4f(0, 0, 0, 1.0f / 20.0f), Builtin("_LightPositionRange"));
    GetRenderBufferManager().ReleaseTempBuffer(map);
    // A spot light's single map: the caster in its cone is drawn once.
    map = Render(kLightSpot, true);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ((std::vector<std::string>{"draw caster 0"}), draws);
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

// Casters next to each other draw as one dynamic batch while they share the
// caster material, the two-sidedness, the LOD group and the LOD fade; any of
// these changing between them starts a new batch.
TEST_F(RenderShadowMapsTest, CasterBatchesBreakOnMaterialTwoSidednessAndLODGroupOrFade)
{
    Shader* casterShader = MakeShader("Shader \"T/Caster\" { SubShader { " + PassWith("") +
                                      PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    Shader* otherShader = MakeShader("Shader \"T/OtherCaster\" { SubShader { " +
                                     PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    Quarn::Material* shared = MakeMaterial(casterShader);
    Quarn::Material* other = MakeMaterial(otherShader);
    // Two LOD group managers' data of the cull, each with two groups: the
    // first manager's groups at different fades, the second's as the
    // first manager's group 0.
    const float fades[2][2] = {{0.25f, 0.75f}, {0.25f, 0.25f}};
    const uint8_t masks[2] = {1, 1};
    LODMasks lod[2];
    for (int i = 0; i < 2; ++i)
    {
        lod[i].masks = masks;
        lod[i].fades = fades[i];
        lod[i].count = 2;
    }
    enum Change
    {
        kNothing,
        kMaterial,
        kTwoSided,
        kLODGroup,
        kLODFade,
    };
    const struct
    {
        Change change;
        std::vector<std::string> expected;
    } cases[] = {
        {kNothing, {"multi a b"}},
        {kMaterial, {}},
        {kTwoSided, {"draw b 0", "draw a 0"}},
        {kLODGroup, {"draw a 0", "draw b 0"}},
        {kLODFade, {"draw a 0", "draw b 0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.change));
        LogRenderer& a = MakeRenderer("a", {shared}, true);
        LogRenderer& b = MakeRenderer("b", {c.change == kMaterial ? other : shared}, true);
        if (c.change == kTwoSided)
            b.SetCastShadows(2);
        AABB bounds[2] = {AABB(Vector3f(-0.6f, 0, 5), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0.6f, 0, 6), Vector3f(0.5f, 0.5f, 0.5f))};
        RendererSceneSlot slots[2];
        slots[0].renderer = &a;
        slots[1].renderer = &b;
        if (c.change == kLODGroup || c.change == kLODFade)
        {
            // Both at fade 0.25, from the data of two managers; or from the
            // same manager's data at two fades.
            slots[0].lodMask = slots[1].lodMask = 1;
            slots[1].lodManagerIndex = c.change == kLODGroup ? 1 : 0;
            slots[1].lodGroupIndex = c.change == kLODGroup ? 0 : 1;
        }
        m_Record.parameters->lodData = lod;
        m_Record.parameters->lodDataCount = 2;
        m_Record.parameters->renderers[0] = RendererList{bounds, slots, 2};
        m_Light.m_Type = kLightDirectional;
        m_Light.m_ShadowType = 1;
        m_Light.m_ShadowResolution = 3;
        m_Light.SetWorldTransform(Vector3f(0, 0, 0), Quaternionf::identity());
        m_Light.Precalc();
        m_Active.light = &m_Light;
        m_Active.type = kLightDirectional;
        m_Active.castsShadows = true;
        m_Active.shadowData = &m_Record;
        PrepareLightShadowCulling(m_Active, m_Data, *m_Record.parameters, m_Record);
        m_Record.casterCounts[0] = 2;
        m_Record.casters[0][0] = 0;
        m_Record.casters[0][1] = 1;
        draws.clear();
        RenderTexture* map = RenderShadowMaps(m_Data, m_Active, m_Receivers, GetGlobalShaderProperties(), m_Matrices);
        ASSERT_NE(nullptr, map);
        if (c.change == kMaterial)
        {
            // The two materials' order follows their hashes; they are never
            // one batch.
            ASSERT_EQ(2u, draws.size());
            EXPECT_NE(std::find(draws.begin(), draws.end(), "draw a 0"), draws.end());
            EXPECT_NE(std::find(draws.begin(), draws.end(), "draw b 0"), draws.end());
        }
        else
            EXPECT_EQ(c.expected, draws);
        GetRenderBufferManager().ReleaseTempBuffer(map);
        m_Record.parameters->lodData = nullptr;
        m_Record.parameters->lodDataCount = 0;
    }
}

int g_CasterCallbackCalls = 0;
int g_CasterCallbackCount = -1;
const void* g_CasterCallbackParameters = nullptr;
void RecordCasterCulling(const void* parameters, void* output)
{
    ++g_CasterCallbackCalls;
    g_CasterCallbackParameters = parameters;
    g_CasterCallbackCount = static_cast<const CullingOutput*>(output)->lists[0].count;
}

// Modules watching culling see the light's casters once the caster culling
// is done; the device's statistics count the caster parts sorted for each
// view of the map (one cascade here; six faces of a point light, of which
// the caster reaches one).
TEST_F(RenderShadowMapsTest, CullingCallbacksSeeTheCastersAndTheStatisticsCountTheirParts)
{
    GlobalCallbacks::Get().afterCulling.Register(&RecordCasterCulling);
    g_CasterCallbackCalls = 0;
    GetGfxDevice().GetFrameStats().ResetDrawStats();
    RenderTexture* map = Render(kLightDirectional, true);
    GlobalCallbacks::Get().afterCulling.Unregister(&RecordCasterCulling);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(1, g_CasterCallbackCalls);
    EXPECT_EQ(1, g_CasterCallbackCount);
    EXPECT_EQ(static_cast<const void*>(m_Record.parameters), g_CasterCallbackParameters);
    EXPECT_EQ(1, GetGfxDevice().GetFrameStats().GetDrawStats().shadowCasters);
    GetRenderBufferManager().ReleaseTempBuffer(map);

    GetGfxDevice().GetFrameStats().ResetDrawStats();
    m_Active.screenRect = Rectf(0, 0, 0.2f, 0.2f);
    map = Render(kLightPoint, true);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(1, GetGfxDevice().GetFrameStats().GetDrawStats().shadowCasters);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    // Without a shadowed light nothing is called.
    EXPECT_EQ(1, g_CasterCallbackCalls);
}

// The budget counts the device's texture bytes beside its render textures,
// in 64 bits: textures filling the video memory leave no room for a map.
TEST_F(RenderShadowMapsTest, TextureBytesOfTheDeviceCountAgainstTheMapBudget)
{
    GfxDevice& device = GetGfxDevice();
    const int64_t before = device.GetTextureMemory();
    const int64_t gib = int64_t(1) << 30;
    device.SetTextureMemory(TextureID(900001), gib + gib / 2);
    device.SetTextureMemory(TextureID(900002), gib + gib / 2);
    EXPECT_EQ(before + 3 * gib, device.GetTextureMemory());
    // A new upload of a texture replaces its figure.
    device.SetTextureMemory(TextureID(900002), gib / 2);
    EXPECT_EQ(before + 2 * gib, device.GetTextureMemory());
    EXPECT_EQ(nullptr, Render(kLightDirectional, true));
    EXPECT_EQ(0, Taken());
    device.ForgetTextureMemory(TextureID(900001));
    device.ForgetTextureMemory(TextureID(900002));
    EXPECT_EQ(before, device.GetTextureMemory());
    RenderTexture* map = Render(kLightDirectional, true);
    ASSERT_NE(nullptr, map);
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

// Close fit: each cascade covers its slice of the view clipped by the
// receivers along the light. Receivers only in the near slice leave the far
// cascade nothing: it is disabled and lends the near cascade's matrix; the
// near cascade spans the receivers' width across the light, not the slice's.
TEST_F(RenderShadowMapsTest, CloseFitCascadesCoverTheReceiversTheirSliceReaches)
{
    Quality().shadowProjection = 0;
    Quality().shadowCascades = 2;
    m_Receivers = AABBMinMax(AABB(Vector3f(0, 0, 2), Vector3f(1, 1, 0.1f)));
    m_Bounds = AABB(Vector3f(0, 0, 1.5f), Vector3f(0.25f, 0.25f, 0.25f));
    RenderTexture* map = Render(kLightDirectional, true);
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(2, m_Data.cascadeCount);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Matrices[0].m_Data[i], m_Matrices[1].m_Data[i]) << i;
    // The light shines along +z: the receivers' x range -1..1 fills the
    // cascade's tile (the left half of the map, 10 texels of margin on each
    // side of its 2048).
    const Vector4f left = m_Matrices[0].MultiplyVector4(Vector4f(-1, 0, 2, 1));
    const Vector4f right = m_Matrices[0].MultiplyVector4(Vector4f(1, 0, 2, 1));
    const float width = (right.x - left.x) * 2.0f;  // of the tile
    EXPECT_NEAR(1.0f / (1.0f + 10.0f / 2048.0f), width, 1e-3f);
    EXPECT_NEAR(0.25f, (left.x + right.x) * 0.5f, 1e-3f);
    GetRenderBufferManager().ReleaseTempBuffer(map);
}
} // namespace
