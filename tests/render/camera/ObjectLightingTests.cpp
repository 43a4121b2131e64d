// The lighting a forward object gets while no light is registered: the
// object light set of an empty list, the base-pass lights, the shadow and
// lightmap keywords and the lightmap decode values.
#include "RenderLoopSupport.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ObjectLighting.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"

namespace
{
using namespace renderlooptest;

class ObjectLightingTest : public RenderLoopTest
{
protected:
    Vector4f Builtin(const char* name)
    {
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(LookupBuiltinVector(name));
    }
};

// Light sets of one object at the origin (bounds half-size 1) from a list
// of active lights given as (type, render mode, importance) in list order.
class LightSetTest : public ObjectLightingTest
{
protected:
    struct Entry
    {
        int type;
        int renderMode;
        float importance;
    };
    void SetUp() override
    {
        ObjectLightingTest::SetUp();
        m_Node.renderer = &m_Renderer;
        m_Node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        for (int i = 0; i < 27; ++i)
            m_Context.ambientSH[i] = 0.25f;
    }
    // The active lights (a directional first light becomes the main light)
    // and the object's list of them.
    void MakeLights(std::initializer_list<Entry> entries)
    {
        m_Lights.clear();
        m_Active.Clear();
        m_Pairs.clear();
        int index = 0;
        for (const Entry& entry : entries)
        {
            m_Lights.push_back(std::make_unique<Light>());
            Light& light = *m_Lights.back();
            light.m_Type = entry.type;
            light.m_RenderMode = entry.renderMode;
            light.m_Range = 10.0f;
            light.Precalc();
            light.SetWorldTransform(Vector3f(float(index) + 3.0f, 0, 0), Quaternionf::identity());
            ActiveLight& active = m_Active.Add();
            active.light = &light;
            active.type = entry.type;
            active.renderMode = entry.renderMode;
            active.cullingMask = 0xFFFFFFFFu;
            active.importance = entry.importance;
            m_Pairs.push_back(ObjectLightPair{index, entry.importance});
            ++index;
        }
        m_Active.hasMainLight = !m_Lights.empty() && m_Lights[0]->m_Type == kLightDirectional;
    }
    const ObjectLightSet& Build()
    {
        m_Buffer.clear();
        BuildObjectLightSet(m_Buffer, m_Pairs.data(), int(m_Pairs.size()), m_Active, m_Node, m_Context);
        return *reinterpret_cast<const ObjectLightSet*>(m_Buffer.data());
    }
    std::vector<const Light*> Pixel(const ObjectLightSet& set)
    {
        std::vector<const Light*> out;
        for (int i = 0; i < set.pixelLightCount; ++i)
            out.push_back(set.GetPixelLight(i)->light);
        return out;
    }
    std::vector<const Light*> Vertex(const ObjectLightSet& set)
    {
        std::vector<const Light*> out;
        for (int i = 0; i < set.vertexLightCount; ++i)
            out.push_back(set.GetVertexLight(i)->light);
        return out;
    }
    const Light* L(int i) { return m_Lights[size_t(i)].get(); }

