// Drawing utilities, Graphics.Blit and the render-path helpers on the
// recording device, with shaders built from Lumaform text.
#include "TargetDevice.h"
#include "CameraTestSupport.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/ImageFilters.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PassState.h"
#include "tests/render/shaders/ShaderBuildSupport.h"
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using Quarn::Material;
using shadertest::PassWith;

// A render texture that reports its image padded into a larger device
// texture, and can be turned upside down.
class PaddedTexture : public RenderTexture
{
public:
    PaddedTexture(MemLabelIdentifier label, ObjectCreationMode mode) : RenderTexture(label, mode) {}
    bool IsImagePaddedInDeviceTexture() const override { return padded; }
    int GetGLWidth() const override { return padded ? 64 : GetDataWidth(); }
    int GetGLHeight() const override { return padded ? 128 : GetDataHeight(); }
    void TurnUpsideDown() { m_TexelSizeY = -std::fabs(m_TexelSizeY); }
    bool padded = false;
};

std::string ShaderWithPasses(const char* name, int count, const std::string& properties = "")
{
    std::string text = std::string("Shader \"") + name + "\" { " + properties + " SubShader { ";
    for (int i = 0; i < count; ++i)
        text += PassWith("Stencil { Ref " + std::to_string(i) + " }") + " ";
    return text + "} }";
}

class DrawUtilTest : public shadertest::ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        m_Target = TargetDevice::Create();
        m_Target->programCreation = RecordingGfxDevice::kCreateSupported;
        m_Target->recordBuffers = true;
        m_Target->takesMainThreadShaders = true;
        m_Device = m_Target;
        SetGfxDevice(m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotRenderTextures = 2;
        caps.maxRenderTextureSize = 4096;
        for (int i = 0; i < kRenderTextureFormatCount; ++i)
        {
            caps.supportsRenderTextureFormat[i] = true;
            caps.renderTextureSampleCounts[i] = caps.renderTextureSampleCountsSRGB[i] = 2;
        }
        for (uint32_t& counts : caps.depthSampleCounts)
            counts = 2;
        LoadDefaultShader();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        DestroyMeshVertexFormatManager();
        m_Log.reset();
        ShaderBuildTest::TearDown();
    }

    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    Material* MakeMaterial(Shader* shader) { return Keep(Material::CreateMaterial(shader, 0)); }
    // A mesh of nine vertices in three triangle sub-meshes.
    Mesh* MakeThreeSubMeshes()
    {
        Mesh* mesh = Keep(CreateMeshFromCode(kMemBaseObject, 4));
        std::vector<Vector3f> positions;
        for (int i = 0; i < 9; ++i)
            positions.push_back(Vector3f(float(i), 0.0f, 0.0f));
        mesh->SetVertices(positions.data(), 9);
        mesh->SetSubMeshCount(3, false);
        for (uint32_t s = 0; s < 3; ++s)
        {
            const uint32_t triangle[3] = {3 * s, 3 * s + 1, 3 * s + 2};
            EXPECT_TRUE(mesh->SetTriangles(triangle, 3, int(s)));
        }
        return mesh;
    }
    PaddedTexture* MakePadded(int width, int height)
    {
        PaddedTexture* texture = QuarnNew<PaddedTexture>(kMemTexture, kMemTexture, kCreateObjectDefault);
        texture->AssignNewInstanceID();
        Keep<Object>(texture);
        return static_cast<PaddedTexture*>(DescribeRenderTexture(texture, width, height));
    }
    std::vector<std::string> Reports()
    {
        std::vector<std::string> messages;
        for (const LogCapture::Report& report : m_Log->reports)
            messages.push_back(report.message);
        m_Log->reports.clear();
        return messages;
    }
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_Target->calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }

    // The built-in resources with the clear shader at its local ID.
    static inline int s_ClearShaderID = 0;
    static int ClearResourceID(const std::string& path, int64_t localID)
    {
        return localID == 68 ? s_ClearShaderID : ResourceInstanceID(path, localID);
    }

    TargetDevice* m_Target = nullptr;
    std::vector<Object*> m_Objects;
    std::unique_ptr<LogCapture> m_Log;
};

