/*
 * Checks how a TexEnv stores its scale and offset, settles on a texture ID and hears of changes to
 * its texture. AssignTexture resolves the ID, falling back to a default named at construction, and
 * PrepareTextureBinding writes the result into a binding. Assigning a texture object also
 * registers the TexEnv with it, so that later notifications and the texture's destruction reach
 * it. Defaults placed in global state are taken back at the end of the test that set them.
 */
#include "render/shaders/Material.h"
#include "render/textures/BuiltinTextures.h"
#include "tests/render/shaders/ShaderTestSupport.h"
#include <gtest/gtest.h>

namespace
{
using namespace shadertest;
using Lumaform::TexEnv;

class TexEnvTest : public ShaderTest
{
};

TEST_F(TexEnvTest, TilingCloseToTheDefaultsIsSnapped)
{
    TexEnv env;
    // Both values are 5e-7 away from 1 and become exactly 1, while 1.00001 below is 1e-5 away and
    // is kept.
    env.SetTextureScale(1.0000005f, 0.9999995f);
    EXPECT_EQ(env.scale[0], 1.0f);
    EXPECT_EQ(env.scale[1], 1.0f);
    env.SetTextureScale(1.00001f, 1.0f);
    EXPECT_EQ(env.scale[0], 1.00001f);
    env.SetTextureOffset(1e-7f, -1e-7f);
    EXPECT_EQ(env.offset[0], 0.0f);
    EXPECT_EQ(env.offset[1], 0.0f);
    env.SetTextureOffset(1e-5f, 0.0f);
    EXPECT_EQ(env.offset[0], 1e-5f);
    // Components are stored as given.
    env.SetScaleOffsetComponent(1, 1.0000005f);
    EXPECT_EQ(env.scale[1], 1.0000005f);
}

TEST_F(TexEnvTest, NothingBoundResolvesTheDefaultTexture)
{
    TestTexture bump(41, Lumaform::kTexDim2D, 4, 4);
    // Slot 7 is the one the default name "bump" resolves to below. For this 4 x 4 texture, vector
    // 113 receives the reciprocal size, 1 / 4 = 0.25, followed by the size.
    m_Device->GetBuiltinTexEnv(7).SetBuiltinTexture(&bump, nullptr, 113, nullptr, 134);
    ExpectVector(m_Device->GetBuiltinParamValues().GetVectorParam(113), 0.25f, 0.25f, 4.0f, 4.0f);
    ExpectVector(m_Device->GetBuiltinParamValues().GetVectorParam(134), 1.0f, 0.01f, 0.0f, 0.0f);

    TexEnv env(Lumaform::kTexDim2D, "bump");
    env.AssignTexture(TextureID(), Lumaform::kTexDim2D, nullptr, nullptr);
    EXPECT_EQ(env.resolvedTextureID, 41);

    // A user-name default reads the global sheet's texture of that name.
    TestTexture globalTexture(42, Lumaform::kTexDim2D, 8, 8);
    Global().SetTexture(Name("_GlobalDefault"), &globalTexture);
    TexEnv fromGlobal(Lumaform::kTexDim2D, "_GlobalDefault");
    fromGlobal.AssignTexture(TextureID(), Lumaform::kTexDim2D, nullptr, nullptr);
    EXPECT_EQ(fromGlobal.resolvedTextureID, 42);
    // Clears the global entry while the local texture it refers to still exists.
    Global().SetTexture(Name("_GlobalDefault"), nullptr);

    // Nothing resolved at all: the binding takes the default texture of the
    // declared dimension, as a 2-D texture.
    BuiltinTextures::SetDefaultTextureIDByDimension(Lumaform::kTexDimCube, TextureID(77));
    TexEnv none(Lumaform::kTexDimCube);
    none.textureDimension = Lumaform::kTexDimAny;
    Lumaform::TextureBinding binding;
    // The preset upper bits must survive: the dimension goes into the low bits, so 0xA0 becomes
    // 0xA2.
    binding.dimension = 0xA0;
    none.PrepareTextureBinding(binding);
    EXPECT_EQ(binding.textureID, 77);
    EXPECT_EQ(binding.dimension, 0xA2);
    EXPECT_EQ(none.textureDimension, Lumaform::kTexDim2D);
    BuiltinTextures::SetDefaultTextureIDByDimension(Lumaform::kTexDimCube, TextureID());
}

TEST_F(TexEnvTest, ACubeOnA2DPropertyIsReportedAndStaysBound)
{
    TestTexture cube(50, Lumaform::kTexDimCube, 16, 16);
    TexEnv env(Lumaform::kTexDim2D, "");
    scenetest::ClearLog();
    env.AssignTexture(cube.GetTextureID(), cube.GetDimension(), &cube, nullptr);
    // The mismatch is only reported. The assignment still goes through, and the binding carries
    // the cube dimension, not the declared one.
    EXPECT_EQ(scenetest::CountLog("Error assigning cubemap texture to 2D texture property: Dimensions must match"), 1);
    EXPECT_EQ(env.resolvedTextureID, 50);
    EXPECT_EQ(env.registeredTexture, &cube);
    Lumaform::TextureBinding binding;
    env.PrepareTextureBinding(binding);
    EXPECT_EQ(binding.textureID, 50);
    EXPECT_EQ(binding.dimension, Lumaform::kTexDimCube);
}

TEST_F(TexEnvTest, TextureChangesReachEveryEnvironmentShowingIt)
{
    Quarn::Material* material = Produce<Quarn::Material>();
    TestTexture texture(60, Lumaform::kTexDim2D, 32, 16);
    Lumaform::PropertySheet* sheet = QuarnNew<Lumaform::PropertySheet>(kMemShader, kMemShader);
    sheet->SetOwner(material);
    sheet->SetTextureWithScaleAndOffset(Name("_MainTex"), &texture, 2.0f, 3.0f, 0.5f, 0.25f);
    Lumaform::PropertySheet* copy = QuarnNew<Lumaform::PropertySheet>(kMemShader, *sheet);
    TexEnv other;
    other.AssignTexture(texture.GetTextureID(), Lumaform::kTexDim2D, &texture, nullptr);
    // The users are the TexEnv in the sheet, the one in its copy, and other; copying a sheet
    // therefore registers the copy too.
    EXPECT_EQ(texture.GetUserCount(), 3u);
    EXPECT_FALSE(material->ArePropertiesChanged());

    texture.SetMipBias(-0.5f);
    texture.NotifyMipBiasUsers();
    texture.SetUVScale(0.5f, 2.0f);
    texture.NotifyUVScaleUsers();
    for (const Lumaform::PropertySheet* s : {sheet, copy})
    {
        const auto* entry = s->FindTexEnvEntry(Name("_MainTex"));
        EXPECT_EQ(entry->texEnv->mipBias, -0.5f);
        // The UV scale multiplies the scale and leaves the offset: 2 * 0.5 = 1 and 3 * 2 = 6.
        ExpectVector(*entry->scaleOffset, 1.0f, 6.0f, 0.5f, 0.25f);
    }
    EXPECT_EQ(other.mipBias, -0.5f);
    EXPECT_TRUE(material->ArePropertiesChanged());

    // Removal from the middle of the list keeps the others listed.
    sheet->Release();
    EXPECT_EQ(texture.GetUserCount(), 2u);
    texture.SetMipBias(1.0f);
    texture.NotifyMipBiasUsers();
    EXPECT_EQ(copy->FindTexEnvEntry(Name("_MainTex"))->texEnv->mipBias, 1.0f);
    EXPECT_EQ(other.mipBias, 1.0f);
    // Gives up the copy's registration before the sheet itself goes, which leaves other as the one
    // user.
    copy->ReleaseTextureReferences();
    EXPECT_EQ(texture.GetUserCount(), 1u);
    copy->Release();
}

TEST_F(TexEnvTest, ADestroyedTextureLeavesNoDanglingUser)
{
    TexEnv env;
    {
        TestTexture texture(70, Lumaform::kTexDim2D, 2, 2);
        env.AssignTexture(texture.GetTextureID(), Lumaform::kTexDim2D, &texture, nullptr);
        EXPECT_EQ(env.registeredTexture, &texture);
    }
    // The texture's destruction at the end of the inner scope must clear the pointer in the TexEnv
    // that outlives it.
    EXPECT_EQ(env.registeredTexture, nullptr);
}
}  // namespace