    std::vector<std::string> m_Draws;
    LogRenderer m_Renderer{m_Draws, "r"};
    RenderNode m_Node;
    ObjectLightSetContext m_Context;
    ActiveLights m_Active{kMemTempAlloc};
    std::vector<std::unique_ptr<Light>> m_Lights;
    std::vector<ObjectLightPair> m_Pairs;
    dynamic_array<uint8_t, 8> m_Buffer{kMemTempAlloc};
};

// Budget 2, three automatic point lights of importance 10, 9 and 2: the
// second fills the budget and fades by 7 / 8.001, handing the rest to the
// first vertex light (itself); the third follows; the last vertex fade stays.
// With budget 1 the first light fills it at list position 0: no fade.
TEST_F(LightSetTest, PixelLightsCrossFadeAtTheBudget)
{
    MakeLights({{kLightPoint, 0, 10.0f}, {kLightPoint, 0, 9.0f}, {kLightPoint, 0, 2.0f}});
    m_Context.pixelLightBudget = 2;
    const ObjectLightSet& two = Build();
    EXPECT_EQ(two.mainLight, nullptr);
    EXPECT_EQ(Pixel(two), (std::vector<const Light*>{L(0), L(1)}));
    EXPECT_EQ(Vertex(two), (std::vector<const Light*>{L(1), L(2)}));
    EXPECT_FLOAT_EQ(two.lastPixelLightFade, 7.0f / 8.001f);
    EXPECT_EQ(two.lastVertexLightFade, 1.0f);

    m_Context.pixelLightBudget = 1;
    const ObjectLightSet& one = Build();
    EXPECT_EQ(Pixel(one), (std::vector<const Light*>{L(0)}));
    EXPECT_EQ(Vertex(one), (std::vector<const Light*>{L(1), L(2)}));
    EXPECT_EQ(one.lastPixelLightFade, 1.0f);
    EXPECT_EQ(one.lastVertexLightFade, 1.0f);

    // Six lights and budget 1: four vertex lights, the fifth beyond them fades
    // the last one, the sixth goes to the SH.
    MakeLights({{kLightPoint, 0, 10.0f}, {kLightPoint, 0, 8.0f}, {kLightPoint, 0, 7.0f}, {kLightPoint, 0, 6.0f},
                {kLightPoint, 0, 5.0f}, {kLightPoint, 0, 1.0f}});
    const ObjectLightSet& six = Build();
    EXPECT_EQ(Vertex(six), (std::vector<const Light*>{L(1), L(2), L(3), L(4)}));
    // k = 4: (5 - 1) / (6 - 1 + 0.001).
    EXPECT_FLOAT_EQ(six.lastVertexLightFade, 4.0f / 5.001f);
    EXPECT_NE(six.sh[0], 0.25f);
}

// Important lights take pixel slots beyond the budget and start no fade;
// not-important ones never do.
TEST_F(LightSetTest, ImportantLightsKeepTheirPixelSlots)
{
    MakeLights({{kLightPoint, 1, 1009.0f}, {kLightPoint, 1, 1008.0f}, {kLightPoint, 0, 10.0f},
                {kLightPoint, 2, -990.0f}});
    m_Context.pixelLightBudget = 1;
    const ObjectLightSet& set = Build();
    EXPECT_EQ(Pixel(set), (std::vector<const Light*>{L(0), L(1)}));
    EXPECT_EQ(Vertex(set), (std::vector<const Light*>{L(2), L(3)}));
    EXPECT_EQ(set.lastPixelLightFade, 1.0f);
    // Without additive passes even important lights are vertex lights.
    m_Context.flags = ObjectLightSetContext::kNoAdditivePasses;
    const ObjectLightSet& noAdd = Build();
    EXPECT_EQ(noAdd.pixelLightCount, 0);
    EXPECT_EQ(noAdd.vertexLightCount, 4);
}

// The camera's main light is the base pass's; another directional light that
// is not a pixel light is folded into the SH with its colour along its
// direction; a lightmapped object gets neither vertex nor SH lights.
TEST_F(LightSetTest, MainLightSHFoldAndLightmappedObjects)
{
    MakeLights({{kLightDirectional, 0, 2.0f}, {kLightDirectional, 0, 1.0f}, {kLightPoint, 0, 0.5f}});
    m_Context.pixelLightBudget = 0;
    const ObjectLightSet& set = Build();
    EXPECT_EQ(set.mainLight, &m_Active.lights[0]);
    EXPECT_EQ(set.pixelLightCount, 0);
    EXPECT_EQ(Vertex(set), (std::vector<const Light*>{L(2)}));
    SphericalHarmonicsL2 expected;
    std::fill(expected.sh, expected.sh + 27, 0.25f);
    expected.AddDirectionalLight(-L(1)->GetForward(), L(1)->m_RenderingColor);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(set.sh[i], expected.sh[i]) << i;

    m_Context.flags = ObjectLightSetContext::kLightmapped;
    const ObjectLightSet& lightmapped = Build();
    EXPECT_EQ(lightmapped.vertexLightCount, 0);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(lightmapped.sh[i], 0.25f) << i;

    // Vertex-lit drawing: every light a vertex light, up to the device's
    // slots and 8, and no SH.
    GetGraphicsCaps().maxLights = 2;
    m_Context.flags = ObjectLightSetContext::kVertexLit;
    const ObjectLightSet& vertexLit = Build();
    EXPECT_EQ(vertexLit.mainLight, nullptr);
    EXPECT_EQ(Vertex(vertexLit), (std::vector<const Light*>{L(0), L(1)}));
    EXPECT_EQ(vertexLit.sh[0], 0.0f);
    GetGraphicsCaps().maxLights = 8;
}

// A point light folded into the SH: its colour falls off with the distance
// from the bounds centre.
TEST_F(LightSetTest, PointLightsFoldWithTheirFalloff)
{
    MakeLights({{kLightPoint, 0, 1.0f}});
    float sh[27];
    std::fill(sh, sh + 27, 0.0f);
    AddLightToSH(m_Node, m_Active.lights[0], sh, 0.5f);
    const float falloff = CalculateLightFalloff(*L(0), 9.0f);
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    expected.AddDirectionalLight(Vector3f(1, 0, 0), ColorRGBAf(falloff * 0.5f, falloff * 0.5f, falloff * 0.5f, 1));
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(sh[i], expected.sh[i]) << i;
}

TEST_F(ObjectLightingTest, AnEmptyLightListGivesTheAmbientAndNoLights)
{
    LogRenderer renderer(draws, "r");
    RenderNode node;
    node.renderer = &renderer;
    ActiveLights lights(kMemTempAlloc);
    ObjectLightSetContext context;
    context.pixelLightBudget = 4;
    for (int i = 0; i < 27; ++i)
        context.ambientSH[i] = float(i);
    dynamic_array<uint8_t, 8> buffer(kMemTempAlloc);
    BuildObjectLightSet(buffer, nullptr, 0, lights, node, context);
    // A second set follows the first at its header's size.
    context.flags = ObjectLightSetContext::kVertexLit;
    BuildObjectLightSet(buffer, nullptr, 0, lights, node, context);
    ASSERT_EQ(buffer.size(), 2 * sizeof(ObjectLightSet));
    const ObjectLightSet& set = *reinterpret_cast<const ObjectLightSet*>(buffer.data());
    EXPECT_EQ(set.mainLight, nullptr);
    EXPECT_EQ(set.pixelLightCount, 0);
    EXPECT_EQ(set.vertexLightCount, 0);
    EXPECT_EQ(set.lastPixelLightFade, 1.0f);
    EXPECT_EQ(set.lastVertexLightFade, 1.0f);
    EXPECT_EQ(set.sh[26], 26.0f);
    // Vertex-lit objects take no ambient SH.
    const ObjectLightSet& vertexLit = *reinterpret_cast<const ObjectLightSet*>(buffer.data() + sizeof(ObjectLightSet));
    EXPECT_EQ(vertexLit.sh[26], 0.0f);

    GlobalShaderProperties& state = GetGlobalShaderProperties();
    state.keywords.Enable(kKeywordVertexLightOn);
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(LookupBuiltinVector("_LightColor0"), Vector4f(1, 1, 1, 1));
    SetupForwardBaseLights(set, state);
    EXPECT_FALSE(state.keywords.IsEnabled(kKeywordVertexLightOn));
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0, 0, 0, 0));
}