// The sub-mesh index is clamped to the mesh's last sub-mesh; -1 draws every
// sub-mesh in order and the view and world matrices are left as they were.
TEST_F(DrawUtilTest, DrawMeshRawClampsAndDrawMeshDrawsAll)
{
    Mesh* mesh = MakeThreeSubMeshes();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    DrawUtil::DrawMeshRaw(channels, *mesh, 7, 0, nullptr);
    ASSERT_EQ(m_Target->draws.size(), 1u);
    EXPECT_EQ(m_Target->draws[0].ranges[0].firstIndexByte, mesh->GetSubMesh(2, false).firstIndexByte);

    Matrix4x4f view, world, placed;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetTranslate(Vector3f(4, 5, 6));
    placed.SetTranslate(Vector3f(7, 8, 9));
    m_Target->SetViewMatrix(view);
    m_Target->SetWorldMatrix(world);
    DrawUtil::DrawMesh(channels, *mesh, placed, -1);
    ASSERT_EQ(m_Target->draws.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_Target->draws[1 + i].ranges[0].firstIndexByte, mesh->GetSubMesh(i, false).firstIndexByte);
    EXPECT_EQ(std::memcmp(&m_Target->GetViewMatrix(), &view, sizeof(view)), 0);
    EXPECT_EQ(std::memcmp(&m_Target->GetWorldMatrix(), &world, sizeof(world)), 0);

    // A mesh without sub-meshes has nothing to draw.
    Mesh* empty = Keep(CreateMeshFromCode(kMemBaseObject, 4));
    const Vector3f point(0, 0, 0);
    empty->SetVertices(&point, 1);
    DrawUtil::DrawMeshRaw(channels, *empty, 0, 0, nullptr);
    EXPECT_EQ(m_Target->draws.size(), 4u);
}

// The streaming form: the OpenGL ES device draws sub-mesh 0 from the mesh's
// buffers; renderer type 0 copies every vertex in the standard layout of the
// mask (positions as stored, the absent colour as zeros) and the indices of
// the triangle sub-meshes into one chunk and draws it.
TEST_F(DrawUtilTest, DrawMeshRawWithDynamicVBO)
{
    Mesh* mesh = MakeThreeSubMeshes();
    const uint32_t strip[3] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetTriangles(strip, 3, 1, kPrimitiveTriangleStrip));
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    DrawUtil::DrawMeshRawWithDynamicVBO(channels, *mesh, mask);
    ASSERT_EQ(m_Target->draws.size(), 1u);
    EXPECT_EQ(m_Target->draws[0].ranges[0].firstIndexByte, mesh->GetSubMesh(0, false).firstIndexByte);

    RecordingGfxDevice* streaming = RecordingGfxDevice::Create(kGfxRendererNone);
    SetGfxDevice(streaming);
    DrawUtil::DrawMeshRawWithDynamicVBO(channels, *mesh, mask);
    RecordingDynamicVBO* vbo = streaming->lastDynamicVBO;
    ASSERT_NE(vbo, nullptr);
    ASSERT_EQ(vbo->calls.size(), 3u);
    const std::string prefix = "GetChunk ";
    ASSERT_EQ(vbo->calls[0].compare(0, prefix.size(), prefix), 0);
    const int stride = std::stoi(vbo->calls[0].substr(prefix.size()));
    EXPECT_EQ(vbo->calls[0], prefix + std::to_string(stride) + " 9 6 " + std::to_string(kPrimitiveTriangles));
    EXPECT_EQ(vbo->calls[1], "ReleaseChunk 9 6");
    EXPECT_EQ(vbo->calls[2], "DrawChunk");
    EXPECT_GT(stride, 12);
    ASSERT_EQ(vbo->vertices.size(), size_t(stride) * 9u);
    for (int v = 0; v < 9; ++v)
    {
        float position[3];
        std::memcpy(position, &vbo->vertices[size_t(v) * stride], sizeof(position));
        EXPECT_EQ(position[0], float(v));
        EXPECT_EQ(position[2], 0.0f);
        for (int b = 12; b < stride; ++b)
            EXPECT_EQ(vbo->vertices[size_t(v) * stride + b], 0) << v << " " << b;
    }
    EXPECT_EQ(vbo->indices, (std::vector<uint16_t>{0, 1, 2, 6, 7, 8}));
    SetGfxDevice(m_Device);
    streaming->DeleteDevice();
}

