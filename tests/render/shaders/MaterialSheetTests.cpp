// Materials over parsed shaders: the property sheet and its colour-space
// rules, hashes, copies, the saved defaults, pass set-up and property blocks.
#include "core/math/ColorSpace.h"
#include "core/utility/Hashing.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Texture2D.h"
#include "scripting/MonoScriptCache.h"
#include "serialize/ObjectImage.h"
#include "tests/render/shaders/ShaderBuildSupport.h"
#include <cmath>
#include <functional>

namespace
{
using namespace shadertest;
using Quarn::Material;
using Quarn::QuarnSavedColor;

FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::GetOrRegisterIndex(name));
}

int LinearSpace()
{
    return 1;
}

// Installs the linear source for one scope. The destructor passes null instead of putting back an
// earlier source, so two of these must not nest: the end of the inner one would end the outer one
// too. Declare it ahead of the first value that is set or built, because conversion happens while
// storing.
struct ScopedLinearColorSpace
{
    ScopedLinearColorSpace() { SetActiveColorSpaceSource(&LinearSpace); }
    ~ScopedLinearColorSpace() { SetActiveColorSpaceSource(nullptr); }
};

// Fixture that owns the materials handed to Keep and destroys them before the class clean-up and
// the base tear-down. A material belongs in the list once, since the loop destroys what it finds
// there without looking for duplicates.
class MaterialSheet : public ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        LoadDefaultShader();
    }
    void TearDown() override
    {
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        Material::CleanupClass();
        ShaderBuildTest::TearDown();
    }
    Material* Keep(Material* material)
    {
        m_Materials.push_back(material);
        return material;
    }
    // A float, a gamma float, a colour, a texture, a culling mode read by the
    // render state, and a shadow-caster pass.
    Shader* MakeLitShader(const char* name = "Lit", int queue = 2000)
    {
        // Pass 0 takes its culling from _Cull and pass 1 is the shadow caster. The list has three
        // floats, one colour and one texture, and the counts checked further down rely on that. A
        // queue other than 2000 becomes an offset, so 3000 is written as Geometry+1000.
        return MakeShader(std::string("Shader \"") + name + "\" { Properties { _Glossiness (\"g\", Float) = 0.5 "
                          "[sRGB] _Exposure (\"e\", Float) = 1 _Color (\"c\", Color) = (1, 0.5, 0.25, 1) "
                          "_MainTex (\"t\", 2D) = \"white\" {} _Cull (\"cull\", Float) = 2 } SubShader { Tags { \"Queue\"=\"Geometry" +
                          (queue == 2000 ? std::string() : "+" + std::to_string(queue - 2000)) + "\" } " +
                          PassWith("Cull [_Cull]") + PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    }
    int SetPassCount() { return m_Device->GetFrameStats().GetDrawStats().setPassCalls; }

    std::vector<Material*> m_Materials;
};