TEST_F(ObjectLightingTest, ShadowAndLightmapKeywords)
{
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    state.keywords.Enable(kKeywordShadowsScreen);
    state.keywords.Enable(kKeywordShadowsSoft);
    ResetShadowKeywords(state);
    for (int keyword = kKeywordShadowsOff; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        EXPECT_EQ(state.keywords.IsEnabled(keyword), keyword == kKeywordShadowsOff) << keyword;

    struct Case
    {
        uint16_t staticIndex, dynamicIndex;
        int lightmap, dynamicLightmap;
    } cases[] = {
        {0xFFFF, 0xFFFF, kKeywordLightmapOff, kKeywordDynamicLightmapOff},
        {0xFFFE, 0xFFFF, kKeywordLightmapOff, kKeywordDynamicLightmapOff},
        {0, 0xFFFF, kKeywordLightmapOn, kKeywordDynamicLightmapOff},
        {0xFFFF, 2, kKeywordLightmapOff, kKeywordDynamicLightmapOn},
    };
    for (const Case& c : cases)
    {
        SetupRendererLightmaps(nullptr, c.staticIndex, c.dynamicIndex, state);
        for (int keyword = kKeywordLightmapOff; keyword <= kKeywordDynamicLightmapOn; ++keyword)
            EXPECT_EQ(state.keywords.IsEnabled(keyword),
                      keyword == c.lightmap || keyword == c.dynamicLightmap || keyword == kKeywordDirLightmapOff)
                << c.staticIndex << " " << c.dynamicIndex << " keyword " << keyword;
    }

    // Without lightmaps: the decode values of an unencoded texture, and the
    // dynamic lightmap's by colour space.
    SetupLightmapDecodeValues(nullptr);
    EXPECT_EQ(Builtin("quarn_Lightmap_HDR"), Vector4f(1.0f, 0.01f, 0.0f, 0.0f));
    EXPECT_EQ(Builtin("quarn_DynamicLightmap_HDR"), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));
}
} // namespace
