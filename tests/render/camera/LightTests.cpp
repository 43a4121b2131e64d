// Lights as the render loops use them: attenuation, renderability, the sun,
// light textures and matrices, the per-pass set-up of forward and
// fixed-function lights, scissor rectangles, halos and flares.
#include "RenderLoopSupport.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/camera/FlareManager.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/HaloManager.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightAttenuation.h"
#include "render/lighting/ObjectLighting.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture2D.h"
#include "input/ScreenManager.h"
#include "scene/Transform.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FileDataRead.h"
#include <cmath>
#include <limits>
#include <tuple>

namespace
{
using namespace renderlooptest;

// The expected values fit 1 / (1 + 25x), with a linear fade to zero from x = 0.64 up to x = 1. At
// 0.64 that is 1 / (1 + 16) = 1 / 17 with no fade yet. At 0.82 the divisor is 1 + 20.5 = 21.5 and
// the fade (1 - 0.82) / 0.36 = 0.5. At 1 and past it the result is exactly zero, so those two
// checks compare without tolerance.
TEST(LightAttenuationTest, FallsOffAndFadesOutAtTheRange)
{
    EXPECT_FLOAT_EQ(CalculateLightAttenuation(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(CalculateLightAttenuation(0.64f), 1.0f / 17.0f);
    EXPECT_FLOAT_EQ(CalculateLightAttenuation(0.82f), 0.5f / 21.5f);
    EXPECT_EQ(CalculateLightAttenuation(1.0f), 0.0f);
    EXPECT_EQ(CalculateLightAttenuation(1.5f), 0.0f);
    // The quadratic factor is 25 / range^2, so a range of 5 gives exactly 1. Several tests below
    // pick this range to keep their expected numbers simple.
    EXPECT_FLOAT_EQ(GetQuadraticAttenuation(5.0f), 1.0f);
}

// Adds a light manager and a list of owned lights to the render loop fixture. The helpers read
// back and plant the device's built-in shader values by name, so a test can compare what a set-up
// call sent.
class LightTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        CreateLightManager();
    }
    void TearDown() override
    {
        // The lights go before the manager, because a light that has joined is still linked into
        // the manager's list and unlinks itself when destroyed.
        m_Lights.clear();
        DestroyLightManager();
        RenderLoopTest::TearDown();
    }
    // The type and intensity are written straight to the fields, so Precalc has to run after them
    // to bring the derived values up to date. Pass join as false for a light that must stay out of
    // the manager's list. The returned reference stays valid when more lights are made, since the
    // vector holds pointers and not the lights themselves.
    Light& MakeLight(int type, float intensity = 1.0f, bool join = true)
    {
        m_Lights.push_back(std::make_unique<Light>());
        Light& light = *m_Lights.back();
        light.m_Type = type;
        light.m_Intensity = intensity;
        light.Precalc();
        if (join)
            light.AddToManager();
        return light;
    }
    Vector4f Builtin(const char* name)
    {
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(LookupBuiltinVector(name));
    }
    Matrix4x4f BuiltinMatrix(const char* name)
    {
        int index = -1;
        // A fatal assertion needs a function returning void, so this helper, which returns a
        // matrix, checks with EXPECT while SetBuiltinMatrix can use ASSERT.
        EXPECT_TRUE(FindBuiltinMatrixParam(name, &index));
        return GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(index);
    }
    void SetBuiltinMatrix(const char* name, const Matrix4x4f& value)
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinMatrixParam(name, &index));
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, value);
    }
    Texture2D& MakeTexture()
    {
        Texture2D* texture = Produce<Texture2D>();
        m_Assets.push_back(texture);
        return *texture;
    }
    std::vector<std::unique_ptr<Light>> m_Lights;
};