// Follows values through the two stores of a material. The saved maps keep what was set, in gamma
// form, while the sheet keeps what the shader reads, in linear form. Setters write to both when a
// saved entry exists, and getters convert back.
TEST_F(MaterialSheet, BuildingFillsDefaultsAndConvertsGammaValues)
{
    ScopedLinearColorSpace linear;
    Shader* shader = MakeLitShader();
    ASSERT_TRUE(shader->IsSupported()) << Messages();
    Material* material = Keep(Material::CreateObject(4, kMemShader));
    material->SetShaderPPtr(PPtr<Shader>(shader->GetInstanceID()));
    Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();
    // This entry wins over the declared default of (1, 0.5, 0.25, 1): the sheet later shows the
    // converted 0.5 in x, where the default would have given 1.
    saved.m_Colors[Name("_Color")] = QuarnSavedColor{0.5f, 0.5f, 0.5f, 0.5f};
    saved.m_Floats[Name("_NotDeclared")] = 7.0f;
    material->BuildProperties();
    const Lumaform::PropertySheet* sheet = material->GetPropertiesIfBuilt();
    ASSERT_NE(sheet, nullptr);

    // Declared defaults reach the saved maps and the sheet; the derived
    // texture vectors do not become saved colours.
    EXPECT_EQ(saved.m_Floats.at(Name("_Glossiness")), 0.5f);
    EXPECT_EQ(sheet->GetFloats().at(Name("_Glossiness")), 0.5f);
    EXPECT_EQ(saved.m_TexEnvs.count(Name("_MainTex")), 1u);
    for (const char* derived : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
        EXPECT_EQ(saved.m_Colors.count(Name(derived)), 0u) << derived;
    EXPECT_EQ(saved.m_Colors.size(), 1u);

    // A saved gamma colour reaches the sheet in linear space, alpha as saved.
    const Vector4f& color = sheet->GetVectors().at(Name("_Color"));
    // Colours use the sRGB curve: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
    EXPECT_NEAR(color.x, 0.21404114f, 1e-5f);
    EXPECT_EQ(color.w, 0.5f);
    const QuarnSavedColor back = material->GetColor(Name("_Color"));
    EXPECT_NEAR(back.r, 0.5f, 1e-4f);
    EXPECT_EQ(back.a, 0.5f);

    // A gamma float of 2 is saved as given and reaches the sheet as 2^2.2.
    material->SetFloat(Name("_Exposure"), 2.0f);
    EXPECT_EQ(saved.m_Floats.at(Name("_Exposure")), 2.0f);
    // Gamma floats use a plain power and not the sRGB curve: 2 ^ 2.2 is about 4.595, whereas the
    // curve's formula would give about 4.954 for 2.
    EXPECT_NEAR(sheet->GetFloats().at(Name("_Exposure")), std::pow(2.0f, 2.2f), 1e-5f);
    EXPECT_NEAR(material->GetFloat(Name("_Exposure")), 2.0f, 1e-5f);

    // An undeclared saved float never reaches the sheet and survives a rebuild.
    EXPECT_EQ(sheet->GetFloats().count(Name("_NotDeclared")), 0u);
    // May replace the sheet, so the pointer taken earlier is not used past this call and later
    // checks ask the material again.
    material->AfterLoad(4);
    EXPECT_EQ(saved.m_Floats.at(Name("_NotDeclared")), 7.0f);
    // The answer follows the sheet and not the saved maps: the saved 7 is still there, yet the
    // property does not count as present.
    EXPECT_FALSE(material->HasProperty(Name("_NotDeclared")));
    EXPECT_TRUE(material->HasProperty(Name("_Glossiness")));

    // Without a saved entry a setter changes only the sheet.
    material->SetColor(Name("_Tint"), QuarnSavedColor{1, 1, 1, 1});
    EXPECT_EQ(saved.m_Colors.count(Name("_Tint")), 0u);
    // 1 stays 1 under the sRGB curve, so the converted component can be compared exactly.
    EXPECT_EQ(material->GetPropertiesIfBuilt()->GetVectors().at(Name("_Tint")).x, 1.0f);
    // The colour component setter converts r, g, b only.
    material->SetColorComponent(Name("_Color"), 0, 0.5f);
    material->SetColorComponent(Name("_Color"), 3, 0.25f);
    const Vector4f& after = material->GetPropertiesIfBuilt()->GetVectors().at(Name("_Color"));
    EXPECT_NEAR(after.x, 0.21404114f, 1e-5f);
    EXPECT_EQ(after.w, 0.25f);
    EXPECT_EQ(saved.m_Colors.at(Name("_Color")).a, 0.25f);
}

// A material without a sheet has nothing saved here, so the writer has to take the values from the
// shader. The second material is read from the image and not built, so the maps checked at the end
// come from the written bytes.
TEST_F(MaterialSheet, WritingAnUnbuiltMaterialListsTheShadersDefaults)
{
    Shader* shader = MakeLitShader();
    // Made without its after-load step: no sheet.
    Material* material = Produce<Material>();
    material->SetShaderPPtr(PPtr<Shader>(shader->GetInstanceID()));
    ASSERT_EQ(material->GetPropertiesIfBuilt(), nullptr);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*material, image, 0);
    Material* read = Produce<Material>();
    ReadObjectFromMemory(*read, image, 0);
    const Quarn::QuarnPropertySheet& saved = read->GetSavedProperties();
    // The three floats are _Glossiness, _Exposure and _Cull. A derived texture vector in the image
    // would raise the colour count above 1.
    EXPECT_EQ(saved.m_Floats.size(), 3u);
    EXPECT_EQ(saved.m_Floats.at(Name("_Glossiness")), 0.5f);
    EXPECT_EQ(saved.m_Colors.size(), 1u);
    EXPECT_EQ(saved.m_TexEnvs.size(), 1u);
}

