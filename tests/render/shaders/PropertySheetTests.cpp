/*
 * Exercises a property sheet from its setters through to its static lookups, along with the
 * declarations that fill one. The fixture builds one sheet per test on top of the device that its
 * base provides, and tests reach a second sheet through Global(). Assigning a texture also updates
 * vectors named after the property, such as _MainTex_ST; when such a name is built in, the value
 * goes to the current device instead. Lookups then report both a value and the place it came from,
 * with the test's own sheet winning over the global one.
 */
#include "render/shaders/lumaform/PropertyDeclaration.h"
#include "tests/render/shaders/ShaderTestSupport.h"
#include <gtest/gtest.h>

namespace
{
using namespace shadertest;
using Lumaform::PropertySheet;

class PropertySheetTest : public ShaderTest
{
protected:
    // The base is set up first and torn down last, so the sheet's whole life falls inside the
    // base's.
    void SetUp() override
    {
        ShaderTest::SetUp();
        // The first label is for the allocation itself, the second is the constructor's argument;
        // the copy test passes a sheet in that second place.
        m_Sheet = QuarnNew<PropertySheet>(kMemShader, kMemShader);
    }
    void TearDown() override
    {
        m_Sheet->Release();
        ShaderTest::TearDown();
    }
    PropertySheet* m_Sheet = nullptr;
};

TEST_F(PropertySheetTest, TexturePropertiesCreateTheirDerivedVectors)
{
    // No texture is given here: making the entry is enough to add all three vectors, with scale 1,
    // offset 0 and a texel size of four ones.
    m_Sheet->GetOrCreateTexEnv(Name("_MainTex"));
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_ST")), 1, 1, 0, 0);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_TexelSize")), 1, 1, 1, 1);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_HDR")), 1, 0.01f, 0, 0);
    EXPECT_TRUE(m_Sheet->HasProperty(Name("_MainTex_ST")));

    // An existing vector keeps its value.
    m_Sheet->SetVector(Name("_Detail_ST"), Vector4f(4, 4, 1, 1));
    m_Sheet->GetOrCreateTexEnv(Name("_Detail"));
    ExpectVector(m_Sheet->GetVectors().at(Name("_Detail_ST")), 4, 4, 1, 1);

    // A built-in derived name writes the device's slot, not the sheet.
    TestTexture texture(5, Lumaform::kTexDim2D, 64, 32);
    // A 64 x 32 texture gives (1/64, 1/32, 64, 32): the reciprocals first, then the sizes. For
    // "white" this lands in vector slot 106 of the device.
    m_Sheet->SetTexture(Name("white"), &texture);
    EXPECT_EQ(m_Sheet->GetVectors().count(Name("white_TexelSize")), 0u);
    ExpectVector(m_Device->GetBuiltinParamValues().GetVectorParam(106), 1.0f / 64, 1.0f / 32, 64, 32);

    // _ST keeps the scale in x and y and the offset in z and w. The same call also refreshes the
    // texel size from the new texture.
    m_Sheet->SetTextureWithScaleAndOffset(Name("_MainTex"), &texture, 2, 3, 0.5f, 1e-7f);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_ST")), 2, 3, 0.5f, 1e-7f);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_TexelSize")), 1.0f / 64, 1.0f / 32, 64, 32);
    // Scale and offset share one vector, so the offset write that follows has to leave the 1, 1 in
    // x and y alone.
    m_Sheet->SetTextureScale(Name("_MainTex"), 1, 1);
    m_Sheet->SetTextureOffset(Name("_MainTex"), 0.25f, 0);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_ST")), 1, 1, 0.25f, 0);
    // Taking the texture away resets the texel size to the four ones of an entry that never had a
    // texture.
    m_Sheet->SetTexture(Name("_MainTex"), nullptr);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_TexelSize")), 1, 1, 1, 1);
    // This setter takes an identifier and sizes in place of a texture object. Its last two
    // arguments become the scale, the offset is 0, and the entry counts as 2D although no
    // dimension is passed.
    m_Sheet->SetTextureWithPlacement(Name("_Target"), TextureID(9), 128, 64, 1.0f / 128, 1.0f / 64, 0.5f, 1);
    ExpectVector(m_Sheet->GetVectors().at(Name("_Target_ST")), 0.5f, 1, 0, 0);
    EXPECT_EQ(PropertySheet::GetTexEnvDimension(m_Sheet, nullptr, Name("_Target")), Lumaform::kTexDim2D);
}

