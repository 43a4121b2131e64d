// Rendering command buffers executed on the OpenGL ES device over surfaceless
// EGL. Command lists are written by a small writer in the stored format.
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "files/BuiltinResources.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/ScriptMapper.h"
#include "scene/ManagerContext.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Image.h"
#include "render/textures/TextureFormat.h"
#include "tests/render/camera/CameraTestSupport.h"
#include <fstream>
#include <sstream>

namespace
{
using Quarn::Material;

// Appends commands in the stored form: a 32-bit kind on a 4-byte boundary,
// then the payload, little-endian.
struct CommandWriter
{
    // The size of this vector doubles as the write position, so the boundaries that Align makes
    // are measured from the start of the list.
    std::vector<uint8_t> bytes;

    // Adds nothing when the size is already a multiple of n; a list of 6 bytes grows by 2 zero
    // bytes for n = 4. n must not be zero, because it is the divisor.
    void Align(size_t n)
    {
        while (bytes.size() % n != 0)
            bytes.push_back(0);
    }
    void Kind(int kind)
    {
        // A payload may end on a lone 16-bit value, so the padding goes in front of the next kind
        // and not behind each payload.
        Align(4);
        Int(kind);
    }
    // Copies the value's memory as it stands, so the little-endian order of the list comes from
    // the host; nothing here swaps bytes.
    void Int(int32_t v) { Raw(&v, 4); }
    void Short(int16_t v) { Raw(&v, 2); }
    void Float(float v) { Raw(&v, 4); }
    void Matrix(const Matrix4x4f& m) { Raw(m.m_Data, 64); }
    void Raw(const void* data, size_t size)
    {
        // Appends without padding. Callers that need a boundary must call Align first.
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // SetRenderTarget with a render texture, built-in kind and temporary name.
    void SetRenderTarget(int texture, int builtin, int temporary)
    {
        // The three words are alternatives for naming one target. The tests fill in one of them
        // and give 0, 0 and -1 for the ones they don't use.
        Kind(4);
        Int(texture);
        Int(builtin);
        Int(temporary);
    }
    void Clear(const ColorRGBAf& color)
    {
        // The command takes 32 bytes: the kind, 16 of colour, then flags, depth and stencil of 4
        // each. The malformed list test counts on the stencil word being last.
        Kind(7);
        Raw(&color, 16);
        Int(kGfxClearAll);
        Float(1.0f);
        Int(0);
    }
    // DrawMesh with a vector property (rows 1, columns 4) when one is given.
    void DrawMesh(int mesh, int material, int pass, FastPropertyName property = FastPropertyName(), const float* vector = nullptr)
    {
        // Without property data the command is 88 bytes long: 4 for the kind, 64 for the matrix, 4
        // each for mesh and material, two shorts, and two counts of 4.
        Kind(1);
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix(identity);
        Int(mesh);
        Int(material);
        Short(0);
        // The pass is the second short here, while the blit command puts it first. Together the
        // two shorts fill one word, so the counts behind them stay on a 4-byte boundary.
        Short(int16_t(pass));
        // The first count is in property records, the second in floats. One vector gives 1 and 4,
        // and two zeros end the command here.
        Int(vector != nullptr ? 1 : 0);
        Int(vector != nullptr ? 4 : 0);
        if (vector == nullptr)
            return;
        Align(4);
        // Zeroed first, so that the fields not assigned below are stored as zero.
        MaterialPropertyBlock::Property record = {};
        record.nameIndex = property.index;
        record.rows = 1;
        record.columns = 4;
        record.arraySize = 1;
        // The four floats right behind the record are the only data, so the vector begins at
        // offset 0.
        record.offset = 0;
        Raw(&record, sizeof(record));
        Raw(vector, 16);
    }
};


// Each test builds its bytes with CommandWriter, and Run loads them into m_Buffer and executes
// them. Results are then checked through pixels of the active target, captured log reports,
// counted GL calls or device statistics. Log reports pile up over a test unless it clears them.
class CommandBufferTest : public EngineObjectsOnGLESTest
{
protected:
    void SetUp() override
    {
        EngineObjectsOnGLESTest::SetUp();
        // The base class may skip the test. This return then leaves m_Buffer null, which is why
        // TearDown tests its pointers before using them.
        if (IsSkipped())
            return;
        StartCameraClasses();
        CreateDevice(2);
        BindSmallTarget(*m_Device, m_Color, m_Depth);
        m_Buffer = RenderingCommandBuffer::Create();
        // The name is part of the log messages that the tests compare word for word.
        m_Buffer->SetName("Test Buffer");
    }
    void TearDown() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        if (m_Device != nullptr)
        {
            // Takes the tests' render textures off the device before the objects that own them are
            // destroyed.
            RenderTexture::SetActive(nullptr);
            // Shaders and materials go before the placeholder and the device.
            DestroyShaderTestObjects(m_Objects);
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        // Stands outside both checks, so it also runs after a skipped test.
        DestroyRenderManager();
        EngineObjectsOnGLESTest::TearDown();
    }