// Two materials over one shader share a hash as long as they agree on what the caster pass reads.
// Each change is followed by SetPass, since that is the step that refreshes hashes a setter has
// made stale.
TEST_F(MaterialSheet, ShadowCasterHashFollowsTheResolvedParameterValues)
{
    // The caster pass reads _Color (a vector) and _Bias (a float packed as
    // one float and three zeros); _Unused is not read by it.
    Shader* shader = MakeShader(
        "Shader \"Caster\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) _Bias (\"b\", Float) = 0 "
        "_Unused (\"u\", Float) = 0 } SubShader { Pass { Tags { \"LightMode\"=\"ShadowCaster\" } "
        "Program \"vp\" { SubProgram \"gles \" { Vector 0 [_Color] Float 1 [_Bias] \"v\" } } "
        "Program \"fp\" { SubProgram \"gles \" { \"f\" } } } } }");
    ASSERT_TRUE(shader->IsSupported()) << Messages();
    Material* a = Keep(Material::CreateMaterial(shader, 0));
    Material* b = Keep(Material::CreateMaterial(shader, 0));
    a->SetColor(Name("_Color"), QuarnSavedColor{0.5f, 0.5f, 0.5f, 1.0f});
    b->SetColor(Name("_Color"), QuarnSavedColor{0.5f, 0.5f, 0.5f, 1.0f});
    b->SetFloat(Name("_Unused"), 3.0f);
    a->SetPass(0, GetGlobalShaderProperties(), 0);
    b->SetPass(0, GetGlobalShaderProperties(), 0);
    // Rules out two hashes that are equal just because neither was computed.
    ASSERT_NE(a->GetShadowCasterHash(), 0u);
    EXPECT_EQ(a->GetShadowCasterHash(), b->GetShadowCasterHash());
    // A value the pass reads changes the hash: the vector, and the float.
    const uint32_t equal = a->GetShadowCasterHash();
    b->SetColor(Name("_Color"), QuarnSavedColor{0.5f, 0.25f, 0.5f, 1.0f});
    b->SetPass(0, GetGlobalShaderProperties(), 0);
    EXPECT_NE(equal, b->GetShadowCasterHash());
    a->SetFloat(Name("_Bias"), 0.125f);
    a->SetPass(0, GetGlobalShaderProperties(), 0);
    EXPECT_NE(equal, a->GetShadowCasterHash());
}

TEST_F(MaterialSheet, ShaderQueueHashesCopiesAndCRC)
{
    Shader* shader = MakeLitShader("Queued", 3000);
    Material* material = Keep(Material::CreateMaterial(nullptr, 0));
    material->SetShader(shader);
    EXPECT_EQ(material->GetCustomRenderQueue(), 3000);
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    EXPECT_EQ(material->GetPassCount(), 2);
    EXPECT_NE(material->GetShadowCasterHash(), 0u);

    // Only properties of the render state or the shadow-caster pass dirty
    // the hashes; the new state key comes with the next set-up.
    material->SetFloat(Name("_Glossiness"), 0.75f);
    EXPECT_FALSE(material->AreHashesDirty());
    // Read before the change, because the setter merely marks the hashes dirty and SetPass
    // computes the new key.
    const uint32_t key = material->GetStateKey();
    material->SetFloat(Name("_Cull"), 0.0f);
    EXPECT_TRUE(material->AreHashesDirty());
    material->SetPass(0, GetGlobalShaderProperties(), 0);
    EXPECT_FALSE(material->AreHashesDirty());
    EXPECT_NE(material->GetStateKey(), key);

    // The per-renderer copy has its own sheet with the same values.
    material->SetTag(1, 2);
    material->SetLightmapFlags(1);
    Quarn::GameObject* renderer = MakeGameObject("renderer");
    Material* copy = Keep(Material::GetInstantiatedMaterial(material, renderer, 1));
    ASSERT_NE(copy->GetPropertiesIfBuilt(), nullptr);
    EXPECT_NE(copy->GetPropertiesIfBuilt(), material->GetPropertiesIfBuilt());
    EXPECT_EQ(copy->GetPropertiesIfBuilt()->GetOwner(), copy);
    EXPECT_EQ(copy->GetFloat(Name("_Glossiness")), 0.75f);
    EXPECT_EQ(copy->GetStateKey(), material->GetStateKey());
    EXPECT_TRUE(copy->GetTags().empty());
    // Tags are dropped from the copy, while the lightmap flags 1 of the source arrive as 5, which
    // is 1 with the bit of value 4 added.
    EXPECT_EQ(copy->GetLightmapFlags(), 5u);
    // For a material that is already this renderer's own copy the call hands the same object back,
    // so the result is not given to Keep again.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, renderer, 1), copy);

    // The CRC by hand: shader, keywords, then the saved maps in key order.
    Material* small = Keep(Material::CreateObject(4, kMemShader));
    small->SetShaderKeywords("KW_A");
    small->GetSavedProperties().m_Floats[Name("_F")] = 1.5f;
    small->GetSavedProperties().m_Colors[Name("_C")] = QuarnSavedColor{0.25f, 0.5f, 0.75f, 1};
    // Four zero bytes stand for the absent shader and 16 bytes follow for the 128 keyword bits.
    // With 8 bytes for the float entry and 20 for the colour entry the total is 48.
    std::vector<uint8_t> bytes(4 + 16, 0);
    memcpy(bytes.data() + 4, small->GetShaderKeywordSet().words, 16);
    auto append = [&bytes](const void* data, size_t size) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    const int32_t f = Name("_F").index, c = Name("_C").index;
    const float fv = 1.5f, cv[4] = {0.25f, 0.5f, 0.75f, 1};
    append(&f, 4);
    append(&fv, 4);
    append(&c, 4);
    append(cv, 16);
    // A CRC does not depend on how its input is split, so one feed over the whole buffer matches
    // smaller feeds over the same bytes.
    EXPECT_EQ(small->ComputeCRC(), CRCDone(CRCFeed(CRCBegin(), bytes.data(), bytes.size())));
}

