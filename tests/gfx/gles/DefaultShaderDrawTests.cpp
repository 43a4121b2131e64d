// The default shaders of the data builder's shader folder, loaded as shader
// assets on the OpenGL ES device at levels 1 (ES 2.0) and 2 (ES 3.0): each
// draws through a material pass and DrawUtil::DrawMeshRaw into an 8 x 8
// target under identity matrices, and the pixels are read back.
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "files/BuiltinResources.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDeviceCallbacks.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/ShaderVariantCollection.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include "render/textures/TextureFormat.h"
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
using Quarn::Material;

const char* const kShaderFiles[] = {"Internal-ErrorShader.shader", "Internal-Clear.shader", "Font.shader",
                                    "Diffuse.shader", "Unlit-Texture.shader", "Unlit-VertexColor.shader",
                                    "Unlit-Alpha.shader", "Unlit-AlphaTest.shader",
                                    "Internal-GUITexture.shader", "Internal-GUITextureClip.shader",
                                    "Internal-GUITextureClipText.shader", "Camera-DepthNormalTexture.shader",
                                    "Internal-Flare.shader", "Internal-Halo.shader"};
const int kLevels[] = {kGfxLevelES2, kGfxLevelES3};


// One corner of a test quad.
struct Corner
{
    Vector3f position;
    Vector2f uv;
    ColorRGBA32 color;
};

class DefaultShaderDrawTest : public EngineObjectsOnGLESTest
{
protected:
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Shaders and materials go before the placeholder and the device.
            DestroyShaderTestObjects(m_Objects);
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        EngineObjectsOnGLESTest::TearDown();
    }

    // A device at the level with the error shader loaded as the default
    // shader (from the built-in resources, at its local ID 17) and the small
    // target bound.
    void StartDevice(int level)
    {
        if (m_Device != nullptr)
        {
            TearDown();
            EngineObjectsOnGLESTest::SetUp();
        }
        CreateDevice(level);
        BindSmallTarget(*m_Device, m_Color, m_Depth);
        Shader* error = Produce<Shader>();
        m_Objects.pop_back();   // the resource table destroys it
        error->SetScriptText(ReadShaderFile("Internal-ErrorShader.shader"));
        s_ErrorShaderID = error->GetInstanceID();
        GetBuiltinResourceTable().RegisterBuiltinResources(&ResourceInstanceID);
        ASSERT_EQ(Shader::GetDefault(), error);
    }
    static int ResourceInstanceID(const std::string&, int64_t localID)
    {
        return localID == 17 ? s_ErrorShaderID : int(0x3FFF0000 + localID);
    }

    Shader* LoadShader(const std::string& text)
    {
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(text);
        return shader;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    // A quad of two triangles with a normal for all corners.
    Mesh* MakeQuad(const Corner (&corners)[4], const Vector3f& normal = Vector3f(0, 0, -1))
    {
        Mesh* mesh = CreateMeshFromCode();
        m_Objects.push_back(mesh);
        dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
        dynamic_array<Vector2f> uv(kMemTempAlloc), none(kMemTempAlloc);
        dynamic_array<Vector4f> tangents(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        for (const Corner& corner : corners)
        {
            positions.push_back(corner.position);
            uv.push_back(corner.uv);
            colors.push_back(corner.color);
            normals.push_back(normal);
        }
        mesh->SetVertexArrays(positions, uv, none, tangents, normals, colors);
        // Clockwise in clip space: drawing into a render texture flips y, which
        // makes these the front faces.
        const uint32_t triangles[6] = {0, 2, 1, 2, 3, 1};
        EXPECT_TRUE(mesh->SetTriangles(triangles, 6, 0));
        return mesh;
    }
    // The quad over the whole target at the depth (clip-space z).
    Mesh* MakeFullQuad(float z = 0.0f, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        const Corner corners[4] = {{Vector3f(-1, -1, z), Vector2f(0, 0), color},
                                   {Vector3f(1, -1, z), Vector2f(1, 0), color},
                                   {Vector3f(-1, 1, z), Vector2f(0, 1), color},
                                   {Vector3f(1, 1, z), Vector2f(1, 1), color}};
        return MakeQuad(corners);
    }

    void Draw(Material& material, Mesh& mesh, int pass = 0)
    {
        const ChannelAssigns* channels = material.SetPass(pass, GetGlobalShaderProperties(), 0);
        ASSERT_NE(channels, nullptr);
        DrawUtil::DrawMeshRaw(*channels, mesh, 0, 0, nullptr);
    }
    void ClearTarget() { m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); }
    // Binds the small target again with identity matrices.
    void BindSmallTargetAgain()
    {
        RenderTargetSetup setup;
        setup.color[0] = m_Color;
        setup.colorCount = 1;
        setup.depth = m_Depth;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt(0, 0, 8, 8));
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
    }

    std::vector<uint8_t> ReadTarget()
    {
        std::vector<uint8_t> pixels(8 * 8 * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, pixels.data()));
        return pixels;
    }
    static std::string Describe(const uint8_t* pixel)
    {
        return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
               std::to_string(pixel[3]);
    }
    static bool NearRGB(const uint8_t* pixel, int r, int g, int b, int tolerance)
    {
        return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance;
    }
    // A raw device texture of RGBA texels, point-sampled and repeated.
    TextureID MakeRawTexture(int width, int height, const std::vector<uint8_t>& texels)
    {
        TextureID texture = NewTexture();
        m_Device->SetTextureParams(texture, 2, 0, 0, 0, false, 0);
        m_Device->UploadTexture2D(texture, 2, texels.data(), texels.size(), width, height, kTexFormatRGBA32, 1, 0, 0, 0);
        return texture;
    }
    static void BindRawTexture(Material& material, TextureID texture, int width, int height)
    {
        material.GetProperties()->SetTextureWithPlacement(Property("_MainTex"), texture, width, height, 1.0f / float(width),
                                                          1.0f / float(height), 1.0f, 1.0f);
    }

    // The shader warnings, failed variants and error reports so far.
    std::string ShaderTrouble() const
    {
        std::string trouble;
        for (const std::string& line : m_Log->console)
            if (line.find("WARNING: Shader") != std::string::npos || line.find("Unsupported") != std::string::npos ||
                line.find("Note: Creation of internal variant") != std::string::npos)
                trouble += line;
        for (const LogCapture::Report& report : m_Log->reports)
            trouble += report.message + "\n";
        return trouble;
    }

    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    static inline int s_ErrorShaderID = 0;
};
}  // namespace