// A sheet that outlives the device (the global sheet between scenes, or a
// fuzzed scene loaded after another device went) writes a built-in derived
// value into the device there is now, never into the one that is gone; with
// no device at all the sheet keeps the value itself.
TEST_F(PropertySheetTest, BuiltinDerivedValuesFollowTheCurrentDevice)
{
    TestTexture texture(5, Lumaform::kTexDim2D, 64, 32);
    m_Sheet->SetTexture(Name("white"), &texture);
    ExpectVector(m_Device->GetBuiltinParamValues().GetVectorParam(106), 1.0f / 64, 1.0f / 32, 64, 32);

    // The current device is cleared before the object is freed, so the next SetTexture finds no
    // device rather than a dangling one.
    SetGfxDevice(nullptr);
    QuarnDelete(m_Device, kMemGfxDevice);
    m_Device = nullptr;
    m_Sheet->SetTexture(Name("white"), nullptr);
    ExpectVector(m_Sheet->GetVectors().at(Name("white_TexelSize")), 1, 1, 1, 1);

    m_Device = RecordingGfxDevice::Create();
    SetGfxDevice(m_Device);
    // The size differs from the first texture's, so values left from 64 x 32 could not satisfy the
    // check on the new device.
    TestTexture other(6, Lumaform::kTexDim2D, 16, 8);
    m_Sheet->SetTextureWithScaleAndOffset(Name("white"), &other, 2, 2, 0, 0);
    ExpectVector(m_Device->GetBuiltinParamValues().GetVectorParam(106), 1.0f / 16, 1.0f / 8, 16, 8);
    // The texture is a local that dies before TearDown releases the sheet, so it is taken out of
    // the sheet here.
    m_Sheet->SetTexture(Name("white"), nullptr);
}

TEST_F(PropertySheetTest, LookupsSayWhereTheyFoundTheValue)
{
    Global().SetFloat(Name("_GlobalOnly"), 7.0f);
    // _Both gets 1 in the sheet and 2 in the global sheet, so the value alone shows which one
    // answered.
    m_Sheet->SetFloat(Name("_Both"), 1.0f);
    Global().SetFloat(Name("_Both"), 2.0f);
    // A float lookup of a built-in vector yields its x component: _LightColor0 reads slot 34 and
    // gives 0.5.
    m_Device->GetBuiltinParamValues().SetVectorParam(34, Vector4f(0.5f, 0.25f, 0, 1));
    const struct
    {
        FastPropertyName name;
        float value;
        Lumaform::WhereFound where;
    } cases[] = {
        {Name("_Both"), 1.0f, Lumaform::kFoundInSheet},
        {Name("_GlobalOnly"), 7.0f, Lumaform::kFoundInGlobalSheet},
        {Name("_LightColor0"), 0.5f, Lumaform::kFoundBuiltin},
        {FastPropertyName(), 0.0f, Lumaform::kNotInitializedName},
        {Name("_Nowhere"), 0.0f, Lumaform::kFoundDefault},
    };
    for (const auto& c : cases)
    {
        Lumaform::WhereFound where = Lumaform::kFoundDefault;
        EXPECT_EQ(PropertySheet::FindFloatValue(m_Sheet, &Global(), c.name, where), c.value) << c.name.GetName();
        EXPECT_EQ(where, c.where) << c.name.GetName();
    }
    // Left unset on purpose of the call: each lookup has to write it, also when nothing is found.
    // The fallbacks are an identity matrix and a null buffer.
    Lumaform::WhereFound where;
    EXPECT_TRUE(PropertySheet::FindMatrixValue(m_Sheet, &Global(), Name("_Nowhere"), where).IsIdentity());
    EXPECT_EQ(where, Lumaform::kFoundDefault);
    EXPECT_EQ(PropertySheet::FindBufferValue(m_Sheet, &Global(), FastPropertyName(), where), nullptr);
    EXPECT_EQ(where, Lumaform::kNotInitializedName);
    // The global sheet is not the fixture's own, so the 7 is set back to 0.
    Global().SetFloat(Name("_GlobalOnly"), 0.0f);
}