// No shader called Standard is made here, so the lookup by name finds nothing and the default
// shader takes its place.
TEST_F(MaterialSheet, StandardMaterialFallsBackToTheErrorShader)
{
    Material* standard = Material::CreateWithStandardShader();
    ASSERT_NE(standard, nullptr);
    m_Materials.push_back(standard);
    EXPECT_EQ(Material::CreateWithStandardShader(), standard);
    EXPECT_EQ(standard->GetHideFlags(), 61);
    EXPECT_EQ(standard->GetShaderPPtr().GetInstanceID(), Shader::GetDefault()->GetInstanceID());
}

TEST_F(MaterialSheet, StandardShaderIsFoundByName)
{
    // Has to exist before the first request, because the standard material is made once and then
    // handed out again.
    Shader* shader = MakeShader("Shader \"Standard\" { SubShader { " + PassWith("") + " } }");
    Material* standard = Material::CreateWithStandardShader();
    m_Materials.push_back(standard);
    EXPECT_EQ(standard->GetShader(), shader);
    EXPECT_STREQ(standard->GetName(), "Standard");
}

// A set-up may merge the material's keywords into the shared context while it works and has to
// take them out again. The material's keyword lies in the second 64-bit word and the context
// starts with one word in use, so a leftover would show in words[1].
TEST_F(MaterialSheet, PassSetUpScopesKeywordsAndCountsPasses)
{
    Shader* shader = MakeLitShader();
    Shader* other = MakeLitShader("Other");
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    // Keyword names up to index 70; the material enables the one at 70.
    std::string at70;
    // Indexes are handed out at registration, so the name for 70 cannot be known beforehand. Names
    // are registered until one lands there; if an unrelated name already holds 70, the assertion
    // after the loop stops the test.
    for (int i = 0; at70.empty() && i < 128; ++i)
    {
        const std::string name = "KWPAD_" + std::to_string(i);
        if (ShaderKeywordMap::Create(name.c_str()) == 70)
            at70 = name;
    }
    ASSERT_FALSE(at70.empty());
    material->SetShaderKeywords(at70);
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(70));
    GlobalShaderProperties& context = GetGlobalShaderProperties();
    // The context is global and is put back at the end of the body, so checks after this point use
    // EXPECT, which carries on, and not ASSERT, which would return early.
    const int savedCount = context.keywordWordCount;
    const ShaderKeywordSet savedKeywords = context.keywords;
    context.keywordWordCount = 1;
    context.keywords.words[0] = 0x10;
    context.keywords.words[1] = 0;

    // The context is the same after every set-up.
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        int counted;
    };
    // A set-up raises the counter by one, except SetPassWithShader with a shader other than the
    // material's own. The shadow-caster variant does count a foreign shader.
    const std::vector<Case> cases = {
        {"SetPass", [&] { material->SetPass(0, context, 0); }, 1},
        {"own shader", [&] { material->SetPassWithShader(0, shader, context, 0); }, 1},
        {"other shader", [&] { material->SetPassWithShader(0, other, context, 0); }, 0},
        {"shadow caster", [&] { material->SetShadowCasterPass(0, context); }, 1},
        {"shadow caster other", [&] { material->SetShadowCasterPassWithShader(other, context, 0); }, 1},
    };
    for (const Case& c : cases)
    {
        const int before = SetPassCount();
        c.setUp();
        EXPECT_EQ(SetPassCount() - before, c.counted) << c.name;
        EXPECT_EQ(context.keywords.words[0], 0x10u) << c.name;
        EXPECT_EQ(context.keywords.words[1], 0u) << c.name;
    }
    EXPECT_FALSE(material->ArePropertiesChanged());
    context.keywordWordCount = savedCount;
    context.keywords = savedKeywords;
}