// Every default shader parses cleanly, keeps one supported subshader, and
// every pass of it compiles and links when drawn, at both levels.
TEST_F(DefaultShaderDrawTest, EveryShaderRunsOnEveryPassAtBothLevels)
{
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        for (const char* file : kShaderFiles)
        {
            SCOPED_TRACE(file);
            Shader* shader = LoadShader(ReadShaderFile(file));
            ASSERT_TRUE(shader->IsSupported());
            ASSERT_EQ(shader->GetParsedForm()->GetSubShaderCount(), 1);
            Material* material = MakeMaterial(shader);
            Mesh* quad = MakeFullQuad();
            for (int pass = 0; pass < material->GetPassCount(); ++pass)
                Draw(*material, *quad, pass);
            Shader::ProcessPendingShaders();
            EXPECT_TRUE(shader->IsSupported());
            EXPECT_EQ(ShaderTrouble(), "");
        }
        EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(DefaultShaderDrawTest, ErrorShaderDrawsMagentaAndVertexColorGivesTheCornerColours)
{
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        // A material without a shader draws with the default shader.
        Material* noShader = MakeMaterial(nullptr);
        ClearTarget();
        Draw(*noShader, *MakeFullQuad());
        std::vector<uint8_t> pixels = ReadTarget();
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(NearRGB(&pixels[size_t(i) * 4], 255, 0, 255, 0)) << i << ": " << Describe(&pixels[size_t(i) * 4]);

        // Corners just outside the pixel centres of the corner pixels, so
        // those pixels are within a few steps of their corner's colour.
        const float e = 0.9f;
        const Corner corners[4] = {{Vector3f(-e, -e, 0), Vector2f(0, 0), ColorRGBA32(255, 0, 0, 255)},
                                   {Vector3f(e, -e, 0), Vector2f(1, 0), ColorRGBA32(0, 255, 0, 255)},
                                   {Vector3f(-e, e, 0), Vector2f(0, 1), ColorRGBA32(0, 0, 255, 255)},
                                   {Vector3f(e, e, 0), Vector2f(1, 1), ColorRGBA32(255, 255, 255, 255)}};
        Material* vertexColor = MakeMaterial(LoadShader(ReadShaderFile("Unlit-VertexColor.shader")));
        vertexColor->SetColor(Property("_Color"), Quarn::QuarnSavedColor{1.0f, 1.0f, 0.5f, 1.0f});
        ClearTarget();
        Draw(*vertexColor, *MakeQuad(corners));
        pixels = ReadTarget();
        const struct { int x, y, r, g, b; } expected[] = {
            {0, 0, 255, 0, 0}, {7, 0, 0, 255, 0}, {0, 7, 0, 0, 128}, {7, 7, 255, 255, 128}};
        for (const auto& corner : expected)
        {
            const uint8_t* pixel = &pixels[size_t(corner.y * 8 + corner.x) * 4];
            EXPECT_TRUE(NearRGB(pixel, corner.r, corner.g, corner.b, 10))
                << corner.x << "," << corner.y << ": " << Describe(pixel);
        }
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// A 2 x 2 texture tiled twice each way: every 2 x 2 block of pixels shows one
// texel, the pattern repeating after 4 pixels.
TEST_F(DefaultShaderDrawTest, UnlitTextureShowsTheTexelsTiledByTheScaleAndOffset)
{
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        const std::vector<uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
        const TextureID texture = MakeRawTexture(2, 2, texels);
        Material* material = MakeMaterial(LoadShader(ReadShaderFile("Unlit-Texture.shader")));
        BindRawTexture(*material, texture, 2, 2);
        material->GetProperties()->SetTextureScale(Property("_MainTex"), 2.0f, 2.0f);
        material->GetProperties()->SetTextureOffset(Property("_MainTex"), 0.0f, 0.0f);
        ClearTarget();
        Draw(*material, *MakeFullQuad());
        const std::vector<uint8_t> pixels = ReadTarget();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* texel = &texels[size_t(((y / 2) % 2) * 2 + (x / 2) % 2) * 4];
                const uint8_t* pixel = &pixels[size_t(y * 8 + x) * 4];
                EXPECT_TRUE(NearRGB(pixel, texel[0], texel[1], texel[2], 0)) << x << "," << y << ": " << Describe(pixel);
            }
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// _Color x (N.L + ambient) for a white light along -z and a white texture:
// a quad facing the light and one turned 60 degrees about y (N.L = 0.5).
TEST_F(DefaultShaderDrawTest, DiffuseLightsByNDotLPlusAmbient)
{
    const float color[3] = {0.5f, 0.25f, 0.75f};
    const float ambient = 0.2f;
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
        // glstate_lightmodel_ambient, then _WorldSpaceLightPos0 (towards the
        // light) and _LightColor0 follow it.
        values.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient, ambient, ambient, 1));
        values.SetVectorParam(kShaderVecLightModelAmbient + 1, Vector4f(0, 0, -1, 0));
        values.SetVectorParam(kShaderVecLightModelAmbient + 2, Vector4f(1, 1, 1, 1));
        const TextureID white = MakeRawTexture(1, 1, {255, 255, 255, 255});
        Material* material = MakeMaterial(LoadShader(ReadShaderFile("Diffuse.shader")));
        material->SetColor(Property("_Color"), Quarn::QuarnSavedColor{color[0], color[1], color[2], 1.0f});
        BindRawTexture(*material, white, 1, 1);
        Mesh* quad = MakeFullQuad();
        for (float degrees : {0.0f, 60.0f})
        {
            SCOPED_TRACE(degrees);
            Matrix4x4f world;
            world.SetIdentity();
            const float radians = degrees * 3.14159265f / 180.0f;
            world.Get(0, 0) = std::cos(radians);
            world.Get(0, 2) = std::sin(radians);
            world.Get(2, 0) = -std::sin(radians);
            world.Get(2, 2) = std::cos(radians);
            m_Device->SetWorldMatrix(world);
            ClearTarget();
            Draw(*material, *quad);
            const std::vector<uint8_t> pixels = ReadTarget();
            const float light = std::cos(radians) + ambient;
            const uint8_t* pixel = &pixels[size_t(4 * 8 + 4) * 4];
            EXPECT_TRUE(NearRGB(pixel, int(std::lround(color[0] * light * 255)), int(std::lround(color[1] * light * 255)),
                                int(std::lround(color[2] * light * 255)), 2))
                << Describe(pixel);
        }
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// With DYNAMICLIGHTMAP_ON the diffuse shader takes its light from the dynamic
// lightmap alone: albedo x rgb x a x quarn_DynamicLightmap_HDR.x of the RGBM
// texel at the coordinates placed by quarn_DynamicLightmapST (here the second
// texel of a 2 x 1 lightmap), whatever the main light and ambient are.
TEST_F(DefaultShaderDrawTest, DiffuseWithADynamicLightmapShowsTheDecodedRGBMTexel)
{
    const float color[3] = {0.5f, 1.0f, 0.75f};
    const uint8_t rgbm[4] = {200, 100, 50, 51};
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
        values.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(1, 0, 0, 1));
        values.SetVectorParam(kShaderVecLightModelAmbient + 1, Vector4f(0, 0, -1, 0));
        values.SetVectorParam(kShaderVecLightModelAmbient + 2, Vector4f(1, 1, 1, 1));
        int st = -1, hdr = -1, slot = -1;
        ASSERT_TRUE(FindBuiltinVectorParam("quarn_DynamicLightmapST", &st));
        ASSERT_TRUE(FindBuiltinVectorParam("quarn_DynamicLightmap_HDR", &hdr));
        ASSERT_TRUE(FindBuiltinTexture("quarn_DynamicLightmap", &slot));
        values.SetVectorParam(st, Vector4f(0.0f, 0.0f, 0.75f, 0.5f));
        values.SetVectorParam(hdr, Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
        const TextureID lightmap = MakeRawTexture(2, 1, {0, 0, 0, 0, rgbm[0], rgbm[1], rgbm[2], rgbm[3]});
        m_Device->GetBuiltinTexEnv(slot).AssignTexture(lightmap, Lumaform::kTexDim2D, nullptr, nullptr);
        const TextureID white = MakeRawTexture(1, 1, {255, 255, 255, 255});
        Material* material = MakeMaterial(LoadShader(ReadShaderFile("Diffuse.shader")));
        material->SetColor(Property("_Color"), Quarn::QuarnSavedColor{color[0], color[1], color[2], 1.0f});
        BindRawTexture(*material, white, 1, 1);
        GetGlobalShaderProperties().keywords.Enable(kKeywordDynamicLightmapOn);
        ClearTarget();
        Draw(*material, *MakeFullQuad());
        GetGlobalShaderProperties().keywords.Disable(kKeywordDynamicLightmapOn);
        const std::vector<uint8_t> pixels = ReadTarget();
        const float scale = float(rgbm[3]) / 255.0f * 5.0f;
        int expected[3];
        for (int c = 0; c < 3; ++c)
            expected[c] = int(std::lround(std::fmin(1.0f, color[c] * float(rgbm[c]) / 255.0f * scale) * 255.0f));
        const uint8_t* pixel = &pixels[size_t(4 * 8 + 4) * 4];
        EXPECT_TRUE(NearRGB(pixel, expected[0], expected[1], expected[2], 2)) << Describe(pixel);
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// The clear shader's passes 1-3 at depth 0.5: what they leave in colour, and
// (through a magenta quad drawn behind, at depth 0.75, depth-tested) in depth.
TEST_F(DefaultShaderDrawTest, ClearPassesWriteColourDepthOrBoth)
{
    const struct { int pass; bool colour; bool depth; } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}};
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        Material* clear = MakeMaterial(LoadShader(ReadShaderFile("Internal-Clear.shader")));
        Material* behind = MakeMaterial(nullptr);
        Mesh* clearQuad = MakeFullQuad(0.0f, ColorRGBA32(255, 0, 0, 255));
        Mesh* behindQuad = MakeFullQuad(0.5f);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.pass);
            ClearTarget();
            Draw(*clear, *clearQuad, c.pass);
            std::vector<uint8_t> pixels = ReadTarget();
            EXPECT_TRUE(NearRGB(&pixels[4 * 36], c.colour ? 255 : 0, 0, 0, 0)) << Describe(&pixels[4 * 36]);
            Draw(*behind, *behindQuad);
            pixels = ReadTarget();
            const bool magenta = !c.depth;
            EXPECT_TRUE(NearRGB(&pixels[4 * 36], magenta ? 255 : c.colour ? 255 : 0, 0, magenta ? 255 : 0, 0))
                << Describe(&pixels[4 * 36]);
        }
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// The font shader: the vertex colour where the glyph texture's alpha is
// full, blended over what was there (grey) where it is half, and nothing
// where it is clear; the depth buffer is left alone.
TEST_F(DefaultShaderDrawTest, FontShaderBlendsTheVertexColourByTheGlyphAlpha)
{
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        // Columns of texels with alpha 255, 128, 0 and 0.
        const TextureID glyphs = MakeRawTexture(4, 1, {0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0});
        Material* material = MakeMaterial(LoadShader(ReadShaderFile("Font.shader")));
        BindRawTexture(*material, glyphs, 4, 1);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
        Draw(*material, *MakeFullQuad(0.0f, ColorRGBA32(255, 0, 0, 255)));
        // A quad behind the text still draws: the text wrote no depth.
        Material* behind = MakeMaterial(nullptr);
        Mesh* lower = MakeFullQuad(0.5f);
        const std::vector<uint8_t> text = ReadTarget();
        Draw(*behind, *lower);
        const std::vector<uint8_t> after = ReadTarget();
        const struct { int x, r, g, b; } expected[] = {{0, 255, 0, 0}, {2, 191, 64, 64}, {4, 128, 128, 128}, {6, 128, 128, 128}};
        for (const auto& column : expected)
        {
            const uint8_t* pixel = &text[size_t(4 * 8 + column.x) * 4];
            EXPECT_TRUE(NearRGB(pixel, column.r, column.g, column.b, 2)) << column.x << ": " << Describe(pixel);
        }
        EXPECT_TRUE(NearRGB(&after[4 * 36], 255, 0, 255, 0)) << Describe(&after[4 * 36]);
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// The shaders of the interface's texts and pictures multiply what they draw
// by the material's _TintColor: untouched (white) it leaves a white texel
// white; set, it scales each channel, and where the shader blends, its alpha
// fades the picture over what lies behind (here grey).
TEST_F(DefaultShaderDrawTest, InterfaceShadersMultiplyWhatTheyDrawByTheTintColour)
{
    const struct
    {
        const char* file;
        float alpha;      // of the tint
        int r, g, b;      // the tinted pixel over the grey
    } shaders[] = {{"Font.shader", 0.5f, 128, 96, 191},
                   {"Unlit-Alpha.shader", 0.5f, 128, 96, 191},
                   {"Unlit-Texture.shader", 1.0f, 128, 64, 255},
                   {"Unlit-AlphaTest.shader", 1.0f, 128, 64, 255}};
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        const TextureID white = MakeRawTexture(1, 1, {255, 255, 255, 255});
        for (const auto& shader : shaders)
        {
            SCOPED_TRACE(shader.file);
            Material* material = MakeMaterial(LoadShader(ReadShaderFile(shader.file)));
            BindRawTexture(*material, white, 1, 1);
            ASSERT_TRUE(material->HasProperty(Property("_TintColor")));
            m_Device->Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
            Draw(*material, *MakeFullQuad());
            const std::vector<uint8_t> plain = ReadTarget();
            EXPECT_TRUE(NearRGB(&plain[4 * 36], 255, 255, 255, 0)) << Describe(&plain[4 * 36]);

            material->SetColor(Property("_TintColor"), Quarn::QuarnSavedColor{0.5f, 0.25f, 1.0f, shader.alpha});
            m_Device->Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
            Draw(*material, *MakeFullQuad());
            const std::vector<uint8_t> tinted = ReadTarget();
            EXPECT_TRUE(NearRGB(&tinted[4 * 36], shader.r, shader.g, shader.b, 2)) << Describe(&tinted[4 * 36]);
        }
        EXPECT_EQ(ShaderTrouble(), "");
    }
}

