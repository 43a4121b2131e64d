// The scene's lighting data: render settings (stored form, upgrades, fog,
// ambient), lightmap settings (stored form, upgrades, the additive-load
// merge, decode values), the GI scene mapping and the per-renderer lightmap
// binding, on the recording device.
#include "RenderLoopSupport.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/lighting/EnlightenSceneMapping.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture2D.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "tests/support/FileDataRead.h"
#include <cmath>

namespace
{
using namespace renderlooptest;
using serializetest::Bytes;

// Answers every reference unchanged and lists it.
struct ListIDs : GenerateIDFunctor
{
    // Kept in call order with repeats, so the tests look an ID up with std::find and do not depend
    // on its position.
    std::vector<int> ids;
    // Returning the argument makes the remap an identity, so a live settings object can be walked
    // without redirecting its references.
    int GenerateInstanceID(int instanceID, uint32_t) override
    {
        ids.push_back(instanceID);
        return instanceID;
    }
};

// Render settings as version 1 stored them: one ambient colour under its
// oldest name, the intensity under its old name.
struct StoredRenderSettingsV1
{
    bool m_Fog = false;
    ColorRGBAf ambient = ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f);
    // The reader has to find this value under the old field name and put it into
    // m_AmbientIntensity, which the upgrade test then expects to be 0.5.
    float skyboxAmount = 0.5f;
    int version = 1;

    // The name is that of the real class, so the generated tree reads as an older tree of
    // RenderSettings and not as some other type.
    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version ends up in the generated type tree, where the reader finds it and picks the
        // upgrade steps to run.
        transfer.SetVersion(version);
        transfer.Transfer(m_Fog, "m_Fog");
        // The bool before this is one byte long, so padding is needed to bring the colour back to
        // an aligned offset.
        transfer.Align();
        lightingtransfer::StoredColor color{ambient};
        transfer.Transfer(color, "m_Ambient");
        transfer.Transfer(skyboxAmount, "m_AmbientSkyboxAmount");
    }
};

// Render settings of a later old version: the fields of the test, stored
// under their current names.
struct StoredRenderSettings
{
    // The newest version that still needs an upgrade step. Tests overwrite it to walk through the
    // older versions and the current version 6.
    int version = 5;
    // The flat mode, which the version 4 step depends on. The linear colour space test later
    // switches it to trilight to get the other branch of the intensity conversion.
    int m_AmbientMode = 3;
    // Sky red is 0.1 and equator red 0.6, so the red of the loaded sky colour alone tells which of
    // the two colours was taken.
    ColorRGBAf sky = ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    ColorRGBAf equator = ColorRGBAf(0.6f, 0.5f, 0.4f, 1.0f);
    float m_AmbientIntensity = 0.5f;
    float m_ReflectionIntensity = 0.5f;
    // Has no initial value here, so a test calls SetZero before it writes the struct and then sets
    // the one coefficient it checks.
    SphericalHarmonicsL2 probe;

    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Fields left out here, such as the ground colour and the fog, are missing from the tree.
        // The reader matches by name and leaves them as they are in the target, so tests reset the
        // target to its defaults before loading.
        transfer.SetVersion(version);
        lightingtransfer::StoredColor s{sky};
        transfer.Transfer(s, "m_AmbientSkyColor");
        lightingtransfer::StoredColor e{equator};
        transfer.Transfer(e, "m_AmbientEquatorColor");
        transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
        transfer.Transfer(m_AmbientMode, "m_AmbientMode");
        transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
        lightingtransfer::StoredSH p{probe};
        transfer.Transfer(p, "m_AmbientProbe");
    }
};

// Lightmap settings of an old version with old GI settings.
struct StoredGISettings
{
    int version = 1;
    // Not stored itself: it decides whether m_DynamicEnv exists in the tree at all. An absent flag
    // is a separate case from a false one. In the upgrade table false gives environment mode 1,
    // while absent gives 0, the same as true.
    bool writeDynamicEnv = true;
    bool m_DynamicEnv = false;
    bool m_EnableRealtimeLightmaps = true;
    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This version is separate from that of the enclosing lightmap settings, so the upgrade
        // table can pair the two freely, for example settings version 1 with GI version 2.
        transfer.SetVersion(version);
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        if (writeDynamicEnv)
            transfer.Transfer(m_DynamicEnv, "m_DynamicEnv");
        // One or two bools come before this, depending on writeDynamicEnv, so the padding differs
        // but the end is aligned in both cases.
        transfer.Align();
    }
};
// Holds just the two fields the upgrades act on. The rest is absent from the tree and keeps the
// target's values.
struct StoredLightmapSettings
{
    int version = 3;
    // Differs from the 1 that versions up to 3 are upgraded to, so a skipped upgrade shows up as a
    // 2.
    int m_LightmapsMode = 2;
    StoredGISettings gi;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(gi, "m_GISettings");
    }
};

// The tolerance is absolute and its bound is included. A NaN on either side makes the comparison
// false, so a NaN result fails the test.
bool Near(float a, float b, float tolerance = 1e-5f) { return std::fabs(a - b) <= tolerance; }

// Installed as the colour space source. The value 1 means linear; the gamma tests assert that the
// active space is not 1.
int SceneLinearColorSpace() { return 1; }
// Switches the whole process to linear colour space for one scope. Because the destructor undoes
// it, an ASSERT that leaves the test early still lets the next test start in the default space.
struct ScopedLinearColorSpace
{
    ScopedLinearColorSpace() { SetActiveColorSpaceSource(&SceneLinearColorSpace); }
    // Clears the source instead of bringing back an earlier one, so two of these must not be
    // nested: the inner one would end linear space for the outer.
    ~ScopedLinearColorSpace() { SetActiveColorSpaceSource(nullptr); }
};