// The material's keywords reach the variant choice only in the words the
// context uses: with one word, a material keyword at index 70 is not seen.
TEST_F(MaterialSheet, KeywordScopeUsesTheContextsWordCount)
{
    std::string at70;
    for (int i = 0; at70.empty() && i < 128; ++i)
    {
        const std::string name = "KWPAD_" + std::to_string(i);
        if (ShaderKeywordMap::Create(name.c_str()) == 70)
            at70 = name;
    }
    ASSERT_FALSE(at70.empty());
    Shader* shader = MakeShader("Shader \"Variants\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"v\" } } "
                                "Program \"fp\" { SubProgram \"gles \" { \"f\" } SubProgram \"gles \" { Keywords { \"" +
                                at70 + "\" } \"f70\" } } } } }");
    ASSERT_TRUE(shader->IsSupported()) << Messages();
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->SetShaderKeywords(at70);
    m_Device->takesMainThreadShaders = true;
    GlobalShaderProperties& context = GetGlobalShaderProperties();
    const int savedCount = context.keywordWordCount;
    const ShaderKeywordSet savedKeywords = context.keywords;
    // Leaves the material as the sole source of the keyword.
    context.keywords.Reset();
    // Which variants the pass chose: how many stages, and whether one of them
    // is the variant of the keyword at 70.
    auto chosen = [&] {
        int stages = 0;
        bool keyword70 = false;
        for (Lumaform::SubProgram* program : m_Device->lastPrograms)
            if (program != nullptr)
            {
                ++stages;
                keyword70 |= program->GetKeywords().IsEnabled(70);
            }
        return std::make_pair(stages, keyword70);
    };
    // One word covers indexes 0 to 63 and leaves 70 out, so the plain variant is chosen; two words
    // cover 0 to 127 and the keyword variant wins.
    for (const auto& [words, expected70] : std::vector<std::pair<int, bool>>{{1, false}, {2, true}})
    {
        context.keywordWordCount = words;
        material->SetPass(0, context, 0);
        EXPECT_EQ(chosen(), std::make_pair(2, expected70)) << words;
        EXPECT_TRUE(context.keywords == ShaderKeywordSet()) << words;
    }
    m_Device->takesMainThreadShaders = false;
    context.keywordWordCount = savedCount;
    context.keywords = savedKeywords;
}

TEST_F(MaterialSheet, TextureMipBiasMarksTheMaterialChanged)
{
    Shader* shader = MakeLitShader();
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    Texture2D* texture = Produce<Texture2D>();
    // Links the material to the texture. The SetPass after it clears the pending change, so the
    // mark seen at the end comes from ApplySettings.
    material->SetTexture(Name("_MainTex"), texture);
    material->SetPass(0, GetGlobalShaderProperties(), 0);
    ASSERT_FALSE(material->ArePropertiesChanged());
    texture->ApplySettings();
    EXPECT_TRUE(material->ArePropertiesChanged());
}

// --- Property blocks ---