TEST_F(PropertySheetTest, TextureLookupFollowsTheDefaultTextureName)
{
    TestTexture white(3, Lumaform::kTexDim2D, 4, 4);
    // Built-in entry 0 now holds the white texture, with 106 as the same texel size slot that
    // "white" uses above.
    m_Device->GetBuiltinTexEnv(0).SetBuiltinTexture(&white, nullptr, 106, nullptr, 127);
    PropertyDeclaration declaration("_MainTex", "Base", {}, PropertyTextureDefault{"white", Lumaform::kTexDim2D});
    AddPropertyDeclarationToSheet(declaration, *m_Sheet);
    // With no texture of its own, the property falls back on the name from its declaration, and
    // "white" leads to built-in entry 0.
    m_Sheet->SetTexture(Name("_MainTex"), nullptr);

    Lumaform::WhereFound where;
    EXPECT_EQ(PropertySheet::FindTexEnv(m_Sheet, &Global(), Name("_MainTex"), Lumaform::kTexDim2D, where),
              &m_Device->GetBuiltinTexEnv(0));
    EXPECT_EQ(where, Lumaform::kFoundBuiltin);
    // Asked for a cube: nothing matches, the cube default answers.
    EXPECT_EQ(PropertySheet::FindTexEnv(m_Sheet, &Global(), Name("_MainTex"), Lumaform::kTexDimCube, where),
              &Lumaform::GetDefaultTexEnv(Lumaform::kTexDimCube));
    EXPECT_EQ(where, Lumaform::kFoundDefault);

    // Identifier 4 differs from the 3 of the default, so the result shows that a texture set on
    // the sheet goes before the declared default.
    TestTexture set(4, Lumaform::kTexDim2D, 4, 4);
    m_Sheet->SetTexture(Name("_MainTex"), &set);
    EXPECT_EQ(PropertySheet::FindTexEnvAnyDimension(m_Sheet, &Global(), Name("_MainTex"), where)->textureID, 4);
    EXPECT_EQ(where, Lumaform::kFoundInSheet);
}

TEST_F(PropertySheetTest, TheNamedDimensionMessageFollowsTheUnnamedOne)
{
    PropertyDeclaration declaration("_Cube", "", {}, PropertyTextureDefault{"", Lumaform::kTexDimCube});
    AddPropertyDeclarationToSheet(declaration, *m_Sheet);
    TestTexture flat(8, Lumaform::kTexDim2D, 4, 4);
    // Drops whatever setup logged, so that the count below covers the one assignment.
    scenetest::ClearLog();
    m_Sheet->SetTexture(Name("_Cube"), &flat);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, "Error assigning 2D texture to cubemap texture property: Dimensions must match");
    EXPECT_EQ(log[1].message, "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match");
    // The mismatch is reported but does not block the assignment: the entry declared as a cube now
    // reads as 2D.
    EXPECT_EQ(PropertySheet::GetTexEnvDimension(m_Sheet, nullptr, Name("_Cube")), Lumaform::kTexDim2D);
}

TEST_F(PropertySheetTest, ACopyIsIndependentOfItsSource)
{
    TestTexture texture(11, Lumaform::kTexDim2D, 4, 4);
    m_Sheet->SetTextureWithScaleAndOffset(Name("_MainTex"), &texture, 2, 2, 0.5f, 0.5f);
    m_Sheet->SetFloat(Name("_Glossiness"), 0.5f);
    PropertySheet* copy = QuarnNew<PropertySheet>(kMemShader, *m_Sheet);
    const auto* entry = copy->FindTexEnvEntry(Name("_MainTex"));
    // The texture entry is duplicated, not shared, and its owner is changed to the copy, while
    // identifier and scale carry over.
    EXPECT_NE(entry->texEnv, m_Sheet->FindTexEnvEntry(Name("_MainTex"))->texEnv);
    EXPECT_EQ(entry->texEnv->owner, copy);
    EXPECT_EQ(entry->texEnv->resolvedTextureID, 11);
    EXPECT_EQ(entry->texEnv->scale[0], 2.0f);
    // The entry points into a vector map. It must be the copy's own map, or scaling the copy's
    // texture would write through to the source.
    EXPECT_EQ(entry->scaleOffset, &copy->GetVectors().at(Name("_MainTex_ST")));

    copy->SetTextureScale(Name("_MainTex"), 3, 3);
    copy->SetFloat(Name("_Glossiness"), 1.0f);
    ExpectVector(m_Sheet->GetVectors().at(Name("_MainTex_ST")), 2, 2, 0.5f, 0.5f);
    EXPECT_EQ(m_Sheet->GetFloats().at(Name("_Glossiness")), 0.5f);
    copy->Release();
}