// Puts one RenderSettings and one LightmapSettings in the global manager slots for the length of a
// test, so code that fetches the current settings itself, such as the additive merge, works on the
// same objects the test holds.
class SceneLightingTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        // The base comes first because Produce, the log capture and the recording device used
        // below belong to it.
        RenderLoopTest::SetUp();
        RegisterBuiltinTypeConverters();
        m_Settings = Produce<RenderSettings>();
        // Gives a known starting state; a test then sets just the fields it is about.
        m_Settings->ResetToDefaults();
        m_Lightmaps = Produce<LightmapSettings>();
        m_Lightmaps->ResetToDefaults();
        SetManagerInTable(kRenderSettingsSlot, m_Settings);
        SetManagerInTable(kLightmapSettingsSlot, m_Lightmaps);
    }
    // Undoes SetUp in reverse. The slots are emptied before the base tear-down so that the global
    // table keeps no pointer to an object of this test, including one that a merge made current.
    void TearDown() override
    {
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        SetManagerInTable(kLightmapSettingsSlot, nullptr);
        ClearTypeConverters();
        RenderLoopTest::TearDown();
    }
    // Reads the value back from the device by its shader name, so an expectation covers what was
    // really sent and not the field it came from.
    Vector4f Builtin(const char* name)
    {
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(LookupBuiltinVector(name));
    }
    // Writes the old-format struct twice, once as a type tree and once as bytes, and feeds both to
    // the reader that matches fields by name. Upgrades run in that reader, since it can see the
    // stored version. Target fields with no stored counterpart keep their value.
    template<class Stored, class Target>
    void LoadOld(Stored& stored, Target& target)
    {
        serializetest::SafeReadValue(target, serializetest::GenerateTree(stored), serializetest::WriteValue(stored));
    }
    Texture2D* MakeTexture()
    {
        Texture2D* texture = Produce<Texture2D>();
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        return texture;
    }

    // Looks for the text anywhere in a captured message, so a test may give just the start of a
    // long one. Reports add up over a test; clear m_Log->reports before the step whose message
    // matters.
    bool Reported(const std::string& text) const
    {
        for (const LogCapture::Report& report : m_Log->reports)
            if (report.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Both come from Produce and belong to the fixture, so tests must not delete them.
    RenderSettings* m_Settings = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
};

// A renderer that draws subsets of a static batch.
class BatchedRenderer : public MeshRenderer
{
public:
    BatchedRenderer() : MeshRenderer(kMemBaseObject, kCreateObjectDefault) {}
    // A non-zero index marks the renderer as static-batched, which a plain MeshRenderer without a
    // batch is not. GetDynamicLightmapST takes its other branch on this.
    int GetStaticBatchIndex() const override { return 1; }
};

// ---- Render settings ---------------------------------------------------------

TEST_F(SceneLightingTest, RenderSettingsStoredFormInEveryBackEnd)
{
    // Name, type and flags in stored order. The comparison goes by position, so moving a field in
    // the transfer code fails here even if its name and type stay the same. Flags are masked with
    // 0x4800, so a difference in other bits goes unnoticed.
    const std::vector<std::tuple<const char*, const char*, uint32_t>> expected = {
        {"m_Fog", "bool", 0x4800},
        {"m_FogColor", "ColorRGBA", 0x800},
        {"m_FogMode", "int", 0x800},
        {"m_FogDensity", "float", 0x800},
        {"m_LinearFogStart", "float", 0x800},
        {"m_LinearFogEnd", "float", 0x800},
        {"m_AmbientSkyColor", "ColorRGBA", 0},
        {"m_AmbientEquatorColor", "ColorRGBA", 0},
        {"m_AmbientGroundColor", "ColorRGBA", 0},
        {"m_AmbientIntensity", "float", 0},
        {"m_AmbientMode", "int", 0x4000},
        {"m_SkyboxMaterial", "PPtr<Material>", 0x800},
        {"m_HaloStrength", "float", 0},
        {"m_FlareStrength", "float", 0},
        {"m_FlareFadeSpeed", "float", 0},
        {"m_HaloTexture", "PPtr<Texture2D>", 0},
        {"m_SpotCookie", "PPtr<Texture2D>", 0},
        {"m_DefaultReflectionMode", "int", 0},
        {"m_DefaultReflectionResolution", "int", 0},
        {"m_ReflectionBounces", "int", 0},
        {"m_ReflectionIntensity", "float", 0},
        {"m_CustomReflection", "PPtr<Cubemap>", 0x800},
        {"m_AmbientProbe", "SphericalHarmonicsL2", 0},
        {"m_AmbientProbeInGamma", "SphericalHarmonicsL2", 0},
        {"m_GeneratedSkyboxReflection", "PPtr<Cubemap>", 0x800},
        {"m_Sun", "PPtr<Light>", 0},
    };
    // Generated while the settings still hold defaults, yet used further down to read bytes
    // written after the fields were changed. That works because the layout does not depend on the
    // values.
    const TypeTree tree = serializetest::GenerateTree(*m_Settings);
    // The current version. Raising it calls for a new step in the upgrade test, whose version loop
    // ends at 6.
    EXPECT_EQ(tree.Nodes()[0].m_Version, 6);
    std::vector<std::tuple<const char*, const char*, uint32_t>> fields;
    bool started = false;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
    {
        // Base class fields come first in the tree and are skipped up to m_Fog. From there on
        // nothing is skipped, so a field added at the end makes the count differ.
        started = started || std::strcmp(c.Name(), "m_Fog") == 0;
        if (started)
            fields.emplace_back(c.Name(), c.Type(), c.MetaFlags() & 0x4800u);
    }
    // Has to be an ASSERT: with fewer expected entries than fields the loop below would index past
    // the end of the table.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_STREQ(std::get<0>(fields[i]), std::get<0>(expected[i]));
        EXPECT_STREQ(std::get<1>(fields[i]), std::get<1>(expected[i]));
        EXPECT_EQ(std::get<2>(fields[i]), std::get<2>(expected[i])) << std::get<0>(expected[i]);
    }
    // The dotted path steps into the reference itself, so the flag is checked on the child node
    // and not on m_SpotCookie.
    EXPECT_EQ(TypeTreeCursor(tree).FindChild("m_SpotCookie.m_FileID").MetaFlags() & 1u, 1u);
    // The index is padded to two characters, so the space is part of the stored name. The reader
    // matches by name, and a coefficient spelled without it would not be found in existing data.
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_AmbientProbe").FirstChild().Name(), "sh[ 0]");

    RenderSettings& s = *m_Settings;
    s.m_Fog = true;
    s.m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    s.m_FogMode = 1;
    s.m_LinearFogEnd = 77.0f;
    s.m_AmbientGroundColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    s.m_AmbientMode = 4;
    // The references are bare negative IDs with no object behind them. Their IDs are compared and
    // nothing is resolved.
    s.m_SkyboxMaterial = PPtr<Quarn::Material>(-11);
    s.m_SpotCookie = PPtr<Texture2D>(-12);
    s.m_ReflectionBounces = 3;
    s.m_CustomReflection = PPtr<Cubemap>(-13);
    // Index 26 is the last of the 27 coefficients; the other probe uses index 0. Between them they
    // catch an array that is cut short or shifted, and a mix-up of the two probes.
    s.m_AmbientProbe.sh[26] = 2.5f;
    s.m_AmbientProbeInGamma.sh[0] = -1.5f;
    s.m_GeneratedSkyboxReflection = PPtr<Cubemap>(-14);
    s.m_Sun = PPtr<Light>(-15);
    // Exact comparison is right even for floats such as 0.3f, because storing and loading moves
    // the bits without arithmetic.
    auto check = [](const RenderSettings& r) {
        EXPECT_TRUE(r.m_Fog);
        EXPECT_EQ(r.m_FogColor.b, 0.3f);
        EXPECT_EQ(r.m_FogColor.a, 0.4f);
        EXPECT_EQ(r.m_FogMode, 1);
        EXPECT_EQ(r.m_LinearFogEnd, 77.0f);
        EXPECT_EQ(r.m_AmbientGroundColor.g, 0.25f);
        EXPECT_EQ(r.m_AmbientMode, 4);
        EXPECT_EQ(r.m_SkyboxMaterial.GetInstanceID(), -11);
        EXPECT_EQ(r.m_SpotCookie.GetInstanceID(), -12);
        EXPECT_EQ(r.m_ReflectionBounces, 3);
        EXPECT_EQ(r.m_CustomReflection.GetInstanceID(), -13);
        EXPECT_EQ(r.m_AmbientProbe.sh[26], 2.5f);
        EXPECT_EQ(r.m_AmbientProbeInGamma.sh[0], -1.5f);
        EXPECT_EQ(r.m_GeneratedSkyboxReflection.GetInstanceID(), -14);
        EXPECT_EQ(r.m_Sun.GetInstanceID(), -15);
    };
    const Bytes bytes = serializetest::WriteValue(s);
    RenderSettings* native = Produce<RenderSettings>();
    // The return value is the number of bytes consumed. Equality with the size shows that reader
    // and writer agree on the length, which a wrong padding at the end would break without
    // changing any field.
    EXPECT_EQ(serializetest::ReadValue<false>(*native, bytes), bytes.size());
    check(*native);
    const Bytes swapped = serializetest::WriteValue(s, kTransferSwapEndianess);
    RenderSettings* swappedBack = Produce<RenderSettings>();
    // The template argument has to match the flag the bytes were written with; true selects the
    // byte-swapping reader.
    EXPECT_EQ(serializetest::ReadValue<true>(*swappedBack, swapped), swapped.size());
    check(*swappedBack);
    RenderSettings* safe = Produce<RenderSettings>();
    // The tree carries the current version 6, so no upgrade step may touch the values; mode 4 and
    // both probes must come back as written.
    serializetest::SafeReadValue(*safe, tree, bytes);
    check(*safe);
    ListIDs ids;
    PPtrRemapVisitor remap(ids, false);
    // The remap visitor goes through the same Transfer code, so a reference that is missing from
    // it would not be found here, and would not be remapped when objects are given new IDs.
    remap.Transfer(s, "Base");
    EXPECT_NE(std::find(ids.ids.begin(), ids.ids.end(), -15), ids.ids.end());
    EXPECT_NE(std::find(ids.ids.begin(), ids.ids.end(), -11), ids.ids.end());
}

TEST_F(SceneLightingTest, RenderSettingsUpgradesAndConsistency)
{
    // The class initialisation (run by the registry) registered the two old
    // field names. Version 1: one ambient colour (stored as "m_Ambient") for all three,
    // flat mode; the old intensity name is read too.
    StoredRenderSettingsV1 v1;
    RenderSettings* read = Produce<RenderSettings>();
    // Needed because version 1 data holds just three fields; everything else checked below comes
    // from these defaults and the upgrade steps.
    read->ResetToDefaults();
    LoadOld(v1, *read);
    EXPECT_EQ(read->m_AmbientMode, kAmbientFlat);
    for (const ColorRGBAf* c : {&read->m_AmbientSkyColor, &read->m_AmbientEquatorColor, &read->m_AmbientGroundColor})
    {
        EXPECT_EQ(c->r, 0.2f);
        EXPECT_EQ(c->g, 0.3f);
        EXPECT_EQ(c->b, 0.4f);
        EXPECT_EQ(c->a, 1.0f);
    }
    // Gamma colour space: the intensity is not converted, the reflection
    // intensity is.
    EXPECT_EQ(read->m_AmbientIntensity, 0.5f);
    // Version 1 data has no reflection intensity, so the default 1.0 goes through the conversion,
    // and 1 maps to 1 in either colour space.
    EXPECT_TRUE(Near(read->m_ReflectionIntensity, 1.0f));

    // Version 2: the probe is copied into the gamma probe; version 4 flat
    // mode takes the equator colour as sky; version 5 converts the
    // reflection intensity to gamma.
    for (int version : {2, 4, 5, 6})
    {
        SCOPED_TRACE(version);
        StoredRenderSettings old;
        old.version = version;
        old.probe.SetZero();
        // One coefficient is enough to show the copy, since the default gamma probe holds 0 there.
        old.probe.sh[4] = 0.75f;
        RenderSettings* r = Produce<RenderSettings>();
        r->ResetToDefaults();
        LoadOld(old, *r);
        EXPECT_EQ(r->m_AmbientProbeInGamma.sh[4], version <= 2 ? 0.75f : 0.0f);
        EXPECT_EQ(r->m_AmbientSkyColor.r, version <= 4 ? 0.6f : 0.1f);
        EXPECT_TRUE(Near(r->m_ReflectionIntensity, version <= 5 ? LinearToGammaSpace(0.5f) : 0.5f));
        // The ambient intensity is converted in linear colour space alone, so here it stays 0.5
        // for the four versions.
        EXPECT_EQ(r->m_AmbientIntensity, 0.5f);
    }

    // One row is one set of inputs and the values CheckConsistency must leave. In the first, the
    // fog end 10 lies before the start 50 and becomes 50 + 0.01, density 2 drops to 1, bounces
    // rise from 0 to 1 and the resolution from 1 to 2. In the second, density -1 rises to 0 and
    // bounces 9 drop to 5, while end 300 and resolution 128 are kept.
    struct Case
    {
        float fogStart, fogEnd, density;
        int bounces, resolution;
        float expectEnd, expectDensity;
        int expectBounces, expectResolution;
    } cases[] = {
        {50.0f, 10.0f, 2.0f, 0, 1, 50.01f, 1.0f, 1, 2},
        {0.0f, 300.0f, -1.0f, 9, 128, 300.0f, 0.0f, 5, 128},
    };
    for (const Case& c : cases)
    {
        // The same object serves both rows, so a row sets each field that is checked and nothing
        // carries over from the one before.
        m_Settings->m_LinearFogStart = c.fogStart;
        m_Settings->m_LinearFogEnd = c.fogEnd;
        m_Settings->m_FogDensity = c.density;
        m_Settings->m_ReflectionBounces = c.bounces;
        m_Settings->m_DefaultReflectionResolution = c.resolution;
        m_Settings->CheckConsistency();
        EXPECT_FLOAT_EQ(m_Settings->m_LinearFogEnd, c.expectEnd);
        EXPECT_EQ(m_Settings->m_FogDensity, c.expectDensity);
        EXPECT_EQ(m_Settings->m_ReflectionBounces, c.expectBounces);
        EXPECT_EQ(m_Settings->m_DefaultReflectionResolution, c.expectResolution);
    }
}