// A shader whose GLSL does not compile becomes the error shader at load,
// and its material draws magenta.
TEST_F(DefaultShaderDrawTest, AShaderThatDoesNotCompileBecomesTheErrorShader)
{
    StartDevice(kGfxLevelES3);
    if (HasFatalFailure())
        return;
    Shader* broken = LoadShader(R"(Shader "Test/Broken" { SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
void main() { gl_Position = _glesVertex }
#endif
#ifdef FRAGMENT
out lowp vec4 color;
void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
" } }
  Program "fp" { SubProgram "gles3 " { "!!GLES3" } } } } })");
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(broken->GetParsedForm(), Shader::GetPlaceholder());
    EXPECT_TRUE(ConsoleContains("WARNING: Shader "));
    EXPECT_TRUE(ConsoleContains("Unsupported: 'Test/Broken' - Setting to default shader."));
    Material* material = MakeMaterial(broken);
    ClearTarget();
    Draw(*material, *MakeFullQuad());
    const std::vector<uint8_t> pixels = ReadTarget();
    EXPECT_TRUE(NearRGB(&pixels[4 * 36], 255, 0, 255, 0)) << Describe(&pixels[4 * 36]);
}

// Two keyword variants, the second one broken: a material asking for it
// draws with the other in the same frame, the broken one is dropped, and the
// shader stays supported.
TEST_F(DefaultShaderDrawTest, AVariantThatDoesNotCompileFallsBackToTheOther)
{
    StartDevice(kGfxLevelES3);
    if (HasFatalFailure())
        return;
    const std::string program = R"(#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
out lowp vec4 color;
void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)";
    std::string broken = program;
    broken.replace(broken.find("_glesVertex; }"), 14, "_glesVertex }");
    Shader* shader = LoadShader(R"(Shader "Test/Variants" { SubShader { Pass {
  Program "vp" {
   SubProgram "gles3 " { Keywords { "GREEN_OFF" } "!!GLES3
)" + program + R"(" }
   SubProgram "gles3 " { Keywords { "GREEN_ON" } "!!GLES3
)" + broken + R"(" }
  }
  Program "fp" { SubProgram "gles3 " { "!!GLES3" } } } } })");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MakeMaterial(shader);
    material->SetShaderKeywords("GREEN_ON");
    ClearTarget();
    Draw(*material, *MakeFullQuad());
    const std::vector<uint8_t> pixels = ReadTarget();
    EXPECT_TRUE(NearRGB(&pixels[4 * 36], 0, 255, 0, 0)) << Describe(&pixels[4 * 36]);
    EXPECT_TRUE(ConsoleContains("Note: Creation of internal variant of shader ")) << ShaderTrouble();
    // The broken variant is gone from the vertex program.
    Lumaform::Pass* pass = shader->GetParsedForm()->GetSubShader(0).GetPass(0);
    EXPECT_EQ(pass->GetState().GetProgram(kShaderVertex)->GetSubProgramCount(), 1);
    Shader::ProcessPendingShaders();
    EXPECT_TRUE(shader->IsSupported());
}