    void Run(const CommandWriter& writer)
    {
        dynamic_array<uint8_t>& commands = m_Buffer->GetCommands();
        // Replaces the whole former list, so runs don't add up, and an empty writer gives an empty
        // list. Temporary textures made by the commands outlive the run; a test that creates some
        // has to release them itself.
        commands.assign(writer.bytes.data(), writer.bytes.data() + writer.bytes.size());
        m_Buffer->Execute(GetGlobalShaderProperties());
    }
    int CountReports(const std::string& text) const
    {
        int count = 0;
        // Compares whole messages, so a report with the right start but another buffer name or
        // index isn't counted.
        for (const LogCapture::Report& report : m_Log->reports)
            count += report.message == text ? 1 : 0;
        return count;
    }
    // A pixel of the current target.
    std::vector<uint8_t> ReadPixel(int x, int y)
    {
        // Reads from whichever target is active, as four bytes in the order red, green, blue,
        // alpha. Since Execute puts the former target back, a test must activate the texture it
        // wants to look at first.
        Image image(1, 1, kTexFormatRGBA32);
        EXPECT_TRUE(m_Device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        return std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + 4);
    }
    RenderTexture* MakeTexture()
    {
        // The 8x8 size is relied on elsewhere: ReadRow loops over eight columns, and the sample
        // points 1, 4 and 6 are picked to lie inside it.
        return DescribeRenderTexture(Produce<RenderTexture>(), 8, 8);
    }
    // The vertex-colour shader; with two passes when asked.
    Material* MakeMaterial(bool twoPasses)
    {
        std::string text = ReadShaderFile("Unlit-VertexColor.shader");
        if (twoPasses)
        {
            // Doubles the pass by editing the source text. The range runs from the first " Pass {"
            // to just behind the last line holding a brace indented by one space; the 4 is the
            // length of that search text. With start 100 and end 300, the 200 characters are
            // inserted again at 300. This depends on the spacing in the shader file, so
            // reformatting that file breaks it.
            const size_t start = text.find(" Pass {");
            const size_t end = text.rfind("\n }\n") + 4;
            text.insert(end, text.substr(start, end - start));
        }
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(text);
        Material* material = Material::CreateMaterial(shader, 0);
        // CreateMaterial is called directly and not through Produce, so the material is listed by
        // hand for TearDown to destroy.
        m_Objects.push_back(material);
        return material;
    }
    // A white quad over the whole target (from the left edge to `right` in
    // clip space).
    Mesh* MakeQuad(float right = 1.0f)
    {
        Mesh* mesh = Produce<Mesh>();
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        // Order of the corners: 0 lower left, 1 lower right, 2 upper left, 3 upper right. The
        // index list below depends on it.
        const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(right, -1, 0), Vector3f(-1, 1, 0),
                                     Vector3f(right, 1, 0)};
        for (const Vector3f& corner : corners)
        {
            positions.push_back(corner);
            // White leaves the product with _Color equal to _Color itself, so the tests can expect
            // exact pixel values.
            colors.push_back(ColorRGBA32{255, 255, 255, 255});
        }
        // Empty arrays stand for the attributes the mesh doesn't have; this one is passed for two
        // parameters.
        dynamic_array<Vector2f> none(kMemTempAlloc);
        dynamic_array<Vector4f> tangents(kMemTempAlloc);
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        mesh->SetVertexArrays(positions, none, none, tangents, normals, colors);
        // Two triangles, each listed in both windings: 0,2,1 again as 0,1,2 and 2,3,1 again as
        // 2,1,3. Whichever face is culled, one copy of each triangle is left and the quad is
        // covered.
        const uint32_t triangles[12] = {0, 2, 1, 2, 3, 1, 0, 1, 2, 2, 1, 3};
        EXPECT_TRUE(mesh->SetTriangles(triangles, 12, 0));
        return mesh;
    }
    void PrepareDrawState()
    {
        // Gives the device a default raster state. The tests that draw call this before anything
        // else; those that only clear do without.
        GfxRasterState raster;
        m_Device->SetRasterState(m_Device->CreateRasterState(raster));
    }
    // Lists the copy shader under its name with a script mapper, so that
    // blits without a material find it.
    void ProvideBlitCopyShader()
    {
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(ReadShaderFile("Internal-BlitCopy.shader"));
        ScriptMapper* mapper = Produce<ScriptMapper>();
        SetManagerInTable(kScriptMapperSlot, mapper);
        mapper->GetShaders().Add(PPtr<Shader>(shader), "Hidden/BlitCopy");
        // Comes after Add, so that the index by name includes the new entry.
        mapper->GetShaders().RebuildNameIndex();
    }
    void ForgetBlitCopyShader()
    {
        // The material is fetched while the mapper is still in its slot, destroyed, and only then
        // forgotten, so that no later caller is handed a destroyed material. TearDown doesn't do
        // this, so each test that provides the shader must call it.
        if (Material* copy = GetBlitCopyMaterial())
            DestroySingleObject(copy);
        ForgetBlitCopyMaterial();
        SetManagerInTable(kScriptMapperSlot, nullptr);
    }
    // An 8x8 render texture, red on its left half and blue on its right.
    RenderTexture* MakeTwoColourTexture()
    {
        Material* red = MakeMaterial(false);
        red->SetColor(Property("_Color"), Quarn::QuarnSavedColor{1, 0, 0, 1});
        RenderTexture* texture = MakeTexture();
        CommandWriter writer;
        writer.SetRenderTarget(texture->GetInstanceID(), 0, -1);
        writer.Clear(ColorRGBAf(0, 0, 1, 1));
        // The quad ends at clip x = 0, which is column 4 of 8, so columns 0 to 3 turn red and 4 to
        // 7 keep the blue of the clear. This is a real draw, so PrepareDrawState has to come
        // first.
        writer.DrawMesh(MakeQuad(0.0f)->GetInstanceID(), red->GetInstanceID(), 0);
        Run(writer);
        RenderTexture::SetActive(texture);
        // Columns 1 and 6 lie well away from the edge between 3 and 4.
        EXPECT_EQ(ReadPixel(1, 4), (std::vector<uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(ReadPixel(6, 4), (std::vector<uint8_t>{0, 0, 255, 255}));
        return texture;
    }
    // Pixels of a row of the texture.
    std::vector<std::vector<uint8_t>> ReadRow(RenderTexture* texture, int y)
    {
        // Leaves the texture active after returning. Comparing two rows still works, because each
        // call activates its own texture.
        RenderTexture::SetActive(texture);
        std::vector<std::vector<uint8_t>> row;
        for (int x = 0; x < 8; ++x)
            row.push_back(ReadPixel(x, y));
        return row;
    }

    // Both surfaces are filled in by BindSmallTarget and owned by the fixture, which destroys them
    // in TearDown.
    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    RenderingCommandBuffer* m_Buffer = nullptr;
};

TEST_F(CommandBufferTest, EmptyAndUnknownCommandsTouchNothing)
{
    RenderTexture* texture = MakeTexture();
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    {
        CountingEntryPoints counting(m_Device->GetApi());
        // Set to false beforehand, so that an empty run which switched the flag on would be
        // noticed. The flag is shared by the whole process and goes back to true below.
        Lumaform::PassesOwnStencil = false;
        Run(CommandWriter());
        EXPECT_EQ(counting.Total(), 0);
        EXPECT_FALSE(Lumaform::PassesOwnStencil);
        Lumaform::PassesOwnStencil = true;
    }
    CommandWriter writer;
    // The unknown kind comes first and has a valid clear behind it. Execution must stop at the
    // kind, so the red clear never runs. The expected message gives 14 as the previous command
    // although nothing precedes it in this list.
    writer.Kind(20);
    writer.Clear(ColorRGBAf(1, 0, 0, 1));
    // Issued between the two counting scopes, so its GL calls don't enter the zero counts expected
    // below. The blue must survive the run.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    {
        CountingEntryPoints counting(m_Device->GetApi());
        Run(writer);
        EXPECT_EQ(counting.Count("glClear"), 0);
        EXPECT_EQ(counting.Count("glBindFramebuffer"), 0);
    }
    EXPECT_EQ(CountReports("Unknown RenderingCommandBuffer command: 20 (previous command: 14) in Test Buffer"), 1);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(ReadPixel(0, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(CommandBufferTest, ListsThatRunPastTheirEndStopTheBuffer)
{
    struct Case
    {
        const char* what;
        CommandWriter writer;
    };
    std::vector<Case> cases;
    {
        CommandWriter w;   // a payload cut short
        w.Clear(ColorRGBAf(1, 0, 0, 1));
        // Cuts the 32 bytes of the clear to 28, so the stencil word is missing.
        w.bytes.resize(w.bytes.size() - 4);
        cases.push_back({"payload", w});
    }
    {
        CommandWriter w;   // property counts larger than the list
        const float green[4] = {0, 1, 0, 1};
        w.DrawMesh(1, 1, 0, Property("_Color"), green);
        // Drops the last float: the command announces four, but only three are left.
        w.bytes.resize(w.bytes.size() - 4);
        cases.push_back({"property data", w});
    }
    {
        CommandWriter w;   // nine colour targets
        w.Kind(5);
        w.Int(9);
        // The zeros make up nine targets of 12 bytes, the size of the three words that
        // SetRenderTarget writes for one.
        w.bytes.resize(w.bytes.size() + 108, 0);
        cases.push_back({"colour count", w});
    }
    for (Case& c : cases)
    {
        m_Log->reports.clear();
        // Messages that are logged only once would otherwise be swallowed from the second case on,
        // as the cases share the same report text.
        ClearLogOutputOnceSet();
        // A clear before the broken command still runs.
        CommandWriter writer;
        writer.Clear(ColorRGBAf(0, 1, 0, 1));
        writer.bytes.insert(writer.bytes.end(), c.writer.bytes.begin(), c.writer.bytes.end());
        Run(writer);
        EXPECT_EQ(m_Log->reports.size(), 1u) << c.what;
        // EXPECT_EQ doesn't end the test, so the element access needs a check of its own.
        if (!m_Log->reports.empty())
        {
            EXPECT_NE(m_Log->reports[0].message.find("Malformed RenderingCommandBuffer command"), std::string::npos)
                << c.what << ": " << m_Log->reports[0].message;
        }
        // Green shows that the leading clear ran. In the first case it also shows that the cut red
        // clear was not carried out.
        EXPECT_EQ(ReadPixel(0, 0), (std::vector<uint8_t>{0, 255, 0, 255})) << c.what;
    }
}

TEST_F(CommandBufferTest, TargetsResolveAndAreRestoredAfterTheBuffer)
{
    RenderTexture* before = MakeTexture();
    RenderTexture* other = MakeTexture();
    ASSERT_TRUE(RenderTexture::SetActive(before));
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Both values are taken before the run, to compare with the state after it.
    const int faceWord = m_Device->GetRenderTargetWord();
    const RenderSurfaceHandle beforeColor = m_Device->GetActiveRenderColorSurface(0);

    CommandWriter writer;
    // The list paints the other texture red, fails to switch target, and so paints the same
    // texture green. It must end up green, while the texture active beforehand stays black.
    writer.SetRenderTarget(other->GetInstanceID(), 0, -1);
    writer.Clear(ColorRGBAf(1, 0, 0, 1));
    writer.SetRenderTarget(0, 0, Property("_NeverMade").index);   // reported, target unchanged
    writer.Clear(ColorRGBAf(0, 1, 0, 1));
    writer.SetRenderTarget(0, 3, -1);                             // no camera: reported
    Run(writer);
    EXPECT_EQ(CountReports("CommandBuffer: temporary render texture _NeverMade not found while executing Test Buffer "
                           "(SetRenderTarget)"),
              1);
    EXPECT_EQ(CountReports("CommandBuffer: built-in render texture type 3 not found while executing Test Buffer "
                           "(SetRenderTarget)"),
              1);
    EXPECT_EQ(RenderTexture::GetActive(), before);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), beforeColor);
    EXPECT_EQ(m_Device->GetRenderTargetWord(), faceWord);
    EXPECT_EQ(ReadPixel(0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    RenderTexture::SetActive(other);
    EXPECT_EQ(ReadPixel(0, 0), (std::vector<uint8_t>{0, 255, 0, 255}));

    // Kind 2 without a camera is the back buffer, and succeeds.
    RenderTexture::SetActive(before);
    // The two reports expected above are dropped, so the check for an empty log covers only the
    // next run.
    m_Log->reports.clear();
    CommandWriter toBackBuffer;
    toBackBuffer.SetRenderTarget(0, 2, -1);
    // Yellow would show up in the earlier texture if the target had not been switched.
    toBackBuffer.Clear(ColorRGBAf(1, 1, 0, 1));
    Run(toBackBuffer);
    EXPECT_TRUE(m_Log->reports.empty());
    EXPECT_EQ(RenderTexture::GetActive(), before);
    EXPECT_EQ(ReadPixel(0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(CommandBufferTest, TemporaryTexturesReleaseTheFirstOfTheirNameAndGlobalsAreSet)
{
    // Commands of kind 8 take their textures from this pool, so it must exist before the run.
    CreateRenderBufferManager();
    const FastPropertyName name = Property("_Temp");
    CommandWriter writer;
    // Two textures of one name from the pool (8x8, 16-bit depth, trilinear),
    // and a request the pool refuses (anti-aliasing 3): reported, nothing added.
    for (int antiAliasing : {1, 1, 3})
    {
        writer.Kind(8);
        // Eight words, among them the name, width and height, 16 for depth, 2 for the filter mode
        // and the anti-aliasing count last. Size, depth and filter are read back from the
        // surviving texture further down.
        for (int v : {name.index, 8, 8, 0, 16, 2, 0, antiAliasing})
            writer.Int(v);
    }
    // Releases by name. Two textures carry this name at this point, and only one of them goes.
    writer.Kind(9);
    writer.Int(name.index);
    writer.Kind(10);
    writer.Int(Property("_GlobalFloat").index);
    writer.Float(2.5f);
    writer.Kind(11);
    writer.Int(Property("_GlobalVector").index);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
        writer.Float(f);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // An entry off the diagonal tells the stored matrix from an identity or a transposed one,
    // where this place would hold 0.
    matrix.Get(0, 3) = 7.0f;
    writer.Kind(12);
    writer.Int(Property("_GlobalMatrix").index);
    writer.Matrix(matrix);
    writer.Kind(13);
    writer.Int(Property("_GlobalTexture").index);
    writer.Int(0);
    writer.Int(0);
    writer.Int(name.index);   // resolves to the remaining temporary texture
    Run(writer);
    RenderBufferManager& pool = *GetRenderBufferManagerPtr();
    // The first of the name went back to the pool; the second stays.
    EXPECT_EQ(pool.GetTakenCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    ASSERT_EQ(m_Buffer->GetTemporaryTextures().size(), 1u);
    RenderTexture* second = m_Buffer->GetTemporaryTextures()[0].texture;
    EXPECT_EQ(second->GetDataWidth(), 8);
    EXPECT_EQ(second->GetDepthFormat(), int(RenderTexture::kDepth16));
    EXPECT_EQ(second->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(CountReports("CommandBuffer: temporary render texture _Temp could not be created while executing Test Buffer"), 1);

    Lumaform::PropertySheet& sheet = GetGlobalShaderProperties().GetSheet();
    Lumaform::WhereFound where;
    // With null as the first sheet, the value can only come from the global one.
    EXPECT_EQ(Lumaform::PropertySheet::FindFloatValue(nullptr, &sheet, Property("_GlobalFloat"), where), 2.5f);
    EXPECT_EQ(Lumaform::PropertySheet::FindVectorValue(nullptr, &sheet, Property("_GlobalVector"), where),
              Vector4f(1, 2, 3, 4));
    EXPECT_EQ(Lumaform::PropertySheet::FindMatrixValue(nullptr, &sheet, Property("_GlobalMatrix"), where).Get(0, 3), 7.0f);
    const Lumaform::PropertySheet::TexEnvEntry* entry = sheet.FindTexEnvEntry(Property("_GlobalTexture"));
    ASSERT_NE(entry, nullptr);
    // Must happen before the pool is destroyed, since the buffer itself lives on until TearDown.
    // The last taken texture moves to the free ones: 1 and 1 become 0 and 2.
    m_Buffer->ReleaseTemporaryRenderTextures();
    EXPECT_EQ(pool.GetTakenCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 2);
    DestroyRenderBufferManager();
}

TEST_F(CommandBufferTest, DrawsTakeTheirPassesAndPropertyData)
{
    PrepareDrawState();
    Material* twoPasses = MakeMaterial(true);
    ASSERT_EQ(twoPasses->GetPassCount(), 2);
    Material* onePass = MakeMaterial(false);
    Mesh* quad = MakeQuad();

    // An invalid pass is reported once however often the buffer runs.
    CommandWriter invalid;
    // The material has passes 0 and 1, so 5 is out of range; -1 would mean all passes.
    invalid.DrawMesh(quad->GetInstanceID(), twoPasses->GetInstanceID(), 5);
    Run(invalid);
    Run(invalid);
    EXPECT_EQ(CountReports("RenderingCommandBuffer: invalid pass index 5 in DrawMesh"), 1);

    // A draw with property data: the quad is drawn with the pass, and the
    // block goes to the device after the pass is set.
    CommandWriter draw;
    draw.Clear(ColorRGBAf(0, 0, 0, 1));
    const float green[4] = {0, 1, 0, 1};
    // The material's own _Color has not been set by this test, so the green pixel has to come from
    // the property block.
    draw.DrawMesh(quad->GetInstanceID(), onePass->GetInstanceID(), -1, Property("_Color"), green);
    {
        CountingEntryPoints counting(m_Device->GetApi());
        Run(draw);
        EXPECT_EQ(counting.Count("glDrawElements"), 1);
    }
    EXPECT_EQ(ReadPixel(4, 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    // Every pass of a two-pass material with pass -1.
    CommandWriter allPasses;
    allPasses.DrawMesh(quad->GetInstanceID(), twoPasses->GetInstanceID(), -1);
    {
        CountingEntryPoints counting(m_Device->GetApi());
        Run(allPasses);
        EXPECT_EQ(counting.Count("glDrawElements"), 2);
    }

    // A renderer draws its mesh with the material.
    MeshRenderer* renderer = Produce<MeshRenderer>();
    renderer->SetSharedMesh(PPtr<Mesh>(quad->GetInstanceID()));
    // The red is set on the material, and the next draw carries no block. Reading red therefore
    // also shows that the earlier green block doesn't linger.
    onePass->SetColor(Property("_Color"), Quarn::QuarnSavedColor{1, 0, 0, 1});
    CommandWriter drawRenderer;
    drawRenderer.Clear(ColorRGBAf(0, 0, 0, 1));
    drawRenderer.Kind(0);
    drawRenderer.Int(renderer->GetInstanceID());
    drawRenderer.Int(onePass->GetInstanceID());
    drawRenderer.Short(0);
    drawRenderer.Short(0);
    Run(drawRenderer);
    EXPECT_EQ(ReadPixel(4, 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CommandBufferTest, GraphicsBlitWithTheCopyMaterialCopiesOneRenderTextureIntoAnother)
{
    PrepareDrawState();
    ProvideBlitCopyShader();
    RenderTexture* source = MakeTwoColourTexture();
    RenderTexture* destination = MakeTexture();
    RenderTexture::SetActive(destination);
    // Green occurs nowhere in the source, so a blit that wrote nothing would be noticed.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    // Calls the blit directly, without a command buffer, which separates trouble in the copy
    // itself from trouble in the command tested next.
    Graphics::Blit(source, destination, copy, -1, true, -1);
    for (int y : {0, 4, 7})
        EXPECT_EQ(ReadRow(destination, y), ReadRow(source, y)) << "row " << y;
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    ForgetBlitCopyShader();
}

TEST_F(CommandBufferTest, BlitCommandsDrawThroughTheCopyMaterialOrTheirOwn)
{
    PrepareDrawState();
    ProvideBlitCopyShader();
    RenderTexture* source = MakeTwoColourTexture();
    RenderTexture* destination = MakeTexture();
    const auto blit = [&](CommandWriter& writer, int material, int16_t pass) {
        writer.Kind(6);
        // Source and destination take three words each, laid out as in SetRenderTarget, followed
        // by the material, where 0 means none.
        for (int v : {source->GetInstanceID(), 0, -1, destination->GetInstanceID(), 0, -1, material})
            writer.Int(v);
        writer.Short(pass);
        writer.Short(0);
    };
    // Without a material: the copy of the source.
    CommandWriter copy;
    blit(copy, 0, -1);
    Run(copy);
    EXPECT_EQ(ReadRow(destination, 4), ReadRow(source, 4));
    EXPECT_TRUE(m_Log->reports.empty());

    // With a material: its pass is drawn (the vertex colour times _Color).
    Material* green = MakeMaterial(false);
    green->SetColor(Property("_Color"), Quarn::QuarnSavedColor{0, 1, 0, 1});
    RenderTexture::SetActive(destination);   // cleared depth for its depth test
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    CommandWriter own;
    blit(own, green->GetInstanceID(), 0);
    Run(own);
    RenderTexture::SetActive(destination);
    // Both halves must be green, although the source is red and blue: the given material replaces
    // the copy instead of tinting it.
    EXPECT_EQ(ReadPixel(1, 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(ReadPixel(6, 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    ForgetBlitCopyShader();
}

TEST_F(CommandBufferTest, ProceduralDrawsGoThroughTheGraphicsChecks)
{
    PrepareDrawState();
    Material* material = MakeMaterial(false);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the process, so a full copy is kept and put back at the end. The
    // checks in between are all EXPECT, which don't leave the function early and so let the
    // restore run.
    const GraphicsCaps saved = caps;
    caps.hasInstancing = false;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Kind 2: matrix, material, pass, topology, vertex count, instance count, no property data.
    const auto procedural = [&](CommandWriter& writer, int instances) {
        writer.Kind(2);
        writer.Matrix(identity);
        for (int v : {material->GetInstanceID(), 0, int(kPrimitiveTriangles), 3, instances, 0, 0})
            writer.Int(v);
    };
    // The draw is counted in the device's statistics (three vertices).
    const int32_t& vertices = m_Device->GetFrameStats().GetDrawStats().vertices;
    const int32_t before = vertices;
    CommandWriter single;
    procedural(single, 1);
    Run(single);
    EXPECT_EQ(vertices, before + 3);
    EXPECT_TRUE(m_Log->reports.empty());
    CommandWriter instanced;
    // Two instances need instancing, which is switched off above. The draw must be refused, and
    // the count stays at the 3 vertices of the single draw.
    procedural(instanced, 2);
    Run(instanced);
    EXPECT_EQ(vertices, before + 3);
    EXPECT_EQ(CountReports("Can't do instanced Graphics.DrawProcedural"), 1);

    // Kind 3 with an argument buffer that is none: refused by the indirect
    // checks on a device that has indirect draws.
    caps.hasInstancing = true;
    caps.gles.hasDrawIndirect = true;
    CommandWriter indirect;
    indirect.Kind(3);
    // Unlike kind 2, the matrix here starts on an 8-byte boundary. The kind takes bytes 0 to 3,
    // four zeros follow, and the matrix begins at 8.
    indirect.Align(8);
    indirect.Matrix(identity);
    for (int v : {material->GetInstanceID(), 0, int(kPrimitiveTriangles), 0, 0, 0, 0, 0, 0, 0})
        indirect.Int(v);
    Run(indirect);
    EXPECT_EQ(CountReports("Graphics.DrawProcedural with invalid buffer"), 1);
    caps = saved;
}
} // namespace