TEST_F(SceneLightingTest, FogOnTheDevice)
{
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    // Packs the three keywords into one number: linear is 1, exponential 2, exponential squared 4.
    // Comparing the number also shows that the other two are off, for example 4 means squared and
    // nothing else.
    auto fogKeywords = [&] {
        return int(state.keywords.IsEnabled(kKeywordFogLinear)) | int(state.keywords.IsEnabled(kKeywordFogExp)) << 1 |
               int(state.keywords.IsEnabled(kKeywordFogExp2)) << 2;
    };
    // Off.
    m_Settings->m_FogMode = 1;
    // Switching fog off reports mode 0 and sends far-away distances, but leaves m_FogMode at 1.
    // That is why SetUseFog(true) further down brings linear fog back without the mode being set
    // again.
    m_Settings->SetUseFog(false);
    EXPECT_EQ(Builtin("quarn_FogStart"), Vector4f(10000, 10000, 10000, 10000));
    EXPECT_EQ(Builtin("quarn_FogEnd"), Vector4f(20000, 20000, 20000, 20000));
    EXPECT_EQ(Builtin("quarn_FogDensity"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Builtin("quarn_FogParams"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(fogKeywords(), 0);
    EXPECT_EQ(RenderSettings::GetCurrentFogMode(), 0);
    EXPECT_EQ(m_Settings->CalcFogFactor(100.0f), 0.0f);

    // Linear 10 to 20, then start and end too close.
    m_Settings->m_LinearFogStart = 10.0f;
    m_Settings->m_LinearFogEnd = 20.0f;
    m_Settings->SetUseFog(true);
    // The terms are -1 / (end - start) = -1 / 10 = -0.1 and end / (end - start) = 20 / 10 = 2. So
    // z * distance + w is 1 at distance 10 and 0 at distance 20.
    EXPECT_TRUE(Near(Builtin("quarn_FogParams").z, -0.1f));
    EXPECT_TRUE(Near(Builtin("quarn_FogParams").w, 2.0f));
    EXPECT_EQ(fogKeywords(), 1);
    EXPECT_EQ(RenderSettings::GetCurrentFogMode(), 1);
    // The gap is about 0.00005, and dividing by it would send a slope near -20000 to the shader.
    // Both linear terms must be 0 instead.
    m_Settings->m_LinearFogEnd = 10.00005f;
    // Writing the fields directly does not reach the device, so ApplyFog has to follow a change.
    m_Settings->ApplyFog();
    EXPECT_EQ(Builtin("quarn_FogParams").z, 0.0f);
    EXPECT_EQ(Builtin("quarn_FogParams").w, 0.0f);

    // Exponential squared with density 0.01.
    m_Settings->m_FogMode = 3;
    m_Settings->m_FogDensity = 0.01f;
    m_Settings->ApplyFog();
    const Vector4f params = Builtin("quarn_FogParams");
    // With density 0.01, x is density / sqrt(ln 2) = 0.01 / 0.83255 = 0.012011 and y is density /
    // ln 2 = 0.01 / 0.69315 = 0.014427.
    EXPECT_TRUE(Near(params.x, 0.012011f, 1e-6f));
    EXPECT_TRUE(Near(params.y, 0.014427f, 1e-6f));
    EXPECT_EQ(params.z, 0.0f);
    EXPECT_EQ(params.w, 0.0f);
    EXPECT_EQ(fogKeywords(), 4);
    // Density times distance is 0.01 * 100 = 1, so the fog share is 1 - exp(-1), about 0.632. A
    // factor of 0 means no fog, as in the switched-off case above.
    EXPECT_TRUE(Near(m_Settings->CalcFogFactor(100.0f), 1.0f - std::exp(-1.0f)));

    // A mode outside 1-3: no keyword, no linear terms, the mode kept.
    m_Settings->m_FogMode = 7;
    m_Settings->ApplyFog();
    EXPECT_EQ(fogKeywords(), 0);
    EXPECT_EQ(Builtin("quarn_FogParams").z, 0.0f);
    EXPECT_EQ(Builtin("quarn_FogParams").w, 0.0f);
    EXPECT_EQ(RenderSettings::GetCurrentFogMode(), 7);
    // The fog keywords and the current mode are global state, so fog is switched off before the
    // test ends.
    m_Settings->SetUseFog(false);
}

TEST_F(SceneLightingTest, AmbientProbeAndDeviceAmbient)
{
    // The numbers below hold in gamma space. In linear space the colours would be converted first,
    // so the test stops here instead of failing in many places.
    ASSERT_NE(GetActiveColorSpace(), 1);
    RenderSettings& s = *m_Settings;
    s.m_AmbientSkyColor = ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f);
    s.m_AmbientEquatorColor = ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    s.m_AmbientGroundColor = ColorRGBAf(0.0f, 0.2f, 0.0f, 1.0f);
    s.m_AmbientIntensity = 0.5f;
    // Skybox mode without a material: only the constant terms, from sky x
    // intensity (in gamma space nothing is converted).
    s.m_AmbientMode = kAmbientSkybox;
    // Computes the probe that GetAmbientProbe returns. The stored m_AmbientProbe and
    // m_AmbientProbeInGamma are inputs to it in custom mode, so changing a field has no effect on
    // the result until this is called again.
    s.UpdateAmbientProbe();
    const SphericalHarmonicsL2 skybox = s.GetAmbientProbe();
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    // Sky times intensity: 0.4, 0.3, 0.2 and alpha 1, each halved. The equator and ground colours
    // set above differ from the sky and must not show up in this mode.
    expected.AddAmbientLight(ColorRGBAf(0.2f, 0.15f, 0.1f, 0.5f));
    for (int i = 0; i < 27; ++i)
        EXPECT_TRUE(Near(skybox.sh[i], expected.sh[i])) << i;
    // A channel has 9 coefficients. Index 0 is the constant term, so starting at 1 checks that
    // light from each direction is the same.
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 9; ++k)
            EXPECT_TRUE(Near(skybox.Get(c, k), 0.0f)) << c << " " << k;
    // Trilight with equal colours equals flat.
    s.m_AmbientEquatorColor = s.m_AmbientGroundColor = s.m_AmbientSkyColor;
    s.m_AmbientMode = kAmbientTrilight;
    s.UpdateAmbientProbe();
    const SphericalHarmonicsL2 trilight = s.GetAmbientProbe();
    s.m_AmbientMode = kAmbientFlat;
    s.UpdateAmbientProbe();
    for (int i = 0; i < 27; ++i)
        EXPECT_TRUE(Near(trilight.sh[i], s.GetAmbientProbe().sh[i])) << i;
    // Trilight with a different ground has a directional term.
    s.m_AmbientGroundColor = ColorRGBAf(0, 0, 0, 1);
    s.m_AmbientMode = kAmbientTrilight;
    s.UpdateAmbientProbe();
    // Darker light from below leaves a first-order term. The sign is not what is being tested, so
    // the size alone is compared.
    EXPECT_GT(std::fabs(s.GetAmbientProbe().Get(0, 1)), 0.001f);
    // Custom mode: the gamma probe times the intensity.
    s.m_AmbientMode = kAmbientCustom;
    s.m_AmbientProbe.SetZero();
    s.m_AmbientProbeInGamma.SetZero();
    // The two probes differ so the result tells which was used: the gamma probe gives 2 * 0.5 = 1,
    // the other would give 4 * 0.5 = 2.
    s.m_AmbientProbe.sh[2] = 4.0f;
    s.m_AmbientProbeInGamma.sh[2] = 2.0f;
    s.UpdateAmbientProbe();
    EXPECT_EQ(s.GetAmbientProbe().sh[2], 1.0f);

    // The device: sky x 0.5 as fixed-function ambient, the three colours.
    s.m_AmbientGroundColor = ColorRGBAf(0.0f, 0.2f, 0.0f, 1.0f);
    s.SetupAmbient();
    // The fixed-function ambient is halved on top of the intensity: 0.4 * 0.5 * 0.5 = 0.1, and
    // alpha 1 * 0.5 * 0.5 = 0.25. Exact comparison works because halving a float just lowers its
    // exponent.
    EXPECT_EQ(m_LoopDevice->ambient.r, 0.1f);
    EXPECT_EQ(m_LoopDevice->ambient.g, 0.075f);
    EXPECT_EQ(m_LoopDevice->ambient.b, 0.05f);
    EXPECT_EQ(m_LoopDevice->ambient.a, 0.25f);
    // The mode is still custom here, yet the three colours are sent, scaled by the intensity once.
    EXPECT_EQ(Builtin("quarn_AmbientSky"), Vector4f(0.2f, 0.15f, 0.1f, 0.5f));
    EXPECT_EQ(Builtin("quarn_AmbientGround"), Vector4f(0.0f, 0.1f, 0.0f, 0.5f));
    EXPECT_EQ(Builtin("quarn_AmbientEquator"), Vector4f(0.2f, 0.15f, 0.1f, 0.5f));
    const ColorRGBAf scaled = s.GetScaledAmbientColor();
    EXPECT_EQ(scaled.r, 0.2f);
    EXPECT_EQ(scaled.a, 0.5f);
}

TEST_F(SceneLightingTest, AfterLoadRefreshesLightsOnlyForSettingsMadeAtRunTime)
{
    // A light in the object registry, as one made at run time is.
    Light& light = *new (AllocateWithLabel(sizeof(Light), 16, kMemBaseObject, 0, "", __LINE__)) Light();
    // Without an instance ID a PPtr to the light could not resolve, and the sun check below needs
    // that. The light is not made by Produce, so the test destroys it itself.
    light.AssignNewInstanceID();
    light.m_Type = kLightDirectional;
    light.m_DrawHalo = false;
    light.Precalc();
    // A marker that Precalc would overwrite. It shows whether AfterLoad refreshed the light: still
    // -1 after AfterLoad(1), the directional keyword after AfterLoad(0).
    light.m_LightKeyword = -1;
    m_Settings->AfterLoad(1);
    EXPECT_EQ(light.m_LightKeyword, -1);
    m_Settings->AfterLoad(0);
    EXPECT_EQ(light.m_LightKeyword, kKeywordDirectional);

    // The default reflection: skybox mode 0 takes the generated cube, any
    // other mode the custom one.
    Cubemap* generated = Produce<Cubemap>();
    Cubemap* custom = Produce<Cubemap>();
    m_Settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(generated->GetInstanceID());
    m_Settings->m_CustomReflection = PPtr<Cubemap>(custom->GetInstanceID());
    m_Settings->m_ReflectionIntensity = 0.75f;
    for (int mode : {0, 1, 2})
    {
        m_Settings->m_DefaultReflectionMode = mode;
        m_Settings->ApplyDefaultReflection();
        // The generated and the custom cube have different texture IDs, so the ID in the default
        // record tells which was taken. The same call also passes on the intensity.
        EXPECT_EQ(GetReflectionProbes().GetDefaultRecord().probes[0].textureID,
                  (mode == 0 ? generated : custom)->GetTextureID().m_ID)
            << mode;
        EXPECT_EQ(GetReflectionProbes().GetDefaultReflectionIntensity(), 0.75f);
    }
    // The sun: the stored light when it resolves, else the brightest
    // directional light.
    EXPECT_EQ(m_Settings->GetSun(), nullptr);
    m_Settings->m_Sun = PPtr<Light>(light.GetInstanceID());
    EXPECT_EQ(m_Settings->GetSun(), &light);
    DestroySingleObject(&light);
}

// In linear colour space the colours go to linear before they are scaled,
// the stored linear probe is used with the intensity made linear, the fog
// colour is linear, and the dynamic lightmaps decode with (5, 1, 0, 0).
TEST_F(SceneLightingTest, LinearColorSpaceConvertsColoursAndIntensity)
{
    // Stays in scope to the end of the test, so each update, fog and decode call below runs in
    // linear space.
    ScopedLinearColorSpace linear;
    RenderSettings& s = *m_Settings;
    s.m_AmbientMode = kAmbientFlat;
    s.m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    s.m_AmbientIntensity = 2.0f;
    s.UpdateAmbientProbe();
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    // Red is GammaToLinear(0.5) * 2, about 0.428. Blue 1.0 is the same in both spaces, giving 2.
    // Alpha is not converted, and in flat mode the intensity 2 is not either.
    expected.AddAmbientLight(ColorRGBAf(GammaToLinearSpace(0.5f) * 2.0f, GammaToLinearSpace(0.25f) * 2.0f, 2.0f, 2.0f));
    for (int i = 0; i < 27; ++i)
        EXPECT_TRUE(Near(s.GetAmbientProbe().sh[i], expected.sh[i])) << i;
    // Unconverted for the deferred paths.
    EXPECT_EQ(s.GetScaledAmbientColor().r, 1.0f);

    s.m_AmbientMode = kAmbientCustom;
    s.m_AmbientIntensity = 0.5f;
    s.m_AmbientProbe.SetZero();
    s.m_AmbientProbeInGamma.SetZero();
    s.m_AmbientProbe.sh[9] = 1.0f;
    s.m_AmbientProbeInGamma.sh[9] = 3.0f;
    s.UpdateAmbientProbe();
    // The linear probe's 1.0 times the intensity 0.5 made linear, about 0.214. Taking the gamma
    // probe by mistake would give three times as much.
    EXPECT_TRUE(Near(s.GetAmbientProbe().sh[9], GammaToLinearSpace(0.5f)));

    s.m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f);
    s.ApplyFog();
    EXPECT_TRUE(Near(Builtin("quarn_FogColor").x, GammaToLinearSpace(0.5f)));
    // Alpha is no colour and passes through without conversion.
    EXPECT_EQ(Builtin("quarn_FogColor").w, 0.25f);

    SetupLightmapDecodeValues(m_Lightmaps);
    EXPECT_EQ(Builtin("quarn_DynamicLightmap_HDR"), Vector4f(5.0f, 1.0f, 0.0f, 0.0f));

    // Version 5 data in linear space: the intensity of a mode other than
    // trilight is converted to gamma too.
    StoredRenderSettings old;
    old.version = 5;
    old.probe.SetZero();
    RenderSettings* r = Produce<RenderSettings>();
    r->ResetToDefaults();
    LoadOld(old, *r);
    // The stored struct is in flat mode, so 0.5 becomes about 0.735.
    EXPECT_TRUE(Near(r->m_AmbientIntensity, LinearToGammaSpace(0.5f)));
    old.m_AmbientMode = kAmbientTrilight;
    // Loads into the same object again. The stored 0.5 replaces the 0.735 of the first load, and
    // trilight mode then leaves it alone.
    LoadOld(old, *r);
    EXPECT_EQ(r->m_AmbientIntensity, 0.5f);
}