// Procedural draws: one instance needs no instancing; two report without it;
// the indirect form needs instancing, indirect draws and a buffer.
TEST_F(DrawUtilTest, ProceduralDrawsAndTheirErrors)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasInstancing = false;
    Graphics::DrawProcedural(kPrimitiveTriangles, 6, 1);
    Graphics::DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_EQ(CallsStartingWith("DrawNullGeometry"), std::vector<std::string>{"DrawNullGeometry 6 1"});
    EXPECT_EQ(Reports(), std::vector<std::string>{"Can't do instanced Graphics.DrawProcedural"});

    Graphics::DrawProceduralIndirect(kPrimitiveTriangles, ComputeBufferID(), 0);
    caps.hasInstancing = true;
    caps.gles.hasDrawIndirect = true;
    Graphics::DrawProceduralIndirect(kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Can't do indirect Graphics.DrawProcedural",
                                                   "Graphics.DrawProcedural with invalid buffer"}));
    Graphics::DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_EQ(CallsStartingWith("DrawNullGeometry"),
              (std::vector<std::string>{"DrawNullGeometry 6 1", "DrawNullGeometry 6 2"}));
}

// A clear over the whole target goes to the device; over a part of it (the
// device's clears ignore the viewport) a quad is drawn with the clear
// shader's pass flags & 7.
TEST_F(DrawUtilTest, ClearCurrentTargetFallsBackToTheQuad)
{
    Shader* clear = MakeShader(ShaderWithPasses("Hidden/Internal-Clear", 8), false);
    s_ClearShaderID = clear->GetInstanceID();
    GetBuiltinResourceTable().RegisterBuiltinResources(&ClearResourceID);
    RenderTexture* target = DescribeRenderTexture(Produce<RenderTexture>(), 32, 16);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    m_Target->calls.clear();
    Graphics::ClearCurrentTarget(3, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, nullptr);
    EXPECT_TRUE(m_Target->Called("Clear"));
    EXPECT_TRUE(m_Target->immediateDraws.empty());

    m_Target->calls.clear();
    m_Target->SetViewport(RectInt(0, 0, 16, 8));
    Graphics::ClearCurrentTarget(13, ColorRGBAf(0, 1, 0, 1), 1.0f, 0, nullptr);
    EXPECT_FALSE(m_Target->Called("Clear"));
    // Pass i of the test's clear shader has stencil reference i.
    EXPECT_TRUE(m_Target->Called("SetStencilState 5"));
    ASSERT_EQ(m_Target->immediateDraws.size(), 1u);
    EXPECT_EQ(m_Target->immediateDraws[0].topology, kPrimitiveQuads);
    EXPECT_EQ(m_Target->immediateDraws[0].vertices.size(), 4u);
    EXPECT_EQ(m_Target->immediateDraws[0].color.g, 1.0f);
    RenderTexture::SetActive(nullptr);
}

// While the device records a display list the pass-state setters hand over
// the unresolved values; otherwise they resolve and set them.
TEST_F(DrawUtilTest, PassStateSettersRecordWhileRecording)
{
    Lumaform::StateValue value;
    Lumaform::StateVector vector;
    const DeviceBlendState* blend = m_Target->CreateBlendState(GfxBlendState());
    m_Target->calls.clear();
    for (bool recording : {true, false})
    {
        m_Target->SetRecording(recording);
        SetBlendStateWithProperties(*m_Target, blend, value, nullptr, nullptr);
        SetMaterialWithProperties(*m_Target, vector, vector, vector, vector, value, nullptr, nullptr);
        SetColorWithProperties(*m_Target, vector, nullptr, nullptr);
        EnableFogWithProperties(*m_Target, 1, vector, value, value, value, nullptr, nullptr);
    }
    m_Target->SetRecording(false);
    EXPECT_EQ(m_Target->calls, (std::vector<std::string>{"RecordSetBlendState", "RecordSetMaterial", "RecordSetColor",
                                                          "RecordEnableFog", "SetBlendState", "SetMaterial",
                                                          "SetColor", "EnableFog 1"}));
}

