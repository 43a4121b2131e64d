// GUI texture draws on the recording device: the geometry chunk, the pass
// set-up of the material and the texture bound as "_MainTex" with its scale
// entry corrected for a texture stored at another size.
#include "TargetDevice.h"
#include "gui/DrawGUITexture.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Texture2D.h"
#include "tests/render/shaders/ShaderBuildSupport.h"
#include <string>
#include <vector>

namespace
{
using Quarn::Material;
using shadertest::PassWith;

class GUITextureDrawTest : public shadertest::ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        m_Target = TargetDevice::Create();
        m_Target->programCreation = RecordingGfxDevice::kCreateSupported;
        m_Target->takesMainThreadShaders = true;
        m_Device = m_Target;
        SetGfxDevice(m_Device);
        // Textures whose sides are not powers of two are stored at the next
        // power of two.
        GetGraphicsCaps().npotTextures = 0;
        LoadDefaultShader();
        m_MainTex.Init("_MainTex");
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        m_Objects.clear();
        DestroyMeshVertexFormatManager();
        ShaderBuildTest::TearDown();
    }
    Material* MakeMaterial(int passes)
    {
        std::string text = "Shader \"Test/GUI\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" {} } SubShader { ";
        for (int i = 0; i < passes; ++i)
            text += PassWith("ZTest Always") + " ";
        Material* material = Material::CreateMaterial(MakeShader(text + "} }"), 0);
        m_Objects.push_back(material);
        return material;
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }
    std::vector<std::string> ChunkCalls() const
    {
        return m_Target->lastDynamicVBO != nullptr ? m_Target->lastDynamicVBO->calls : std::vector<std::string>();
    }
    int SetPassCalls() { return m_Target->GetFrameStats().GetDrawStats().setPassCalls; }

    TargetDevice* m_Target = nullptr;
    FastPropertyName m_MainTex;
    std::vector<Object*> m_Objects;
};

// A borderless draw is one quad, a bordered one the nine-cell grid; each
// pass of the given material is set up once and draws the chunk.
TEST_F(GUITextureDrawTest, EachPassOfTheGivenMaterialDrawsTheChunk)
{
    Texture2D* texture = MakeTexture(32, 32);
    Material* material = MakeMaterial(2);
    ASSERT_EQ(material->GetPassCount(), 2);
    const std::string triangles = std::to_string(kPrimitiveTriangles);

    const int before = SetPassCalls();
    EXPECT_TRUE(DrawGUITexture(Rectf(10, 20, 64, 32), texture, ColorRGBA32(255, 255, 255, 255), material));
    EXPECT_EQ(ChunkCalls(), (std::vector<std::string>{"GetChunk 24 4 6 " + triangles, "ReleaseChunk 4 6", "DrawChunk",
                                                      "DrawChunk"}));
    EXPECT_EQ(SetPassCalls(), before + 2);
    EXPECT_EQ(material->GetTexture(m_MainTex), texture);

    m_Target->lastDynamicVBO->calls.clear();
    Material* single = MakeMaterial(1);
    EXPECT_TRUE(DrawGUITexture(Rectf(10, 20, 64, 32), texture, 4, 4, 2, 2, ColorRGBA32(255, 255, 255, 255), single));
    EXPECT_EQ(ChunkCalls(),
              (std::vector<std::string>{"GetChunk 24 16 54 " + triangles, "ReleaseChunk 16 54", "DrawChunk"}));
    EXPECT_EQ(SetPassCalls(), before + 3);
    EXPECT_EQ(single->GetTexture(m_MainTex), texture);
    // The first material keeps the texture it was given.
    EXPECT_EQ(material->GetTexture(m_MainTex), texture);
}

// A 100 x 60 texture stored at 128 x 64 fills part of its storage: its scale
// entry becomes the ratio per axis. A power-of-two texture keeps scale 1.
TEST_F(GUITextureDrawTest, ATextureStoredAtAnotherSizeHasItsScaleCorrectedPerAxis)
{
    Texture2D* npot = MakeTexture(100, 60);
    ASSERT_EQ(npot->GetGLWidth(), 128);
    ASSERT_EQ(npot->GetGLHeight(), 64);
    Material* material = MakeMaterial(1);
    ASSERT_TRUE(DrawGUITexture(Rectf(0, 0, 100, 60), npot, ColorRGBA32(255, 255, 255, 255), material));
    const Lumaform::PropertySheet::TexEnvEntry* entry = material->GetProperties()->FindTexEnvEntry(m_MainTex);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->scaleOffset->x, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(entry->scaleOffset->y, 60.0f / 64.0f);

    Texture2D* pot = MakeTexture(64, 32);
    ASSERT_TRUE(DrawGUITexture(Rectf(0, 0, 64, 32), pot, ColorRGBA32(255, 255, 255, 255), material));
    EXPECT_FLOAT_EQ(entry->scaleOffset->x, 1.0f);
    EXPECT_FLOAT_EQ(entry->scaleOffset->y, 1.0f);
}
} // namespace