// ---- Lightmap settings -------------------------------------------------------

TEST_F(SceneLightingTest, LightmapSettingsStoredFormAndUpgrades)
{
    LightmapSettings& s = *m_Lightmaps;
    Texture2D* a = MakeTexture();
    // The first reference resolves to a real texture. The second has no object behind it, so the
    // resolved entry must fall back to black.
    s.m_Lightmaps.push_back({PPtr<Texture2D>(a->GetInstanceID()), PPtr<Texture2D>(-7)});
    s.m_LightmapsMode = 2;
    s.m_GISettings.m_IndirectOutputScale = 3.0f;
    s.m_GISettings.m_EnableRealtimeLightmaps = false;
    s.m_RuntimeCPUUsage = 50;
    EnlightenRendererInformation record;
    record.renderer = PPtr<Object>(-20);
    // The record points at system 0, so one system has to exist: a record whose system is missing
    // counts as absent, and the hash lookup in the check would fail.
    record.systemId = 0;
    s.m_EnlightenSceneMapping.m_Renderers = {record};
    s.m_EnlightenSceneMapping.m_Systems.resize(1);
    s.m_EnlightenSceneMapping.m_Systems[0].inputSystemHash = Hash128(5, 6);
    const TypeTree tree = serializetest::GenerateTree(s);
    EXPECT_EQ(tree.Nodes()[0].m_Version, 5);
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_LightProbes").Type(), "PPtr<LightProbes>");
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_GISettings").Type(), "GISettings");
    EXPECT_EQ(TypeTreeCursor(tree).FindChild("m_LightmapsMode").MetaFlags() & 0x4000u, 0x4000u);
    EXPECT_EQ(TypeTreeCursor(tree)
                  .FindChild("m_EnlightenSceneMapping.m_Renderers.Array.data.dynamicLightmapSTInSystem")
                  .MetaFlags() &
                  0x200000u,
              0x200000u);

    // Takes the settings by plain reference because AfterLoad changes them. The ASSERT inside
    // leaves just the lambda, not the test; it guards the access to lightmap 0 that follows it.
    auto check = [&](LightmapSettings& r) {
        ASSERT_EQ(r.m_Lightmaps.size(), 1u);
        EXPECT_EQ(r.m_Lightmaps[0].m_IndirectLightmap.GetInstanceID(), -7);
        EXPECT_EQ(r.m_LightmapsMode, 2);
        EXPECT_EQ(r.m_GISettings.m_IndirectOutputScale, 3.0f);
        EXPECT_FALSE(r.m_GISettings.m_EnableRealtimeLightmaps);
        EXPECT_EQ(r.m_RuntimeCPUUsage, 50);
        // Every read rebuilds the renderer lookup.
        EXPECT_EQ(r.GetEnlightenSceneMapping().GetInputSystemHashOfRenderer(-20), Hash128(5, 6));
        // The entries: the lightmap's identifier, black for what does not
        // resolve.
        r.AfterLoad(0);
        EXPECT_EQ(r.GetLightmapEntry(0).lightmap, a->GetTextureID());
        EXPECT_EQ(r.GetLightmapEntry(0).indirectLightmap, BuiltinTextures::GetBlackTextureID());
        // An index past the table gives ID 0 and not the black texture, which is kept for an entry
        // that exists but does not resolve.
        EXPECT_EQ(r.GetLightmapEntry(1).lightmap, TextureID(0));
    };
    const Bytes bytes = serializetest::WriteValue(s);
    LightmapSettings* native = Produce<LightmapSettings>();
    EXPECT_EQ(serializetest::ReadValue<false>(*native, bytes), bytes.size());
    check(*native);
    const Bytes swapped = serializetest::WriteValue(s, kTransferSwapEndianess);
    LightmapSettings* swappedBack = Produce<LightmapSettings>();
    EXPECT_EQ(serializetest::ReadValue<true>(*swappedBack, swapped), swapped.size());
    check(*swappedBack);
    LightmapSettings* safe = Produce<LightmapSettings>();
    serializetest::SafeReadValue(*safe, tree, bytes);
    check(*safe);
    ListIDs ids;
    PPtrRemapVisitor remap(ids, false);
    remap.Transfer(s, "Base");
    // The renderer is referenced from deep inside the scene mapping, so this shows that the
    // visitor also reaches nested records.
    EXPECT_NE(std::find(ids.ids.begin(), ids.ids.end(), -20), ids.ids.end());

    // Version 3 reads mode 1; version 1 also baked on, real-time off; GI
    // settings of version 1 map the old flag.
    struct Case
    {
        int version, giVersion;
        bool writeDynamicEnv, dynamicEnv;
        int mode;
        bool realtime;
        unsigned environment;
    } cases[] = {
        {3, 1, true, false, 1, true, 1u},
        {3, 1, true, true, 1, true, 0u},
        {3, 1, false, false, 1, true, 0u},
        {1, 2, true, false, 1, false, 7u},
        {4, 2, true, false, 2, true, 7u},
    };
    for (const Case& c : cases)
    {
        // Version and GI version as two digits, so 31 means version 3 with GI version 1. The first
        // three rows share that number.
        SCOPED_TRACE(c.version * 10 + c.giVersion);
        StoredLightmapSettings old;
        old.version = c.version;
        old.gi.version = c.giVersion;
        old.gi.writeDynamicEnv = c.writeDynamicEnv;
        old.gi.m_DynamicEnv = c.dynamicEnv;
        LightmapSettings* r = Produce<LightmapSettings>();
        r->ResetToDefaults();
        // A marker that no upgrade produces. Finding it after the load means that no step wrote
        // the environment mode.
        r->m_GISettings.m_EnvironmentLightingMode = 7;
        LoadOld(old, *r);
        EXPECT_EQ(r->m_LightmapsMode, c.mode);
        EXPECT_TRUE(r->m_GISettings.m_EnableBakedLightmaps);
        EXPECT_EQ(r->m_GISettings.m_EnableRealtimeLightmaps, c.realtime);
        EXPECT_EQ(r->m_GISettings.m_EnvironmentLightingMode, c.environment);
    }
}