TEST_F(LightTest, Renderability)
{
    // Each row changes one aspect of a point light and gives the layer mask to test it against.
    // The rows come in pairs around a limit: a spot angle of 0.0005 fails and 0.001 passes; a
    // culling mask of 0x0F shares no bit with 0xF0, while 0x1F shares 0x10. A zero range rules out
    // a point light but not a directional one.
    struct Case
    {
        const char* what;
        std::function<void(Light&)> change;
        uint32_t mask;
        bool renderable;
    } cases[] = {
        {"a point light", [](Light&) {}, 0xFFFFFFFFu, true},
        {"spot angle 0.0005", [](Light& l) { l.m_Type = kLightSpot; l.m_SpotAngle = 0.0005f; }, 0xFFFFFFFFu, false},
        {"spot angle 0.001", [](Light& l) { l.m_Type = kLightSpot; l.m_SpotAngle = 0.001f; }, 0xFFFFFFFFu, true},
        {"point range 0", [](Light& l) { l.m_Range = 0.0f; }, 0xFFFFFFFFu, false},
        {"directional range 0", [](Light& l) { l.m_Type = kLightDirectional; l.m_Range = 0.0f; }, 0xFFFFFFFFu, true},
        {"an area light", [](Light& l) { l.m_Type = kLightArea; }, 0xFFFFFFFFu, false},
        {"baked only", [](Light& l) { l.m_ActuallyLightmapped = true; }, 0xFFFFFFFFu, false},
        {"baked and real-time", [](Light& l) { l.m_ActuallyLightmapped = true; l.m_LightmappingMode = 1; },
         0xFFFFFFFFu, true},
        {"no common layer", [](Light& l) { l.m_CullingMask = 0x0F; }, 0xF0u, false},
        {"one common layer", [](Light& l) { l.m_CullingMask = 0x1F; }, 0xF0u, true},
        {"intensity below 0.001", [](Light& l) { l.m_Intensity = 0.0009f; }, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        // A new light for each row keeps one row's change from leaking into the next.
        Light light;
        light.m_Type = kLightPoint;
        c.change(light);
        EXPECT_EQ(IsLightRenderable(light, c.mask), c.renderable) << c.what;
    }
    Light area;
    area.m_Type = kLightArea;
    // Nothing set a lightmapping mode here: the type alone makes an area light report mode 2 and
    // state 2.
    EXPECT_EQ(area.GetLightmappingMode(), 2);
    EXPECT_EQ(area.GetLightmapState(), 2);
}

TEST_F(LightTest, TheBrightestAndTheSun)
{
    // Nothing to choose from.
    EXPECT_EQ(FindBrightestLight(nullptr, 0), -1);
    EXPECT_EQ(FindSunLight(false), nullptr);

    // A not-important light is never chosen, even alone.
    Light& unimportant = MakeLight(kLightDirectional, 5.0f);
    // This light stays in the manager at intensity 5, brighter than the directional lights added
    // below, so the later sun checks also show that it is passed over.
    unimportant.m_RenderMode = kLightRenderModeNotImportant;
    EXPECT_EQ(FindSunLight(false), nullptr);
    Light* alone[] = {&unimportant};
    EXPECT_EQ(FindBrightestLight(alone, 1), -1);

    // Of two equal lights the first wins; a dark light still beats none.
    Light& first = MakeLight(kLightDirectional);
    Light& second = MakeLight(kLightDirectional);
    EXPECT_EQ(FindSunLight(false), &first);
    Light& dark = MakeLight(kLightDirectional);
    dark.m_Color = ColorRGBAf(0, 0, 0, 1);
    Light* justDark[] = {&dark};
    // The result is an index into the array, with -1 for none. A black light gives 0 here, so zero
    // brightness still counts as a candidate.
    EXPECT_EQ(FindBrightestLight(justDark, 1), 0);

    // Shadows count 16 times: a quarter as bright with shadows wins.
    second.m_Intensity = 0.25f;
    // With that weight the second light scores 0.25 * 16 = 4 against 1 for the first. Both fields
    // are written directly and nothing is recalculated, so the choice has to read them at the time
    // of the call.
    second.m_ShadowType = 1;
    EXPECT_EQ(FindSunLight(false), &second);
    // Point lights are never the sun; only renderable ones count when asked.
    MakeLight(kLightPoint, 100.0f);
    // An empty culling mask shares no layer with any camera, which makes the light not renderable.
    // It therefore stays the sun when renderability is not asked for, and gives way to the first
    // light when it is.
    second.m_CullingMask = 0;
    EXPECT_EQ(FindSunLight(false), &second);
    EXPECT_EQ(FindSunLight(true), &first);
}

TEST_F(LightTest, LightTextureMatrixKindAndKeyword)
{
    Texture2D& cookie = MakeTexture();
    Texture* attenuation = BuiltinTextures::GetAttenuationTexture();
    // Each row gives the texture, matrix kind and keyword expected for a type with and without a
    // cookie. A point light without a cookie falls back on the attenuation texture, a directional
    // one has neither texture nor matrix, and a spot light has the same keyword in both cases.
    struct Case
    {
        int type;
        bool cookie;
        Texture* texture;
        int kind;
        int keyword;
    } cases[] = {
        {kLightPoint, true, &cookie, kLightMatrixPoint, kKeywordPointCookie},
        {kLightPoint, false, attenuation, kLightMatrixPoint, kKeywordPoint},
        {kLightDirectional, true, &cookie, kLightMatrixDirectional, kKeywordDirectionalCookie},
        {kLightDirectional, false, nullptr, kLightMatrixNone, kKeywordDirectional},
        {kLightSpot, true, &cookie, kLightMatrixSpot, kKeywordSpot},
        // Without render settings there is no spot cookie to fall back on.
        {kLightSpot, false, nullptr, kLightMatrixSpot, kKeywordSpot},
    };
    for (const Case& c : cases)
    {
        Light light;
        // The type is set before SetCookie because SetCookie works out the texture, matrix kind
        // and keyword from the type the light has at that moment.
        light.m_Type = c.type;
        light.SetCookie(c.cookie ? &cookie : nullptr);
        EXPECT_EQ(light.m_LightTexture, c.texture) << c.type << " " << c.cookie;
        EXPECT_EQ(light.m_LightTextureMatrixKind, c.kind) << c.type << " " << c.cookie;
        EXPECT_EQ(light.m_LightKeyword, c.keyword) << c.type << " " << c.cookie;
    }
    // An area light keeps what it had.
    Light area;
    // A new light is a point light, so this call gives it the point cookie keyword. The change to
    // area then leaves both texture and keyword alone, which is why a point keyword is expected on
    // an area light.
    area.SetCookie(&cookie);
    area.SetType(kLightArea);
    EXPECT_EQ(area.m_LightTexture, &cookie);
    EXPECT_EQ(area.m_LightKeyword, kKeywordPointCookie);
}

TEST_F(LightTest, LightMatrices)
{
    // A spot light of 60 degrees at (1, 2, 3) looking along +z: a point on
    // its cone edge maps to +-0.5 after the divide.
    Light spot;
    spot.m_Type = kLightSpot;
    spot.m_Range = 4.0f;
    spot.m_SpotAngle = 60.0f;
    spot.Precalc();
    spot.SetWorldTransform(Vector3f(1, 2, 3), Quaternionf::identity());
    Matrix4x4f matrix;
    CalculateLightMatrix(spot, spot.m_WorldToLight, matrix);
    // Half the cone is 30 degrees, so at a depth of 2 the cone edge lies 2 * tan(30) = 1.1547 to
    // the side. The factor 0.017453292 turns degrees into radians.
    const float edge = 2.0f * std::tan(30.0f * 0.017453292f);
    for (float sign : {1.0f, -1.0f})
    {
        // The point is at z = 5, two units in front of the light. Dividing by w removes the depth,
        // so a point on the cone edge gives 0.5 at other depths too.
        const Vector4f p = matrix.MultiplyVector4(Vector4f(1 + sign * edge, 2, 3 + 2.0f, 1));
        EXPECT_NEAR(p.x / p.w, sign * 0.5f, 1e-5f);
        EXPECT_NEAR(p.y / p.w, 0.0f, 1e-5f);
    }

    // A point light scales by its range.
    Light point;
    point.m_Range = 4.0f;
    point.Precalc();
    point.SetWorldTransform(Vector3f(1, 0, 0), Quaternionf::identity());
    CalculateLightMatrix(point, point.m_WorldToLight, matrix);
    // Relative to the light at (1, 0, 0) the point is (2, 4, 0); divided by the range 4 that is
    // (0.5, 1, 0). A length of 1 in light space is thus the edge of the range.
    const Vector3f scaled = matrix.MultiplyPoint3(Vector3f(3, 4, 0));
    EXPECT_NEAR(scaled.x, 0.5f, 1e-6f);
    EXPECT_NEAR(scaled.y, 1.0f, 1e-6f);

    // A directional cookie repeats every cookie size, centred.
    Light directional;
    directional.m_Type = kLightDirectional;
    directional.m_CookieSize = 8.0f;
    directional.SetCookie(&MakeTexture());
    CalculateLightMatrix(directional, directional.m_WorldToLight, matrix);
    // Each axis is divided by the cookie size and moved by half: 2 / 8 + 0.5 = 0.75 and -2 / 8 +
    // 0.5 = 0.25. The distance along the light's direction does not matter, so z = 7 becomes 0.
    const Vector3f placed = matrix.MultiplyPoint3(Vector3f(2, -2, 7));
    EXPECT_NEAR(placed.x, 0.75f, 1e-6f);
    EXPECT_NEAR(placed.y, 0.25f, 1e-6f);
    EXPECT_EQ(placed.z, 0.0f);

    // Without a cookie a directional light writes no matrix: the forward add
    // set-up leaves `_LightMatrix0` as it was.
    Light plain;
    plain.m_Type = kLightDirectional;
    plain.Precalc();
    Matrix4x4f marker;
    // A scale of 7 is a value that neither light would write, so finding it again proves that the
    // matrix was not touched. The point light afterwards does overwrite it, with 1 / range = 0.25
    // on the diagonal.
    marker.SetScale(Vector3f(7, 7, 7));
    SetBuiltinMatrix("_LightMatrix0", marker);
    SetupForwardAddLight(plain, 1.0f, GetGlobalShaderProperties());
    EXPECT_EQ(BuiltinMatrix("_LightMatrix0").Get(0, 0), 7.0f);
    SetupForwardAddLight(point, 1.0f, GetGlobalShaderProperties());
    EXPECT_EQ(BuiltinMatrix("_LightMatrix0").Get(0, 0), 0.25f);
}

TEST_F(LightTest, ForwardAddLightSetsPositionKeywordAndFadedColour)
{
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Light& point = MakeLight(kLightPoint);
    point.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    point.SetIntensity(2.0f);
    point.SetWorldTransform(Vector3f(1, 2, 3), Quaternionf::identity());
    // The spot keyword is switched on beforehand to show that the set-up also clears the keyword
    // of an earlier light.
    state.keywords.Enable(kKeywordSpot);
    // The colour sent is colour times intensity times fade, alpha included: (1, 0.5, 0.25, 1) * 2
    // * 0.5 gives the original colour back.
    SetupForwardAddLight(point, 0.5f, state);
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(1, 2, 3, 1));
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(1.0f, 0.5f, 0.25f, 1.0f));
    // The loop steps through the keyword ids from spot to point cookie, so it depends on them
    // being numbered in a row.
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        EXPECT_EQ(state.keywords.IsEnabled(keyword), keyword == kKeywordPoint) << keyword;

    // A directional light shines from the negated forward axis.
    Light& sun = MakeLight(kLightDirectional);
    // This is a quarter turn about y, which takes the forward axis from +z to +x; negated, it
    // gives (-1, 0, 0). The w of 0 marks a direction, and the position (5, 5, 5) has no effect.
    sun.SetWorldTransform(Vector3f(5, 5, 5), Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    SetupForwardAddLight(sun, 1.0f, state);
    const Vector4f position = Builtin("_WorldSpaceLightPos0");
    EXPECT_NEAR(position.x, -1.0f, 1e-6f);
    EXPECT_NEAR(position.z, 0.0f, 1e-6f);
    EXPECT_EQ(position.w, 0.0f);
    EXPECT_TRUE(state.keywords.IsEnabled(kKeywordDirectional));
}