namespace
{
int s_ResetCallbacks = 0;
int s_RebuiltCallbacks = 0;
std::string s_CallbackOrder;
void CountReset()
{
    ++s_ResetCallbacks;
    s_CallbackOrder += "reset ";
}
void CountRebuilt()
{
    ++s_RebuiltCallbacks;
    s_CallbackOrder += "rebuilt ";
}
}  // namespace

// A lost context: the GL texture behind a textured quad is gone. After the
// device's recovery the quad reads back the same pixels as before, the
// shaders were parsed again (the next draw builds its programs anew), every
// material is marked for rebuilding, render textures are released and made
// again on their next use, and the device-resource callback lists ran once,
// in order.
TEST_F(DefaultShaderDrawTest, AContextLossReloadsTexturesShadersMaterialsAndRenderTextures)
{
    StartDevice(kGfxLevelES3);
    if (HasFatalFailure())
        return;
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    texture->SetFilterMode(0);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    std::memcpy(texture->GetTexData()->GetData(), texels, sizeof(texels));
    texture->UploadTexture(true);
    Shader* shader = LoadShader(ReadShaderFile("Unlit-Texture.shader"));
    Material* material = MakeMaterial(shader);
    material->SetTexture(Property("_MainTex"), texture);
    Mesh* quad = MakeFullQuad();
    ClearTarget();
    Draw(*material, *quad);
    const std::vector<uint8_t> before = ReadTarget();
    ASSERT_TRUE(NearRGB(&before[0], 255, 0, 0, 0)) << Describe(&before[0]);
    ASSERT_TRUE(NearRGB(&before[(7 * 8 + 7) * 4], 255, 255, 0, 0)) << Describe(&before[(7 * 8 + 7) * 4]);

    RenderTexture* renderTexture = Produce<RenderTexture>();
    renderTexture->SetWidth(8);
    renderTexture->SetHeight(8);
    renderTexture->AfterLoad(0);
    ASSERT_TRUE(renderTexture->Create());
    ASSERT_TRUE(renderTexture->IsCreated());
    material->SetHashesDirty();
    Draw(*material, *quad);
    ASSERT_FALSE(material->AreHashesDirty());

    s_ResetCallbacks = s_RebuiltCallbacks = 0;
    s_CallbackOrder.clear();
    GetGfxDeviceResourceResetCallbacks().Register(&CountReset);
    GetGfxDeviceResourceRebuiltCallbacks().Register(&CountRebuilt);
    // The context takes the texture with it.
    const TextureRecordGLES* record = FindTextureRecordGLES(texture->GetTextureID());
    ASSERT_NE(record, nullptr);
    const GLuint lostName = record->name;
    m_Device->GetApi().gl.glDeleteTextures(1, &lostName);
    {
        CountingEntryPoints counting(m_Device->GetApi());
        m_Device->RecreateAfterContextLoss();
        EXPECT_GT(counting.Count("glCreateProgram"), 0) << "the shaders are parsed again and their programs made anew";
        EXPECT_GT(counting.Count("glTexImage2D") + counting.Count("glTexStorage2D"), 0) << "the texture is uploaded again";
    }
    GetGfxDeviceResourceResetCallbacks().Unregister(&CountReset);
    GetGfxDeviceResourceRebuiltCallbacks().Unregister(&CountRebuilt);

    EXPECT_EQ(s_CallbackOrder, "reset rebuilt ");
    EXPECT_TRUE(material->AreHashesDirty());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_FALSE(renderTexture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_TRUE(RenderTexture::SetActive(renderTexture));
    EXPECT_TRUE(renderTexture->IsCreated());
    RenderTexture::SetActive(nullptr);

    BindSmallTargetAgain();
    ClearTarget();
    Draw(*material, *quad);
    const std::vector<uint8_t> after = ReadTarget();
    EXPECT_EQ(after, before);
    EXPECT_EQ(ShaderTrouble(), "");
}

// Warming a collection draws each listed variant once with its pass's
// programs (the draw that makes a driver finish compiling them); a variant
// whose pass type the shader lacks or that is out of range draws nothing,
// and a second warm-up does nothing at all. A frame is opened and closed for
// it, and the device's matrices and the global keywords are restored.
TEST_F(DefaultShaderDrawTest, WarmUpDrawsEveryListedVariantOnce)
{
    StartDevice(kGfxLevelES3);
    if (HasFatalFailure())
        return;
    Shader* texture = LoadShader(ReadShaderFile("Unlit-Texture.shader"));
    Shader* vertexColor = LoadShader(ReadShaderFile("Unlit-VertexColor.shader"));
    ShaderVariantCollection collection;
    const ShaderKeywordSet none;
    EXPECT_TRUE(collection.AddVariant(texture, none, kPassAlways));
    EXPECT_FALSE(collection.AddVariant(texture, none, kPassAlways));
    EXPECT_TRUE(collection.AddVariant(texture, none, kPassShadowCaster));
    EXPECT_TRUE(collection.AddVariant(vertexColor, none, kPassAlways));
    // "Unlit/Vertex Color" has no shadow-caster pass.
    EXPECT_TRUE(collection.AddVariant(vertexColor, none, kPassShadowCaster));
    EXPECT_TRUE(collection.AddVariant(vertexColor, none, kPassLightModeCount));

    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 0.25f;
    m_Device->SetWorldMatrix(world);
    GetGlobalShaderProperties().keywords.Enable(kKeywordFogLinear);
    const ShaderKeywordSet keywords = GetGlobalShaderProperties().keywords;
    ASSERT_FALSE(m_Device->IsInsideFrame());
    {
        CountingEntryPoints counting(m_Device->GetApi());
        collection.WarmUp();
        EXPECT_TRUE(collection.IsWarmedUp());
        // Both passes of "Unlit/Texture" and the plain pass of "Unlit/Vertex Color".
        EXPECT_EQ(counting.Count("glDrawArrays") + counting.Count("glDrawElements"), 3) << counting.Called();
        counting.Reset();
        collection.WarmUp();
        EXPECT_EQ(counting.Total(), 0) << counting.Called();
    }
    EXPECT_FALSE(m_Device->IsInsideFrame());
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 0.25f);
    EXPECT_TRUE(GetGlobalShaderProperties().keywords == keywords);
    GetGlobalShaderProperties().keywords.Disable(kKeywordFogLinear);

    EXPECT_EQ(ShaderTrouble(), "");
}