// An additive load: the loaded settings' lightmaps are appended to the
// current ones and the loaded renderers' indices shifted.
class LightmapMergeTest : public SceneLightingTest
{
protected:
    // Builds settings with the given number of empty lightmaps and queues them as objects that
    // have just been loaded. They are not put in the manager table, so m_Lightmaps stays the
    // current settings.
    LightmapSettings* Loaded(int lightmaps)
    {
        LightmapSettings* loaded = Produce<LightmapSettings>();
        loaded->m_Lightmaps.resize(size_t(lightmaps));
        m_Queue.Add(*loaded);
        return loaded;
    }
    // Slot 0 is the static lightmap index and slot 1 the dynamic one. A queued renderer belongs to
    // the loaded scene, so its indices are the ones a merge may shift.
    MeshRenderer* LoadedRenderer(int staticIndex, int dynamicIndex)
    {
        MeshRenderer* renderer = Produce<MeshRenderer>();
        renderer->SetLightmapIndex(staticIndex, 0);
        renderer->SetLightmapIndex(dynamicIndex, 1);
        m_Queue.Add(*renderer);
        return renderer;
    }
    // Passed to OnSceneObjectsLoaded as the list of loaded objects. It is how the merge finds both
    // the loaded settings and their renderers.
    AfterLoadQueue m_Queue{kMemTempAlloc};
};

TEST_F(LightmapMergeTest, AdditiveLoadAppendsWithinTheLimitAndShiftsIndices)
{
    m_Lightmaps->m_Lightmaps.resize(100);
    LightmapSettings* loaded = Loaded(200);
    // Read before the merge, because the object is gone afterwards and can then be looked up by ID
    // alone.
    const int loadedID = loaded->GetInstanceID();
    // Takes the object off the fixture's list, so that it is not destroyed a second time at
    // tear-down.
    Forget(loaded); // the merge destroys it
    MeshRenderer* shifted = LoadedRenderer(3, 5);
    // 0xFFFE and 0xFFFF mean that there is no lightmap. They are tried in both slots because
    // adding the offset would wrap them in 16 bits: 0xFFFE + 100 becomes 98, a real index.
    MeshRenderer* none = LoadedRenderer(0xFFFE, 0xFFFF);
    MeshRenderer* noneStatic = LoadedRenderer(0xFFFF, 0xFFFE);
    m_Log->reports.clear();
    // The last argument 1 marks the load as additive; the next test passes 0 to get the other
    // case.
    LightmapSettings::OnSceneObjectsLoaded(nullptr, &m_Queue, 1);
    // 100 are there and 200 come in, but the table stops at 254, so 154 are appended.
    EXPECT_EQ(m_Lightmaps->m_Lightmaps.size(), 254u);
    EXPECT_TRUE(Reported("Can't append 200 lightmaps, since that would exceed the 254 lightmaps limit. "
                                "Appending only 154 lightmaps. Objects that use lightmaps past that limit won't "
                                "get proper lightmaps."));
    // Both indices move by the 100 lightmaps that were there before the merge: 3 becomes 103 and 5
    // becomes 105.
    EXPECT_EQ(shifted->GetLightmapIndexRaw(0), 103);
    EXPECT_EQ(shifted->GetLightmapIndexRaw(1), 105);
    EXPECT_EQ(none->GetLightmapIndexRaw(0), 0xFFFE);
    EXPECT_EQ(none->GetLightmapIndexRaw(1), 0xFFFF);
    EXPECT_EQ(noneStatic->GetLightmapIndexRaw(0), 0xFFFF);
    EXPECT_EQ(noneStatic->GetLightmapIndexRaw(1), 0xFFFE);
    EXPECT_EQ(FindObjectInInstanceIDMap(loadedID), nullptr);

    // Full: one more reports (1, 254, 0) and changes nothing.
    m_Log->reports.clear();
    std::vector<LightmapData> one(1);
    m_Lightmaps->AppendLightmaps(one);
    EXPECT_EQ(m_Lightmaps->m_Lightmaps.size(), 254u);
    EXPECT_TRUE(Reported("Can't append 1 lightmaps, since that would exceed the 254 lightmaps limit. "
                                "Appending only 0 lightmaps."));
}