TEST(MaterialPropertyBlock, ReplaceOperationsAndShapes)
{
    MaterialPropertyBlock block;
    block.ReplacePropertyFloat(Name("_A"), 1.0f);
    block.ReplacePropertyFloat(Name("_A"), 2.0f);
    ASSERT_EQ(block.GetProperties().size(), 1u);
    EXPECT_EQ(*block.GetFloat(Name("_A")), 2.0f);

    // Writes component 2 of a four-component vector. The property does not exist yet, so it is
    // created and the other components start at 0.
    block.ReplacePartialFloatProperty(Name("_V"), 4, 2, 0.5f);
    const float* v = block.GetVector(Name("_V"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 0.5f, 0}));

    LogCapture log;
    // A shape mismatch is refused with a message: _V is a vector and _A a single float. Nothing is
    // stored, which is also why the pointer v can still be read afterwards.
    block.ReplacePropertyFloat(Name("_V"), 9.0f);
    block.ReplacePropertyTexture(Name("_A"), 2, 77);
    ASSERT_EQ(log.reports.size(), 2u);
    for (const auto& report : log.reports)
        EXPECT_EQ(report.message, "The material property is different from already stored property.");
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 0.5f, 0}));
    EXPECT_EQ(*block.GetFloat(Name("_A")), 2.0f);

    block.ReplacePropertyTexture(Name("_T"), 2, 0x1122334455667788ull);
    block.ReplacePropertyTexture(Name("_T"), 3, 0x99ull);
    const MaterialPropertyBlock::Property& texture = block.GetProperties().back();
    EXPECT_EQ(texture.texDim, 3);
    EXPECT_EQ(texture.arraySize, 2u);
    uint64_t id = 0;
    // The 64-bit id takes two 32-bit words, hence the array size of 2. It is copied out with
    // memcpy because word storage does not promise 8-byte alignment.
    memcpy(&id, block.GetValues().data() + texture.offset, 8);
    EXPECT_EQ(id, 0x99ull);

    float color[4] = {9, 9, 9, 9};
    // A missing name returns false and leaves the output untouched, so a caller can fill in its
    // own default first.
    EXPECT_FALSE(block.GetColor(Name("_Missing"), color));
    EXPECT_EQ(color[0], 9.0f);
    EXPECT_EQ(block.FindProperty(Name("_A"), 1, 4), nullptr);
}

TEST(MaterialPropertyBlock, ColoursConvertInLinearSpaceExceptAlpha)
{
    ScopedLinearColorSpace linear;
    MaterialPropertyBlock block;
    // Alpha comes first and creates the vector, stored as given; the write to component 0 then
    // goes through the sRGB curve. Green and blue keep the 0 they were created with.
    block.ReplacePartialColorProperty(Name("_C"), 4, 3, 0.5f);
    block.ReplacePartialColorProperty(Name("_C"), 4, 0, 0.5f);
    const float* stored = block.GetVector(Name("_C"));
    EXPECT_NEAR(stored[0], 0.21404114f, 1e-5f);
    EXPECT_EQ(stored[3], 0.5f);
    // Reading converts every colour back, whatever the property.
    float color[4];
    ASSERT_TRUE(block.GetColor(Name("_C"), color));
    EXPECT_NEAR(color[0], 0.5f, 1e-4f);
    EXPECT_EQ(color[1], 0.0f);
    EXPECT_EQ(color[3], 0.5f);
}

TEST(MaterialPropertyBlock, HashesCoverValuesOnly)
{
    MaterialPropertyBlock a, b;
    const float values[4] = {1, 2, 3, 4};
    a.AddPropertyVector(Name("_X"), values);
    b.AddPropertyVector(Name("_Y"), values);
    // Names take no part, so equal hashes do not prove that two blocks set the same properties.
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    EXPECT_EQ(a.GetHash(), ComputeMurmurHash2(values, 16, 0x9747b28c));
    // The value is 0 but still lengthens the hashed data from 16 to 20 bytes, which is enough to
    // change the result.
    b.AddPropertyFloat(Name("_Z"), 0.0f);
    EXPECT_NE(a.ComputeHash(), b.ComputeHash());

    MaterialPropertyBlock empty;
    EXPECT_EQ(empty.GetHash(), MaterialPropertyBlock::GetEmptyBlockHash());
    EXPECT_EQ(empty.ComputeHash(), MaterialPropertyBlock::GetEmptyBlockHash());

    // A block over adopted records copies the words and hashes 0 until hashed.
    MaterialPropertyBlock::Property records[1] = {{Name("_X").index, 1, 4, 0, 1, 0}};
    uint32_t words[4];
    memcpy(words, values, 16);
    MaterialPropertyBlock adopted(records, 1, words, 4);
    EXPECT_EQ(adopted.GetHash(), 0u);
    // The records are used in place and not copied, so the caller's array must outlive the block.
    // Here it is declared before the block and destroyed after it.
    EXPECT_FALSE(adopted.GetProperties().owns_data());
    EXPECT_EQ(adopted.GetProperties().data(), records);
    EXPECT_NE(adopted.GetValues().data(), words);
    EXPECT_EQ(adopted.ComputeHash(), a.GetHash());
}
}  // namespace