// A property block applied after the pass overrides the material's values in
// the current program: a colour uniform and a texture.
TEST_F(DefaultShaderDrawTest, PropertyBlocksOverrideTheMaterialInTheCurrentProgram)
{
    StartDevice(kGfxLevelES3);
    if (HasFatalFailure())
        return;
    Mesh* quad = MakeFullQuad();
    auto drawWith = [&](Material& material, const MaterialPropertyBlock& block) {
        ClearTarget();
        const ChannelAssigns* channels = material.SetPass(0, GetGlobalShaderProperties(), 0);
        ASSERT_NE(channels, nullptr);
        m_Device->ApplyShaderProperties(block);
        DrawUtil::DrawMeshRaw(*channels, *quad, 0, 0, nullptr);
    };
    Material* tint = MakeMaterial(LoadShader(ReadShaderFile("Unlit-VertexColor.shader")));
    tint->SetColor(Property("_Color"), Quarn::QuarnSavedColor{1.0f, 0.0f, 0.0f, 1.0f});
    MaterialPropertyBlock colorBlock;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    colorBlock.AddPropertyVector(Property("_Color"), green);
    drawWith(*tint, colorBlock);
    std::vector<uint8_t> pixels = ReadTarget();
    EXPECT_TRUE(NearRGB(&pixels[4 * 36], 0, 255, 0, 0)) << Describe(&pixels[4 * 36]);

    Material* textured = MakeMaterial(LoadShader(ReadShaderFile("Unlit-Texture.shader")));
    BindRawTexture(*textured, MakeRawTexture(1, 1, {255, 0, 0, 255}), 1, 1);
    MaterialPropertyBlock textureBlock;
    textureBlock.AddPropertyTexture(Property("_MainTex"), 2, uint64_t(MakeRawTexture(1, 1, {0, 0, 255, 255}).GetID()));
    drawWith(*textured, textureBlock);
    pixels = ReadTarget();
    EXPECT_TRUE(NearRGB(&pixels[4 * 36], 0, 0, 255, 0)) << Describe(&pixels[4 * 36]);
    EXPECT_EQ(ShaderTrouble(), "");
}