TEST_F(LightmapMergeTest, AdditiveLoadWithoutLightmapsOrWithoutCurrentSettings)
{
    // The loaded settings hold no lightmaps: no index moves, they are
    // destroyed.
    m_Lightmaps->m_Lightmaps.resize(4);
    // Zero lightmaps to append also means that there is no offset, so the renderer's 2 and 1 must
    // stay, even though 4 lightmaps are already there.
    LightmapSettings* empty = Loaded(0);
    const int loadedID = empty->GetInstanceID();
    Forget(empty); // the merge destroys it
    MeshRenderer* renderer = LoadedRenderer(2, 1);
    LightmapSettings::OnSceneObjectsLoaded(nullptr, &m_Queue, 1);
    EXPECT_EQ(renderer->GetLightmapIndexRaw(0), 2);
    EXPECT_EQ(renderer->GetLightmapIndexRaw(1), 1);
    EXPECT_EQ(FindObjectInInstanceIDMap(loadedID), nullptr);
    EXPECT_EQ(m_Lightmaps->m_Lightmaps.size(), 4u);

    // A load that is not additive changes nothing.
    m_Queue.Clear();
    LightmapSettings* kept = Loaded(3);
    LightmapSettings::OnSceneObjectsLoaded(nullptr, &m_Queue, 0);
    // Neither merged nor destroyed, so Forget is not needed. The settings stay in the queue and
    // are the ones the additive load below takes over.
    EXPECT_EQ(FindObjectInInstanceIDMap(kept->GetInstanceID()), kept);

    // No current settings: the loaded ones become current and keep their
    // renderers' indices.
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
    MeshRenderer* own = LoadedRenderer(1, 0xFFFF);
    LightmapSettings::OnSceneObjectsLoaded(nullptr, &m_Queue, 1);
    EXPECT_EQ(GetLightmapSettingsPtr(), kept);
    EXPECT_EQ(own->GetLightmapIndexRaw(0), 1);
}

TEST_F(SceneLightingTest, LightmapBindingKeywordsTexturesAndDecodeValues)
{
    // No lightmaps: usage mode 0 at intensity 1; the dynamic values by
    // colour space (gamma here).
    SetupLightmapDecodeValues(m_Lightmaps);
    // The expectation comes from the shared decode function with usage mode 0, so this checks
    // which arguments are used and not the numbers themselves.
    EXPECT_EQ(Builtin("quarn_Lightmap_HDR"), GetTextureDecodeValues(0, false, 1.0f));
    // The second value is 1 / 2.2 for gamma space; in linear space it is 1.
    EXPECT_EQ(Builtin("quarn_DynamicLightmap_HDR"), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));
    EXPECT_EQ(m_Lightmaps->GetDynamicLightmapDecodeValues(), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));

    Texture2D* baked = MakeTexture();
    Texture2D* dynamic = MakeTexture();
    Texture2D* direction = MakeTexture();
    m_Lightmaps->m_Lightmaps.push_back({PPtr<Texture2D>(baked->GetInstanceID()), PPtr<Texture2D>(0)});
    // The entries are resolved from the references here, so this has to come after the push and
    // before the first binding.
    m_Lightmaps->AfterLoad(0);
    // The real entry sits at index 3 behind three empty ones, so a binding that ignored the index
    // would give texture 0.
    const DynamicLightmapEntry entries[4] = {{}, {}, {}, {dynamic->GetTextureID(), direction->GetTextureID(), {}}};
    m_Lightmaps->SetDynamicLightmaps(entries, 4);

    GlobalShaderProperties& state = GetGlobalShaderProperties();
    int slot = -1;
    // Goes from the shader name to the device slot and returns the texture ID bound there, so the
    // checks see the device's state.
    auto bound = [&](const char* name) {
        EXPECT_TRUE(FindBuiltinTexture(name, &slot));
        return GetGfxDevice().GetBuiltinTexEnv(slot).resolvedTextureID;
    };
    // A row turns on one keyword from each of three groups. The directional keyword needs both a
    // lightmap and a mode: the first row has a dynamic lightmap alone and mode 1, which gives
    // combined, and mode 2 gives separate. Mode 0 gives off despite a lightmap, and the last row
    // gives off despite mode 2, because both indices mean none.
    struct Case
    {
        int mode;
        uint16_t staticIndex, dynamicIndex;
        int lightmap, dynamicKeyword, directional;
    } cases[] = {
        {1, 0xFFFE, 3, kKeywordLightmapOff, kKeywordDynamicLightmapOn, kKeywordDirLightmapCombined},
        {2, 0, 0xFFFF, kKeywordLightmapOn, kKeywordDynamicLightmapOff, kKeywordDirLightmapSeparate},
        {0, 0, 0xFFFE, kKeywordLightmapOn, kKeywordDynamicLightmapOff, kKeywordDirLightmapOff},
        {2, 0xFFFF, 0xFFFE, kKeywordLightmapOff, kKeywordDynamicLightmapOff, kKeywordDirLightmapOff},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.staticIndex);
        m_Lightmaps->m_LightmapsMode = c.mode;
        SetupRendererLightmaps(m_Lightmaps, c.staticIndex, c.dynamicIndex, state);
        // The keyword state is kept from row to row, so this also checks that old keywords are
        // switched off: the separate keyword of the second row must be gone in the third.
        for (int keyword = kKeywordLightmapOff; keyword <= kKeywordDynamicLightmapOn; ++keyword)
            EXPECT_EQ(state.keywords.IsEnabled(keyword),
                      keyword == c.lightmap || keyword == c.dynamicKeyword || keyword == c.directional)
                << keyword;
    }
    // Textures: the baked entry (black for the unresolved second texture),
    // the dynamic entry with its directionality; an index past the table
    // binds the empty entry.
    m_Lightmaps->m_LightmapsMode = 1;
    SetupRendererLightmaps(m_Lightmaps, 0, 3, state);
    EXPECT_EQ(bound("quarn_Lightmap"), baked->GetTextureID().m_ID);
    EXPECT_EQ(bound("quarn_LightmapInd"), BuiltinTextures::GetBlackTextureID().m_ID);
    EXPECT_EQ(bound("quarn_DynamicLightmap"), dynamic->GetTextureID().m_ID);
    EXPECT_EQ(bound("quarn_DynamicDirectionality"), direction->GetTextureID().m_ID);
    // Indices 9 and 7 are past the tables of 1 and 4 entries. They are not the markers for no
    // lightmap, so the lookup really runs and has to notice the range.
    SetupRendererLightmaps(m_Lightmaps, 9, 7, state);
    EXPECT_EQ(bound("quarn_Lightmap"), 0);
    EXPECT_EQ(bound("quarn_DynamicLightmap"), 0);
}

// ---- Scene mapping -------------------------------------------------------------

TEST(EnlightenSceneMappingTest, QueriesOverRecords)
{
    // A mapping without records must answer each query with its own form of nothing: null, false,
    // 0, -1 or a default hash.
    EnlightenSceneMapping empty;
    empty.BuildRendererLookup();
    int first = 0, x = 0, y = 0;
    Vector4f st;
    // Starts with three entries, so the check for an empty result shows that the query replaces
    // the contents instead of adding to them.
    std::vector<Hash128> hashes(3);
    EXPECT_EQ(empty.FindRendererInformation(1), nullptr);
    EXPECT_EQ(empty.GetInputSystemHashOfRenderer(1), Hash128());
    EXPECT_EQ(empty.GetRendererOfSystem(0), nullptr);
    EXPECT_EQ(empty.GetRendererCountOfSystem(0), 0);
    EXPECT_EQ(empty.GetSystemIndex(Hash128()), -1);
    EXPECT_EQ(empty.GetSystem(Hash128()), nullptr);
    EXPECT_EQ(empty.GetSystemAtlas(Hash128()), nullptr);
    EXPECT_FALSE(empty.HasRadiositySystem(Hash128()));
    EXPECT_FALSE(empty.FindTerrainChunks(1, first));
    EXPECT_FALSE(empty.GetTerrainChunkCounts(x, y, Hash128()));
    EXPECT_FALSE(empty.GetTerrainChunkUVST(st, 1, Hash128()));
    empty.GetRadiositySystemHashes(hashes);
    EXPECT_TRUE(hashes.empty());

    // Two records of one renderer: the lower wins. A terrain of 3 x 2
    // chunk systems whose fifth has the hash.
    EnlightenSceneMapping m;
    auto renderer = [](int id, int system) {
        EnlightenRendererInformation r;
        r.renderer = PPtr<Object>(id);
        r.systemId = system;
        return r;
    };
    // Renderer 30 has records 0 and 2, pointing at systems 1 and 2. Renderer 50 points at system
    // 9, but just 7 systems exist.
    m.m_Renderers = {renderer(30, 1), renderer(10, 0), renderer(30, 2), renderer(50, 9)};
    m.m_Systems.resize(7);
    for (size_t i = 0; i < m.m_Systems.size(); ++i)
    {
        // The hashes encode the index, so a returned hash names its system: 101 is the input hash
        // of system 1 and 206 the radiosity hash of system 6.
        m.m_Systems[i].inputSystemHash = Hash128(100 + i, 0);
        m.m_Systems[i].radiositySystemHash = Hash128(0, 200 + i);
        // Systems start out pointing at record 0, which belongs to renderer 30. That makes
        // renderer 30 the terrain of system 0, although its own record names system 1.
        m.m_Systems[i].rendererIndex = 0;
        m.m_Systems[i].rendererSize = 1;
        // One atlas exists, so 0 is a valid index and 5 is past the end; asking for the atlas of
        // system 1 must give null.
        m.m_Systems[i].atlasIndex = i == 0 ? 0 : 5;
    }
    m.m_Systems[1].rendererIndex = 2;
    // Records 2 to 4 are claimed and just 4 records exist, so the whole range is refused: the
    // count is 0 and the first renderer null, even though record 2 itself is there.
    m.m_Systems[1].rendererSize = 3; // runs past the records
    m.m_SystemAtlases.resize(1);
    // The values are first system, chunks in x and chunks in y. The second record covers systems 0
    // to 5 of the 7.
    m.m_TerrainChunks = {{2, 3, 2}, {0, 3, 2}};
    // The lookup is derived from m_Renderers, so it has to be built after the records are filled
    // in.
    m.BuildRendererLookup();
    EXPECT_EQ(m.FindRendererInformation(30), &m.m_Renderers[0]);
    // Record 0 names system 1, which has hash 101. If record 2 had won, the answer would be 102.
    EXPECT_EQ(m.GetInputSystemHashOfRenderer(30), Hash128(101, 0));
    EXPECT_EQ(m.GetInputSystemHashOfRenderer(40), Hash128());
    // A record whose system is not there is absent.
    EXPECT_EQ(m.FindRendererInformation(50), nullptr);
    EXPECT_EQ(m.GetRendererCountOfSystem(1), 0);
    EXPECT_EQ(m.GetRendererOfSystem(1), nullptr);
    EXPECT_EQ(m.GetRendererOfSystem(0), &m.m_Renderers[0]);
    EXPECT_EQ(m.GetRendererOfSystem(-1), nullptr);
    // The indices run from 0 to 6, so 7 is the first one past the end.
    EXPECT_EQ(m.GetRendererOfSystem(7), nullptr);
    EXPECT_EQ(m.GetSystemIndex(Hash128(103, 0)), 3);
    EXPECT_EQ(m.GetSystemAtlas(Hash128(100, 0)), &m.m_SystemAtlases[0]);
    EXPECT_EQ(m.GetSystemAtlas(Hash128(101, 0)), nullptr);
    EXPECT_TRUE(m.HasRadiositySystem(Hash128(0, 206)));
    m.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 7u);
    EXPECT_EQ(hashes[6], Hash128(0, 206));

    // The first chunk record's range (2 + 6 > 7 systems) is absent; the
    // second's terrain is renderer 30 (system 0's first record).
    ASSERT_TRUE(m.FindTerrainChunks(30, first, &x, &y));
    EXPECT_EQ(first, 0);
    // Both counts in one number: 3 in x and 2 in y give 32.
    EXPECT_EQ(x * 10 + y, 32);
    // Hash 104 is system 4, so the chunk is 4 - 0 = 4. In rows of 3 that is column 4 % 3 = 1 and
    // row 4 / 3 = 1. The scale is 1/3 by 1/2 and the offset one chunk in both directions, also 1/3
    // and 1/2.
    ASSERT_TRUE(m.GetTerrainChunkUVST(st, 30, Hash128(104, 0)));
    EXPECT_FLOAT_EQ(st.x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(st.w, 0.5f);
    // The system hashes end at 106, so 107 belongs to no chunk.
    EXPECT_FALSE(m.GetTerrainChunkUVST(st, 30, Hash128(107, 0)));
    EXPECT_TRUE(m.GetTerrainChunkCounts(x, y, Hash128(100, 0)));
    // Hash 102 is system 2, where the refused record starts. It also lies inside the second record
    // but is not its first system, and the query answers for a first system, as it does for hash
    // 100.
    EXPECT_FALSE(m.GetTerrainChunkCounts(x, y, Hash128(102, 0)));
}