TEST_F(LightTest, ForwardBaseLightsFillTheFourVertexLightSlots)
{
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Light& a = MakeLight(kLightPoint);
    a.SetRange(5.0f);
    a.SetWorldTransform(Vector3f(1, 2, 3), Quaternionf::identity());
    Light& b = MakeLight(kLightPoint);
    b.SetRange(10.0f);
    b.SetColor(ColorRGBAf(0, 1, 0, 1));
    b.SetWorldTransform(Vector3f(4, 5, 6), Quaternionf::identity());
    ActiveLight activeA, activeB;
    activeA.light = &a;
    activeB.light = &b;

    // SetupForwardBaseLights receives just the header, so the light pointers have to lie directly
    // behind it in memory. Keep the array as the next member and at least as long as the light
    // counts in the header say.
    struct
    {
        ObjectLightSet header;
        const ActiveLight* lights[2];
    } set;
    std::fill(set.header.sh, set.header.sh + 27, 0.0f);
    set.header.mainLight = nullptr;
    set.header.pixelLightCount = 0;
    set.header.vertexLightCount = 2;
    set.header.lastPixelLightFade = 1.0f;
    set.header.lastVertexLightFade = 0.5f;
    set.lights[0] = &activeA;
    set.lights[1] = &activeB;
    SetupForwardBaseLights(set.header, state);
    EXPECT_TRUE(state.keywords.IsEnabled(kKeywordVertexLightOn));
    // The slots are packed by axis, with one vector holding the x of up to four lights and another
    // the z. Lights at (1, 2, 3) and (4, 5, 6) therefore give (1, 4, 0, 0) and (3, 6, 0, 0).
    EXPECT_EQ(Builtin("quarn_4LightPosX0"), Vector4f(1, 4, 0, 0));
    EXPECT_EQ(Builtin("quarn_4LightPosZ0"), Vector4f(3, 6, 0, 0));
    // Attenuation is 25 / range^2 per light: 25 / 25 = 1 and 25 / 100 = 0.25. Empty slots hold 1
    // here and get a black colour instead.
    EXPECT_EQ(Builtin("quarn_4LightAtten0"), Vector4f(1.0f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(Builtin("quarn_LightColor0"), Vector4f(1, 1, 1, 1));
    // The last vertex light takes the last vertex fade.
    EXPECT_EQ(Builtin("quarn_LightColor1"), Vector4f(0, 0.5f, 0, 0.5f));
    EXPECT_EQ(Builtin("quarn_LightColor2"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Builtin("quarn_LightColor3"), Vector4f(0, 0, 0, 0));

    // A fading last pixel light gives the first vertex light the remainder.
    set.header.lastPixelLightFade = 0.75f;
    SetupForwardBaseLights(set.header, state);
    // The remainder is 1 - 0.75 = 0.25, and it scales the white light's alpha as well as its
    // colour.
    EXPECT_EQ(Builtin("quarn_LightColor0"), Vector4f(0.25f, 0.25f, 0.25f, 0.25f));

    // Without vertex lights the keyword goes and the vectors stay.
    set.header.vertexLightCount = 0;
    SetupForwardBaseLights(set.header, state);
    EXPECT_FALSE(state.keywords.IsEnabled(kKeywordVertexLightOn));
    // These are still the positions from the call before, so the keyword is what tells whether the
    // vectors are current.
    EXPECT_EQ(Builtin("quarn_4LightPosX0"), Vector4f(1, 4, 0, 0));

    // A main light is set up as a directional light with its colour.
    Light& sun = MakeLight(kLightDirectional, 0.5f);
    ActiveLight activeSun;
    activeSun.light = &sun;
    set.header.mainLight = &activeSun;
    SetupForwardBaseLights(set.header, state);
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(-0.0f, -0.0f, -1.0f, 0.0f));
    // The light is white with intensity 0.5. The pixel light fade of 0.75 is still set in the
    // header, and the expected value shows that it does not dim the main light.
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(state.keywords.IsEnabled(kKeywordDirectional));
}

TEST_F(LightTest, FixedFunctionLights)
{
    GetGraphicsCaps().maxLights = 8;
    // The vector gets its full size at once because pointers to its elements are kept below;
    // growing it in the loop could move the elements and leave those pointers dangling.
    std::vector<ActiveLight> active(12);
    std::vector<const ActiveLight*> pointers;
    for (int i = 0; i < 12; ++i)
    {
        // The types repeat as spot, point, directional, so the first three calls cover one of
        // each. Light 1, the point light, is the one with a fade of 0.5.
        Light& light = MakeLight(i % 3 == 0 ? kLightSpot : i % 3 == 1 ? kLightPoint : kLightDirectional);
        light.SetRange(5.0f);
        light.SetWorldTransform(Vector3f(float(i), 0, 0), Quaternionf::identity());
        active[size_t(i)].light = &light;
        active[size_t(i)].fade = i == 1 ? 0.5f : 1.0f;
        pointers.push_back(&active[size_t(i)]);
    }
    m_LoopDevice->lightCalls.clear();
    SetupVertexLights(GetGfxDevice(), 12, pointers.data());
    const auto& calls = m_LoopDevice->lightCalls;
    // Twelve lights are offered but the device takes eight, so there are eight light calls with
    // indices 0 to 7 and one closing call. That one is recorded as -1 - 8 = -9, a negative number
    // that cannot be confused with a slot.
    ASSERT_EQ(calls.size(), 9u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(calls[size_t(i)].index, i);
    EXPECT_EQ(calls[8].index, -1 - 8);

    // Spot: position with w 1, its forward axis, range, 25 / range^2, angle.
    const GfxVertexLight& spot = calls[0].light;
    EXPECT_EQ(spot.position, Vector4f(0, 0, 0, 1));
    EXPECT_EQ(spot.spotDirection, Vector4f(0, 0, 1, 0));
    EXPECT_EQ(spot.quadAtten, 1.0f);
    EXPECT_EQ(spot.spotAngle, 30.0f);
    EXPECT_EQ(spot.type, kLightSpot);
    EXPECT_EQ(spot.color, Vector4f(1, 1, 1, 1));
    // Point: faded colour with alpha 1, no spot.
    const GfxVertexLight& point = calls[1].light;
    EXPECT_EQ(point.position, Vector4f(1, 0, 0, 1));
    EXPECT_EQ(point.spotDirection, Vector4f(1, 0, 0, 0));
    EXPECT_EQ(point.spotAngle, -1.0f);
    // The fade scales the colour but not the alpha, unlike the forward path, where alpha fades
    // too.
    EXPECT_EQ(point.color, Vector4f(0.5f, 0.5f, 0.5f, 1.0f));
    // Directional: the forward axis with w 0 and no attenuation.
    const GfxVertexLight& directional = calls[2].light;
    // The axis is sent as it is here, while the forward set-up sends it negated in
    // _WorldSpaceLightPos0.
    EXPECT_EQ(directional.position, Vector4f(0, 0, 1, 0));
    EXPECT_EQ(directional.quadAtten, 0.0f);

    // The cache holds until the light changes.
    Light& first = *m_Lights[0];
    EXPECT_TRUE(first.m_FixedFunctionCacheValid);
    first.SetWorldTransform(Vector3f(9, 9, 9), Quaternionf::identity());
    EXPECT_FALSE(first.m_FixedFunctionCacheValid);
    // The move above dropped the cached light, so this call has to build it again; the new
    // position in the recorded call shows that it did.
    SetupFixedFunctionLight(GetGfxDevice(), first, 0, 1.0f);
    EXPECT_EQ(m_LoopDevice->lightCalls.back().light.position, Vector4f(9, 9, 9, 1));

    // An unknown type reports and sends zeros.
    Light& odd = MakeLight(kLightPoint);
    odd.m_Type = 7;
    // A leftover range is planted in the cached light and the cache marked invalid. The zeros
    // checked below then prove that the rebuild clears old values even for a type it cannot fill
    // in.
    odd.m_FixedFunctionLight.range = 123.0f;
    odd.m_FixedFunctionCacheValid = false;
    SetupFixedFunctionLight(GetGfxDevice(), odd, 3, 1.0f);
    ASSERT_FALSE(m_Log->reports.empty());
    EXPECT_EQ(m_Log->reports.back().message, "Unsupported light type");
    const GfxVertexLight& zeros = m_LoopDevice->lightCalls.back().light;
    EXPECT_EQ(zeros.range, 0.0f);
    EXPECT_EQ(zeros.position, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(zeros.type, 0);
}

TEST_F(LightTest, ScissorRectanglesRoundAndFlip)
{
    GfxDevice& device = GetGfxDevice();
    const Rectf camera(10.0f, 20.0f, 200.0f, 100.0f);
    GetGraphicsCaps().flipBackBufferViewport = false;
    SetLightScissorRect(Rectf(0.1f, 0.25f, 0.5f, 0.5f), camera, false, device);
    // x 30 w 100, y 45 h 50.
    EXPECT_EQ(m_LoopDevice->scissorCalls.back(), "scissor 30 45 100 50");
    // With the third argument true the camera's origin is left out: 0.1 * 200 = 20 and 0.25 * 100
    // = 25, without the added 10 and 20.
    SetLightScissorRect(Rectf(0.1f, 0.25f, 0.5f, 0.5f), camera, true, device);
    EXPECT_EQ(m_LoopDevice->scissorCalls.back(), "scissor 20 25 100 50");
    // Halves round up at both edges: 0.0025 * 200 = 0.5 -> 1, to 0.5 + 100.8 -> 101.
    SetLightScissorRect(Rectf(0.0025f, 0.0f, 0.504f, 1.0f), camera, true, device);
    // The width is the difference of the rounded edges, 101 - 1 = 100. Rounding the width by
    // itself would turn 100.8 into 101.
    EXPECT_EQ(m_LoopDevice->scissorCalls.back(), "scissor 1 0 100 100");

    // On the back buffer of a device counting y from the top, y is flipped
    // against the screen height.
    CreateScreenManager();
    // A copy, not a reference, because the shared record is changed on the next lines and has to
    // be put back for later tests.
    const IPhoneScreenRecord saved = GetIPhoneScreenRecord();
    GetIPhoneScreenRecord().screenWidth = 640;
    GetIPhoneScreenRecord().screenHeight = 480;
    GetGraphicsCaps().flipBackBufferViewport = true;
    SetLightScissorRect(Rectf(0.1f, 0.25f, 0.5f, 0.5f), camera, false, device);
    // The flipped y is measured from the top of the screen to the rectangle's upper edge, 45 + 50
    // = 95. With a height of 480 that gives 385; x and the size do not change.
    EXPECT_EQ(m_LoopDevice->scissorCalls.back(),
              "scissor 30 " + std::to_string(GetScreenManager().GetHeight() - 95) + " 100 50");
    GetGraphicsCaps().flipBackBufferViewport = false;
    GetIPhoneScreenRecord() = saved;
    ReleaseScreenManager();

    RestoreScissorRect(false, RectInt(), device);
    EXPECT_EQ(m_LoopDevice->scissorCalls.back(), "no scissor");
    RestoreScissorRect(true, RectInt(1, 2, 3, 4), device);
    EXPECT_EQ(m_LoopDevice->scissorCalls.back(), "scissor 1 2 3 4");
}

TEST_F(LightTest, HalosAndFlaresFollowTheLight)
{
    HaloManager* halos = Produce<HaloManager>();
    m_Assets.push_back(halos);
    // The light finds the halo manager through this table slot, so it has to be filled before
    // SetupHalo is called. It is emptied again once the halo checks are done.
    SetManagerInTable(kHaloManagerSlot, halos);
    Light& light = MakeLight(kLightPoint, 2.0f);
    light.m_Color = ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f);
    light.m_Range = 4.0f;
    light.SetWorldTransform(Vector3f(1, 2, 3), Quaternionf::identity());

    // No halo asked for: no handle.
    light.SetupHalo();
    EXPECT_EQ(light.m_HaloHandle, 0);
    light.m_DrawHalo = true;
    light.SetupHalo();
    ASSERT_EQ(halos->GetHalos().size(), 1u);
    EXPECT_EQ(light.m_HaloHandle, halos->GetHalos()[0].handle);
    const Halo& halo = halos->GetHalos()[0];
    // Strength 0.5 encoded to sRGB is 0.7353569; times intensity 2.
    const float g = 1.055f * std::pow(0.5f, 0.41666f) - 0.055f;
    // Intensity and encoded strength scale each channel: red is 0.5 * 2 * 0.735 = 0.735 and green
    // 0.25 * 2 * 0.735 = 0.368. Comparing the packed 32-bit values includes the conversion to
    // bytes in the check.
    EXPECT_EQ(halo.color.GetUInt32(),
              ColorRGBA32::FromColorRGBAf(ColorRGBAf(0.5f * 2 * g, 0.25f * 2 * g, 0, 2 * g)).GetUInt32());
    EXPECT_EQ(halo.size, 0.5f * 4.0f);
    EXPECT_EQ(halo.layerMask, 1);
    EXPECT_EQ(halo.position, Vector3f(1, 2, 3));
    // Hidden again: the halo goes.
    light.SetEnabled(false);
    // The same call creates and removes a halo, depending on whether the light is enabled and asks
    // for one. Zero means no halo, whereas a flare handle uses -1, because 0 is a valid index
    // there.
    light.SetupHalo();
    EXPECT_EQ(light.m_HaloHandle, 0);
    EXPECT_TRUE(halos->GetHalos().empty());
    SetManagerInTable(kHaloManagerSlot, nullptr);

    FlareAsset flare;
    // The flare is a local object while the light lives until TearDown, so the pointer is set back
    // to null before this test ends.
    light.m_Flare = &flare;
    light.SetupFlare();
    EXPECT_EQ(light.m_FlareHandle, -1);
    light.SetEnabled(true);
    light.SetupFlare();
    ASSERT_NE(light.m_FlareHandle, -1);
    const FlareEntry& entry = GetFlareManager().GetEntries()[size_t(light.m_FlareHandle)];
    EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
    EXPECT_FALSE(entry.directional);
    EXPECT_EQ(entry.layers, 1);
    // 6 is binary 110, so layers 1 and 2 are the ones ignored.
    EXPECT_EQ(entry.ignoreLayers, 6);
    EXPECT_EQ(entry.strength, 1.0f);
    EXPECT_EQ(entry.fadeSpeed, 3.0f);
    EXPECT_TRUE(entry.inUse);
    const int handle = light.m_FlareHandle;
    light.m_Flare = nullptr;
    light.SetupFlare();
    EXPECT_EQ(light.m_FlareHandle, -1);
    // The entry stays in the array and is just marked unused. Handles are indices into that array,
    // so erasing an entry would shift those of other lights.
    EXPECT_FALSE(GetFlareManager().GetEntries()[size_t(handle)].inUse);
    CleanupFlareManager();
}
} // namespace

namespace
{
using namespace renderlooptest;

// A light on a game object is in the manager's list while it is enabled
// and the game object active, with the transform's position; it leaves
// when disabled, deactivated or destroyed.
TEST_F(LightTest, ALightOnAGameObjectJoinsWhileEnabledAndActive)
{
    Quarn::GameObject& gameObject = CreateGameObjectWithComponents("Lamp", "Transform", nullptr);
    gameObject.SetLayer(4);
    Transform& transform = *gameObject.QueryComponent<Transform>();
    transform.SetPosition(Vector3f(1, 2, 3));
    // The light comes from the engine's allocator because destroying the game object also destroys
    // its components. One owned by m_Lights or on the stack would be freed twice.
    Light* light = new (AllocateWithLabel(sizeof(Light), 16, kMemBaseObject, 0, "", __LINE__)) Light();
    light->AssignNewInstanceID();
    EXPECT_EQ(light->GetClassID(), 108);
    gameObject.AttachComponent(*light);
    EXPECT_TRUE(light->IsInManager());
    EXPECT_EQ(light->m_WorldPosition, Vector3f(1, 2, 3));
    EXPECT_EQ(light->GetLayer(), 4);

    // Gathering takes the moved transform (and drops the fixed-function cache).
    light->GetCachedFixedFunctionLight();
    transform.SetPosition(Vector3f(4, 5, 6));
    LightCullingBuffers buffers(kMemTempAlloc);
    AddActiveLight(buffers, 0xFFFFFFFFu);
    EXPECT_EQ(light->m_WorldPosition, Vector3f(4, 5, 6));
    EXPECT_FALSE(light->m_FixedFunctionCacheValid);

    // Command buffers of its events go with it.
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    light->GetCommandBuffers().GetList(0).push_back(buffer);
    EXPECT_EQ(light->GetCommandBuffers().GetList(0).size(), 1u);

    light->SetEnabled(false);
    EXPECT_FALSE(light->IsInManager());
    light->SetEnabled(true);
    EXPECT_TRUE(light->IsInManager());
    gameObject.SetActive(false);
    EXPECT_FALSE(light->IsInManager());
    gameObject.SetActive(true);
    EXPECT_TRUE(light->IsInManager());
    // The light is destroyed along with its game object, so the pointer must not be used after
    // this. No other light joined in this test, which is why the whole list is expected to be
    // empty.
    DestroyObjectWithChecks(&gameObject, true);
    EXPECT_TRUE(GetLightManager()->GetAllLights().IsEmpty());
}

// A light is in the manager's list from joining until it leaves or is
// destroyed; a destroyed light takes its halo with it.
TEST_F(LightTest, LightsJoinAndLeaveTheManager)
{
    HaloManager* halos = Produce<HaloManager>();
    m_Assets.push_back(halos);
    SetManagerInTable(kHaloManagerSlot, halos);
    Light& kept = MakeLight(kLightDirectional);
    auto count = [] {
        int n = 0;
        List<Light>& all = GetLightManager()->GetAllLights();
        for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
            ++n;
        return n;
    };
    {
        Light passing;
        passing.m_DrawHalo = true;
        passing.AddToManager();
        // Joining a second time must change nothing: the count is 2 for the kept light and this
        // one, not 3.
        passing.AddToManager();
        EXPECT_EQ(count(), 2);
        passing.SetupHalo();
        EXPECT_EQ(halos->GetHalos().size(), 1u);
        passing.RemoveFromManager();
        EXPECT_FALSE(passing.IsInManager());
        EXPECT_EQ(count(), 1);
        // The light joins again so that it is still in the list, with its halo, when the scope
        // ends. The checks after the scope therefore test the destructor and not
        // RemoveFromManager.
        passing.AddToManager();
        EXPECT_EQ(count(), 2);
    }
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(kept.IsInManager());
    EXPECT_TRUE(halos->GetHalos().empty());
    // The slot is emptied after the light with the halo is gone, so the halo manager was still
    // reachable while that light was destroyed.
    SetManagerInTable(kHaloManagerSlot, nullptr);
}
} // namespace

// A data file's light whose kind or shadow settings are none of their
// values, or whose range or intensity is not a number or lies beyond any
// scene, is named, noted as damaged data and reads as the defaults.
TEST_F(LightTest, ALightOfADataFileWithKindsOrFloatsItCannotLightWithIsNamed)
{
    // Each row damages one field, names it as the fault message should, and checks what is read
    // back. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*damage)(Light&);
        const char* field;
        bool (*read)(const Light&);
    };
    const Case cases[] = {
        {"a kind past area", [](Light& l) { l.m_Type = 4; }, "m_Type", [](const Light& l) { return l.m_Type == kLightPoint; }},
        {"a negative kind", [](Light& l) { l.m_Type = -1; }, "m_Type", [](const Light& l) { return l.m_Type == kLightPoint; }},
        {"shadows past soft", [](Light& l) { l.m_ShadowType = 3; }, "m_ShadowType",
         [](const Light& l) { return l.m_ShadowType == 0; }},
        {"a range of NaN", [](Light& l) { l.m_Range = std::numeric_limits<float>::quiet_NaN(); }, "m_Range",
         [](const Light& l) { return l.m_Range == 0.0f; }},
        {"a range of 3e38", [](Light& l) { l.m_Range = 3e38f; }, "m_Range", [](const Light& l) { return l.m_Range == 0.0f; }},
        {"an infinite intensity", [](Light& l) { l.m_Intensity = std::numeric_limits<float>::infinity(); }, "m_Intensity",
         [](const Light& l) { return l.m_Intensity == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light& stored = MakeLight(kLightSpot, 1.0f, false);
        // The damage is done after MakeLight has run Precalc, and neither light joins the manager,
        // so the bad values reach just the written image.
        c.damage(stored);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(stored, image, 0);
        // Clearing the faults after writing makes the count below cover the read alone.
        ResetDataFaults();
        // The light read into starts as a spot light with intensity 1, so finding a point type or
        // an intensity of 0 proves that the reader stored the default and did not merely skip the
        // field.
        Light& read = MakeLight(kLightSpot, 1.0f, false);
        testsupport::ReadObjectAsFileData(read, image, 0, "level0");
        EXPECT_TRUE(c.read(read));
        EXPECT_EQ(GetDataFaultCount(), 1u);
        // Calling rfind with position 0 can match just at the start, so a result of 0 means that
        // the message begins with this text. The rest of the message is left open.
        EXPECT_EQ(GetFirstDataFault().rfind(std::string("the file 'level0' has in object 0, field ") + c.field + ", ", 0), 0u)
            << GetFirstDataFault();
    }
    ResetDataFaults();
}

// A data file's light whose colour is no colour (a component not finite or
// past the brightest HDR colour) is named and reads as white; a colour at the
// bound is kept.
TEST_F(LightTest, ALightOfADataFileWithAColourPastAnyColourIsNamed)
{
    // The first value is finite but too large in the negative direction, the second is not finite,
    // and the third is exactly the bound, which still counts as a colour.
    const float values[] = {-1e8f, std::numeric_limits<float>::infinity(), kMaxStoredColorComponent};
    for (const float blue : values)
    {
        SCOPED_TRACE(blue);
        Light& stored = MakeLight(kLightSpot, 1.0f, false);
        stored.m_Color = ColorRGBAf(0.25f, 0.5f, blue, 1.0f);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(stored, image, 0);
        ResetDataFaults();
        Light& read = MakeLight(kLightSpot, 1.0f, false);
        testsupport::ReadObjectAsFileData(read, image, 0, "level0");
        if (blue == kMaxStoredColorComponent)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(read.m_Color.b, blue);
            continue;
        }
        // Just blue was damaged, yet red and green no longer read 0.25 and 0.5: one bad component
        // replaces the colour as a whole.
        EXPECT_EQ(std::make_tuple(read.m_Color.r, read.m_Color.g, read.m_Color.b), std::make_tuple(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'level0' has in object 0, field m_Color, the colour (", 0), 0u)
            << GetFirstDataFault();
    }
    ResetDataFaults();
}