// A fixed-function pass takes its stage's texture from the material's sheet
// (on a device that lets shaders keep fixed-function passes).
TEST_F(DefaultShaderDrawTest, FixedFunctionPassSamplesTheMaterialsTexture)
{
    StartDevice(kGfxLevelES3);
    if (HasFatalFailure())
        return;
    GetGraphicsCaps().hasFixedFunction = true;
    Material* material = MakeMaterial(LoadShader("Shader \"Test/FixedTexture\" {\nProperties {\n _MainTex (\"Base\", 2D) = \"white\" {}\n}\n"
                                                 "SubShader {\n Pass {\n  SetTexture [_MainTex] { combine texture }\n }\n}\n}\n"));
    BindRawTexture(*material, MakeRawTexture(1, 1, {0, 255, 255, 255}), 1, 1);
    ClearTarget();
    Draw(*material, *MakeFullQuad());
    const std::vector<uint8_t> pixels = ReadTarget();
    EXPECT_TRUE(NearRGB(&pixels[4 * 36], 0, 255, 255, 0)) << Describe(&pixels[4 * 36]);
    EXPECT_EQ(ShaderTrouble(), "");
}

// A line renderer drawn for a camera with the vertex-colour shader: its band
// through the dynamic vertex buffer shows the start colour at the left end
// and the end colour at the right, blended between, and nothing off the band.
TEST_F(DefaultShaderDrawTest, LineRendererShowsItsStartAndEndColours)
{
    for (int level : kLevels)
    {
        SCOPED_TRACE(level);
        StartDevice(level);
        if (HasFatalFailure())
            return;
        CreateRenderManager();
        // The camera's view is the identity: the line lies at view depth -0.5
        // (inside the identity projection's depth range), across the target.
        Camera* camera = static_cast<Camera*>(ProduceObject(Camera::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Matrix4x4f identity;
        identity.SetIdentity();
        camera->SetWorldToCameraMatrix(identity);
        GetRenderManager().SetCurrentCamera(camera);
        LineRenderer* line = Produce<LineRenderer>();
        line->ResetToDefaults();
        line->SetPosition(0, Vector3f(-0.9f, 0.0f, -0.5f));
        line->SetPosition(1, Vector3f(0.9f, 0.0f, -0.5f));
        line->SetWidth(1.0f, 1.0f);
        line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
        Material* material = MakeMaterial(LoadShader(ReadShaderFile("Unlit-VertexColor.shader")));

        ClearTarget();
        const ChannelAssigns* channels = material->SetPass(0, GetGlobalShaderProperties(), 0);
        ASSERT_NE(channels, nullptr);
        {
            CountingEntryPoints counting(m_Device->GetApi());
            line->Render(0, *channels);
            EXPECT_EQ(counting.Count("glDrawArrays"), 1) << counting.Called();
        }
        const std::vector<uint8_t> pixels = ReadTarget();
        for (int y : {2, 5})
        {
            const uint8_t* left = &pixels[size_t(y * 8) * 4];
            const uint8_t* right = &pixels[size_t(y * 8 + 7) * 4];
            const uint8_t* middle = &pixels[size_t(y * 8 + 4) * 4];
            EXPECT_TRUE(NearRGB(left, 255, 0, 0, 8)) << y << ": " << Describe(left);
            EXPECT_TRUE(NearRGB(right, 0, 0, 255, 8)) << y << ": " << Describe(right);
            EXPECT_TRUE(NearRGB(middle, 112, 0, 143, 12)) << y << ": " << Describe(middle);
        }
        // Rows 0 and 7 lie outside the band of width 1.
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_TRUE(NearRGB(&pixels[size_t(x) * 4], 0, 0, 0, 0)) << x << ": " << Describe(&pixels[size_t(x) * 4]);
            EXPECT_TRUE(NearRGB(&pixels[size_t(56 + x) * 4], 0, 0, 0, 0)) << x;
        }
        EXPECT_EQ(ShaderTrouble(), "");
        DestroySingleObject(camera);
        DestroyRenderManager();
    }
}
