// The lighting a forward object gets while no light is registered: the
// object light set of an empty list, the base-pass lights, the shadow and
// lightmap keywords and the lightmap decode values.
#include "RenderLoopSupport.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/lighting/ActiveLights.h"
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