// Blit with pass -1 draws a quad per pass; an invalid pass reports and draws
// nothing. The material's own main texture is back afterwards.
TEST_F(DrawUtilTest, BlitDrawsEveryPassAndRestoresMainTex)
{
    Shader* shader = MakeShader(ShaderWithPasses("Test/ThreePasses", 3, "Properties { _MainTex (\"Tex\", 2D) = \"white\" {} }"));
    Material* material = MakeMaterial(shader);
    ASSERT_EQ(material->GetPassCount(), 3);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    RenderTexture* own = DescribeRenderTexture(Produce<RenderTexture>(), 8, 8);
    material->SetTexture(mainTex, own);
    RenderTexture* source = DescribeRenderTexture(Produce<RenderTexture>(), 16, 16);
    RenderTexture* destination = DescribeRenderTexture(Produce<RenderTexture>(), 16, 16);
    Reports();

    Graphics::Blit(source, destination, material, -1, true, -1);
    EXPECT_EQ(m_Target->immediateDraws.size(), 3u);
    EXPECT_EQ(RenderTexture::GetActive(), destination);
    EXPECT_EQ(material->GetTexture(mainTex), own);
    const std::vector<Vector3f> upright = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
    EXPECT_EQ(m_Target->immediateDraws[0].texCoords, upright);
    EXPECT_EQ(m_Target->immediateDraws[0].vertices[2], Vector3f(1, 1, 0.1f));

    Graphics::Blit(source, destination, material, 3, true, -1);
    EXPECT_EQ(m_Target->immediateDraws.size(), 3u);
    EXPECT_EQ(Reports(), std::vector<std::string>{"Invalid pass number (3) for Graphics.Blit. Material=Test/ThreePasses, npasses=3"});
    EXPECT_EQ(material->GetTexture(mainTex), own);
    RenderTexture::SetActive(nullptr);
}

// An upside-down source is drawn flipped; an image padded into a larger
// device texture is sampled over its own part only.
TEST_F(DrawUtilTest, BlitTextureCoordinatesOfFlippedAndPaddedSources)
{
    Material* material = MakeMaterial(MakeShader(ShaderWithPasses("Test/OnePass", 1)));
    PaddedTexture* flipped = MakePadded(32, 32);
    flipped->TurnUpsideDown();
    PaddedTexture* padded = MakePadded(32, 32);
    padded->padded = true;
    Graphics::Blit(flipped, nullptr, material, 0, false, -1);
    Graphics::Blit(padded, nullptr, material, 0, false, -1);
    ASSERT_EQ(m_Target->immediateDraws.size(), 2u);
    EXPECT_EQ(m_Target->immediateDraws[0].texCoords,
              (std::vector<Vector3f>{Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)}));
    EXPECT_EQ(m_Target->immediateDraws[1].texCoords,
              (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0.25f, 0), Vector3f(0.5f, 0.25f, 0),
                                     Vector3f(0.5f, 0, 0)}));
}

// A custom render path's shader needs enough passes: too few reports once
// per call and makes no material; enough makes the material once (hidden,
// never saved) and later only switches its shader.
TEST_F(DrawUtilTest, PrepareRenderPathMaterial)
{
    Shader* onePass = MakeShader(ShaderWithPasses("Test/OnePass", 1));
    Shader* twoPasses = MakeShader(ShaderWithPasses("Test/TwoPasses", 2));
    Shader* otherTwo = MakeShader(ShaderWithPasses("Test/OtherTwo", 2));
    Material* material = nullptr;
    Reports();
    EXPECT_EQ(PrepareRenderPathMaterial(nullptr, material, 2), nullptr);
    EXPECT_EQ(PrepareRenderPathMaterial(onePass, material, 2), nullptr);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(Reports(), std::vector<std::string>{"This custom render path shader needs to have at least 2 passes."});

    EXPECT_EQ(PrepareRenderPathMaterial(twoPasses, material, 2), twoPasses);
    ASSERT_NE(material, nullptr);
    Keep(material);
    Material* made = material;
    EXPECT_EQ(material->GetHideFlags(), 61);
    EXPECT_EQ(material->GetShader(), twoPasses);
    EXPECT_EQ(PrepareRenderPathMaterial(twoPasses, material, 2), twoPasses);
    EXPECT_EQ(PrepareRenderPathMaterial(otherTwo, material, 2), otherTwo);
    EXPECT_EQ(material, made);
    EXPECT_EQ(material->GetShader(), otherTwo);
    EXPECT_TRUE(Reports().empty());

    // The vertex declaration record resolves its format once.
    CachedVertexDeclaration record(0x0D);
    MeshVertexFormat* format = GetCachedVertexDeclaration(record);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(record.format, format);
    const size_t formats = GetMeshVertexFormatManager().GetFormatCount();
    EXPECT_EQ(GetCachedVertexDeclaration(record), format);
    EXPECT_EQ(GetMeshVertexFormatManager().GetFormatCount(), formats);
}
} // namespace