TEST_F(SceneLightingTest, DynamicLightmapScaleOffsetOfStaticBatchedRenderers)
{
    EnlightenRendererInformation record;
    // Both vectors hold the scale in x and y and the offset in z and w.
    record.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.1f);
    MeshRenderer* plain = Produce<MeshRenderer>();
    plain->SetLightmapTilingOffset(1, Vector4f(0.5f, 0.5f, 0.25f, 0.25f));
    // Not static-batched (or none): the record's value.
    EXPECT_EQ(GetDynamicLightmapST(plain, record), record.dynamicLightmapSTInSystem);
    EXPECT_EQ(GetDynamicLightmapST(nullptr, record), record.dynamicLightmapSTInSystem);
    // A local object, not one from Produce, so it goes away with the scope and the fixture has no
    // part in it.
    BatchedRenderer batched;
    batched.SetLightmapTilingOffset(1, Vector4f(0.5f, 0.5f, 0.25f, 0.25f));
    const Vector4f st = GetDynamicLightmapST(&batched, record);
    // Batched vertices already contain the renderer's own transform, so it is divided out: the
    // scale is 0.2 / 0.5 = 0.4 and the offset 0.1 - 0.25 * 0.4 = 0. Applying the renderer's
    // transform and then this one gives the record's: 0.4 * (0.5 * uv + 0.25) = 0.2 * uv + 0.1.
    EXPECT_FLOAT_EQ(st.x, 0.4f);
    EXPECT_FLOAT_EQ(st.y, 0.4f);
    EXPECT_NEAR(st.z, 0.0f, 1e-7f);
    EXPECT_NEAR(st.w, 0.0f, 1e-7f);
    // A zero scale leaves the record's value.
    batched.SetLightmapTilingOffset(1, Vector4f(0.0f, 0.5f, 0.25f, 0.25f));
    EXPECT_EQ(GetDynamicLightmapST(&batched, record), record.dynamicLightmapSTInSystem);
}
} // namespace

namespace
{
// ---- The light's stored form ------------------------------------------------

TEST_F(SceneLightingTest, LightStoredFormInEveryBackEnd)
{
    Light light;
    light.m_Type = kLightSpot;
    light.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    light.m_Intensity = 2.0f;
    light.m_Range = 7.0f;
    light.m_SpotAngle = 45.0f;
    light.m_CookieSize = 3.0f;
    light.m_ShadowType = 2;
    light.m_ShadowResolution = 1;
    light.m_ShadowStrength = 0.5f;
    light.m_ShadowBias = 0.1f;
    light.m_ShadowNormalBias = 0.2f;
    Texture2D* cookie = MakeTexture();
    // The cookie is a real texture, because the check compares the pointer after loading. The
    // flare is a bare ID and is compared as one.
    light.m_Cookie = cookie;
    light.m_FlareReference = PPtr<Object>(-31);
    light.m_DrawHalo = true;
    light.m_CullingMask = 0x00F0u;
    light.m_RenderMode = kLightRenderModeImportant;
    light.m_LightmappingMode = 1;
    light.m_BounceIntensity = 0.75f;
    light.m_ActuallyLightmapped = true;

    // Compared by position like the render settings, with names and types but without flags.
    // m_Flare is the stored name of the field m_FlareReference.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_Type", "int"},          {"m_Color", "ColorRGBA"},          {"m_Intensity", "float"},
        {"m_Range", "float"},       {"m_SpotAngle", "float"},          {"m_CookieSize", "float"},
        {"m_ShadowType", "int"},    {"m_ShadowResolution", "int"},     {"m_ShadowStrength", "float"},
        {"m_ShadowBias", "float"},  {"m_ShadowNormalBias", "float"},   {"m_Cookie", "PPtr<Texture>"},
        {"m_Flare", "PPtr<Flare>"}, {"m_DrawHalo", "bool"},            {"m_CullingMask", "BitField"},
        {"m_RenderMode", "int"},    {"m_Lightmapping", "int"},         {"m_BounceIntensity", "float"},
        {"m_ActuallyLightmapped", "bool"},
    };
    const TypeTree tree = serializetest::GenerateTree(light);
    std::vector<std::pair<std::string, std::string>> fields;
    bool started = false;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
    {
        // Skips the base class fields that precede the light's own.
        started = started || std::strcmp(c.Name(), "m_Type") == 0;
        if (started)
            fields.emplace_back(c.Name(), c.Type());
    }
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(fields[i].first, expected[i].first);
        EXPECT_EQ(fields[i].second, expected[i].second);
    }

    auto check = [&](Light& r) {
        // Has to run before the comparisons: the derived values at the end are computed here and
        // are not part of the stored bytes.
        r.AfterLoad(1);
        EXPECT_EQ(r.m_Type, kLightSpot);
        EXPECT_EQ(r.m_Color.g, 0.5f);
        EXPECT_EQ(r.m_Intensity, 2.0f);
        EXPECT_EQ(r.m_Range, 7.0f);
        EXPECT_EQ(r.m_SpotAngle, 45.0f);
        EXPECT_EQ(r.m_CookieSize, 3.0f);
        EXPECT_EQ(r.m_ShadowType, 2);
        EXPECT_EQ(r.m_ShadowResolution, 1);
        EXPECT_EQ(r.m_ShadowStrength, 0.5f);
        EXPECT_EQ(r.m_ShadowBias, 0.1f);
        EXPECT_EQ(r.m_ShadowNormalBias, 0.2f);
        EXPECT_EQ(r.m_Cookie, cookie);
        EXPECT_EQ(r.m_FlareReference.GetInstanceID(), -31);
        EXPECT_TRUE(r.m_DrawHalo);
        EXPECT_EQ(r.m_CullingMask, 0x00F0u);
        EXPECT_EQ(r.m_RenderMode, kLightRenderModeImportant);
        EXPECT_EQ(r.m_LightmappingMode, 1);
        EXPECT_EQ(r.m_BounceIntensity, 0.75f);
        EXPECT_TRUE(r.m_ActuallyLightmapped);
        // The derived values follow the read fields.
        EXPECT_EQ(r.m_RenderingColor.r, 2.0f);
        EXPECT_EQ(r.m_LightTexture, cookie);
    };
    const Bytes bytes = serializetest::WriteValue(light);
    Light native;
    EXPECT_EQ(serializetest::ReadValue<false>(native, bytes), bytes.size());
    check(native);
    const Bytes swapped = serializetest::WriteValue(light, kTransferSwapEndianess);
    Light swappedBack;
    EXPECT_EQ(serializetest::ReadValue<true>(swappedBack, swapped), swapped.size());
    check(swappedBack);
    Light safe;
    serializetest::SafeReadValue(safe, tree, bytes);
    check(safe);
    ListIDs ids;
    PPtrRemapVisitor remap(ids, false);
    remap.Transfer(light, "Base");
    EXPECT_NE(std::find(ids.ids.begin(), ids.ids.end(), cookie->GetInstanceID()), ids.ids.end());
    EXPECT_NE(std::find(ids.ids.begin(), ids.ids.end(), -31), ids.ids.end());

    // Stored numbers that would break the renderer are repaired.
    Light broken;
    broken.m_ShadowResolution = 40;
    broken.m_Range = std::nanf("");
    broken.CheckConsistency();
    // A shadow resolution out of range turns into -1, not into the nearest valid value, and a
    // range that is NaN turns into 0.
    EXPECT_EQ(broken.m_ShadowResolution, -1);
    EXPECT_EQ(broken.m_Range, 0.0f);
}
} // namespace