TEST_F(PropertySheetTest, MemoryUsageCountsEntries)
{
    // Sizes are measured against an empty sheet, so its own fixed cost does not matter.
    const size_t empty = m_Sheet->GetMemoryUsage();
    m_Sheet->SetFloat(Name("_A"), 1);
    m_Sheet->SetMatrix(Name("_M"), Matrix4x4f());
    m_Sheet->AddGammaProperty(Name("_A"));
    m_Sheet->SetBuffer(Name("_B"), nullptr);
    m_Sheet->GetOrCreateTexEnv(Name("_T"));   // and its three vectors
    // The terms follow the order of the calls and add up to 192. Float, matrix and vector entries
    // cost 4 bytes more than their 4, 64 and 16 bytes of data, and marking _A as gamma costs 8
    // although _A already has a float.
    EXPECT_EQ(m_Sheet->GetMemoryUsage(), empty + 8 + 68 + 8 + 12 + 36 + 3 * 20);
}

TEST(PropertyDeclaration, AttributesColoursAndRanges)
{
    PropertyDeclaration::StringList attributes;
    // Three of these turn into flags, in lower or upper case alike, with "SRGB" giving kGamma. The
    // other two are kept as text in their given order.
    for (const char* a : {"hdr", "Foo", "SRGB", "noscaleoffset", "Bar"})
        attributes.push_back(a);
    PropertyDeclaration vector(PropertyDeclaration::kVector, "_V", "V", attributes, 1, 2, 3, 4);
    EXPECT_EQ(vector.flags, PropertyDeclaration::kHDR | PropertyDeclaration::kGamma | PropertyDeclaration::kNoScaleOffset);
    ASSERT_EQ(vector.otherAttributes.size(), 2u);
    EXPECT_EQ(vector.otherAttributes[0], "Foo");
    EXPECT_EQ(vector.otherAttributes[1], "Bar");

    PropertyDeclaration color(PropertyDeclaration::kColor, "_DeclColor", "Color", {}, 1, 0.5f, 0.25f, 1);
    // The default comes first, then the two limits; they are stored in that order in values.
    PropertyDeclaration range("_DeclRange", "Range", {}, 0.5f, 0.0f, 2.0f);
    EXPECT_EQ(range.type, PropertyDeclaration::kRange);
    EXPECT_EQ(range.values[0], 0.5f);
    EXPECT_EQ(range.values[1], 0.0f);
    EXPECT_EQ(range.values[2], 2.0f);

    // This test has no fixture, so it makes and releases its own sheet.
    PropertySheet* sheet = QuarnNew<PropertySheet>(kMemShader, kMemShader);
    for (const PropertyDeclaration* d : {&vector, &color, &range})
        AddPropertyDeclarationToSheet(*d, *sheet);
    const FastPropertyName colorName(FastPropertyName::GetOrRegisterIndex("_DeclColor"));
    const FastPropertyName rangeName(FastPropertyName::GetOrRegisterIndex("_DeclRange"));
    // A colour is gamma by its type and the vector by its SRGB attribute; the range has neither.
    EXPECT_TRUE(sheet->IsGammaProperty(colorName));
    EXPECT_TRUE(sheet->IsGammaProperty(FastPropertyName(FastPropertyName::GetOrRegisterIndex("_V"))));
    EXPECT_FALSE(sheet->IsGammaProperty(rangeName));
    // Only the range becomes a float, and only its default 0.5 is stored, not its limits. Colour
    // and vector go to the vectors.
    EXPECT_EQ(sheet->GetFloats().size(), 1u);
    EXPECT_EQ(sheet->GetFloats().at(rangeName), 0.5f);
    ExpectVector(sheet->GetVectors().at(colorName), 1, 0.5f, 0.25f, 1);
    sheet->Release();
}
}  // namespace