// A data file's lighting settings whose colours are no colour (a component
// not finite or past the brightest HDR colour), whose intensities or
// strengths brighten past what the lighting offers, or whose reflection
// cubemap size or bounces no device makes are named with the field and read
// as the defaults; values at the bounds are kept.
TEST_F(SceneLightingTest, StoredLightingSettingsPastTheirBoundsAreNamedAndReadAsTheirDefaults)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing. It
        // changes one field of otherwise default settings, so exactly one fault can be expected.
        void (*damage)(RenderSettings&);
        const char* field;  // null: kept
        bool (*read)(const RenderSettings&);
    };
    // Rows that go past a bound have a partner at the bound for colours, the intensity factor and
    // the reflection size, which shows that the limit itself still counts as valid.
    const Case cases[] = {
        {"fog green -1e8", [](RenderSettings& r) { r.m_FogColor.g = -1e8f; }, "m_FogColor",
         [](const RenderSettings& r) { return r.m_FogColor.g == 0.5f && r.m_FogColor.a == 1.0f; }},
        {"sky red NaN", [](RenderSettings& r) { r.m_AmbientSkyColor.r = std::nanf(""); }, "m_AmbientSkyColor",
         [](const RenderSettings& r) { return r.m_AmbientSkyColor.r == 0.212f; }},
        {"ground blue at the bound", [](RenderSettings& r) { r.m_AmbientGroundColor.b = kMaxStoredColorComponent; }, nullptr,
         [](const RenderSettings& r) { return r.m_AmbientGroundColor.b == kMaxStoredColorComponent; }},
        {"ambient intensity 1e8", [](RenderSettings& r) { r.m_AmbientIntensity = 1e8f; }, "m_AmbientIntensity",
         [](const RenderSettings& r) { return r.m_AmbientIntensity == 1.0f; }},
        {"ambient intensity at the bound",
         [](RenderSettings& r) { r.m_AmbientIntensity = RenderSettings::kMaxStoredLightingFactor; }, nullptr,
         [](const RenderSettings& r) { return r.m_AmbientIntensity == RenderSettings::kMaxStoredLightingFactor; }},
        {"reflection intensity -1", [](RenderSettings& r) { r.m_ReflectionIntensity = -1.0f; }, "m_ReflectionIntensity",
         [](const RenderSettings& r) { return r.m_ReflectionIntensity == 1.0f; }},
        {"halo strength 2", [](RenderSettings& r) { r.m_HaloStrength = 2.0f; }, "m_HaloStrength",
         [](const RenderSettings& r) { return r.m_HaloStrength == RenderSettings::kDefaultHaloStrength; }},
        {"reflection size INT_MAX", [](RenderSettings& r) { r.m_DefaultReflectionResolution = 2147483647; },
         "m_DefaultReflectionResolution", [](const RenderSettings& r) { return r.m_DefaultReflectionResolution == 128; }},
        {"reflection size at the bound",
         [](RenderSettings& r) { r.m_DefaultReflectionResolution = RenderSettings::kMaxStoredReflectionResolution; },
         nullptr,
         [](const RenderSettings& r) {
             return r.m_DefaultReflectionResolution == RenderSettings::kMaxStoredReflectionResolution;
         }},
        {"no bounces", [](RenderSettings& r) { r.m_ReflectionBounces = 0; }, "m_ReflectionBounces",
         [](const RenderSettings& r) { return r.m_ReflectionBounces == 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderSettings& stored = *Produce<RenderSettings>();
        stored.ResetToDefaults();
        c.damage(stored);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        // The writer stores the damaged value as it is, so the check under test is the one made
        // while reading.
        WriteObjectToMemory(stored, image, 0);
        // The fault list is global, so it is emptied right before the read. What is counted
        // afterwards comes from this row alone.
        ResetDataFaults();
        RenderSettings& read = *Produce<RenderSettings>();
        read.ResetToDefaults();
        // Reads the bytes as if they came from a data file; the name given here is the one that
        // must appear in the fault message.
        testsupport::ReadObjectAsFileData(read, image, 0, "level0");
        EXPECT_TRUE(c.read(read));
        if (c.field == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u) << GetFirstDataFault();
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test. The comma after the field name keeps a longer name with the same beginning from
        // passing, and the rest of the message is left open.
        EXPECT_EQ(GetFirstDataFault().rfind(std::string("the file 'level0' has in object 0, field ") + c.field + ", ", 0), 0u)
            << GetFirstDataFault();
    }
    // Leaves the global fault list empty for the tests that run afterwards.
    ResetDataFaults();
}

// A data file's lightmap settings past their values (a lightmap mode, a
// share of a core, an environment mode) or bounds (the global illumination
// scales and threshold) are named with the field and read as the defaults;
// values at the bounds are kept.
TEST_F(SceneLightingTest, StoredLightmapSettingsPastTheirBoundsAreNamed)
{
    struct Case
    {
        const char* field;  // null: kept
        void (*damage)(LightmapSettings&);
        bool (*read)(const LightmapSettings&);
    };
    // Environment mode 7 is refused here because it is read from stored bytes. The upgrade test
    // can use 7 as a marker since its data does not contain that field.
    const Case cases[] = {
        {"m_LightmapsMode", [](LightmapSettings& l) { l.m_LightmapsMode = 16777216; },
         [](const LightmapSettings& l) { return l.GetLightmapsMode() == 1; }},
        {"m_RuntimeCPUUsage", [](LightmapSettings& l) { l.m_RuntimeCPUUsage = -1; },
         [](const LightmapSettings& l) { return l.m_RuntimeCPUUsage == 25; }},
        {"m_BounceScale", [](LightmapSettings& l) { l.m_GISettings.m_BounceScale = 1e8f; },
         [](const LightmapSettings& l) { return l.m_GISettings.m_BounceScale == 1.0f; }},
        {"m_AlbedoBoost", [](LightmapSettings& l) { l.m_GISettings.m_AlbedoBoost = std::nanf(""); },
         [](const LightmapSettings& l) { return l.m_GISettings.m_AlbedoBoost == 1.0f; }},
        {"m_EnvironmentLightingMode", [](LightmapSettings& l) { l.m_GISettings.m_EnvironmentLightingMode = 7; },
         [](const LightmapSettings& l) { return l.m_GISettings.m_EnvironmentLightingMode == 0u; }},
        {nullptr,
         [](LightmapSettings& l) {
             // Three fields at their limits share one row, because no fault is expected and a
             // single count of 0 covers them together.
             l.m_LightmapsMode = 2;
             l.m_RuntimeCPUUsage = kMaxStoredRuntimeCPUUsage;
             l.m_GISettings.m_IndirectOutputScale = kMaxStoredGIFactor;
         },
         [](const LightmapSettings& l) {
             return l.GetLightmapsMode() == 2 && l.m_RuntimeCPUUsage == kMaxStoredRuntimeCPUUsage &&
                    l.m_GISettings.m_IndirectOutputScale == kMaxStoredGIFactor;
         }},
    };
    for (const Case& c : cases)
    {
        // The kept row has a null field name, and a null pointer must not be used as trace text.
        SCOPED_TRACE(c.field != nullptr ? c.field : "kept");
        // Not reset to defaults first, unlike the render settings. The row for kept values relies
        // on a newly made object being within bounds, as it expects no fault at all.
        LightmapSettings& stored = *Produce<LightmapSettings>();
        c.damage(stored);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(stored, image, 0);
        ResetDataFaults();
        LightmapSettings& read = *Produce<LightmapSettings>();
        testsupport::ReadObjectAsFileData(read, image, 0, "level0");
        // Compares the value in the loaded object, so a fault that was named but left the bad
        // value in place would still fail.
        EXPECT_TRUE(c.read(read));
        if (c.field == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u) << GetFirstDataFault();
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind(std::string("the file 'level0' has in object 0, field ") + c.field + ", ", 0), 0u)
            << GetFirstDataFault();
    }
    ResetDataFaults();
}
