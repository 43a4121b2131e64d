// Style drawing on a recording device: which draws a style makes, with which
// clipping material, in which order, with which vertex colours and with
// which clip texture matrix; and what a repaint sets up on the device.
#include "StyleTestSupport.h"
#include "files/BuiltinResources.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GraphicsCaps.h"
#include "gui/GUIClip.h"
#include "gui/GUIState.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "gfx/device/GpuProgram.h"
#include "render/shaders/lumaform/LumaformBuild.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Texture2D.h"
#include "input/ScreenManager.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/LogCapture.h"
#include "text/Font.h"
#include <cstring>
#include <map>
#include <fstream>
#include <sstream>

using styletest::MakeContent;

namespace
{
const int kClipMatrixParam = 13;

// One draw as the device saw it: the property sheet of the material whose
// pass was set up last, the vertices and the matrices at the time.
struct Draw
{
    const Lumaform::PropertySheet* sheet = nullptr;
    std::vector<ColorRGBA32> colors;
    Matrix4x4f clipMatrix;
    Matrix4x4f view;

    ColorRGBA32 VertexColor(size_t index) const { return colors[index]; }
    size_t VertexCount() const { return colors.size(); }
};

class StyleDrawDevice;

class DrawRecordingVBO : public RecordingDynamicVBO
{
public:
    explicit DrawRecordingVBO(StyleDrawDevice& device) : m_Device(device) {}
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override
    {
        m_Stride = stride;
        return RecordingDynamicVBO::GetChunk(stride, maxVertices, maxIndices, topology, outVertices, outIndices);
    }
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        m_Written = verticesWritten;
        RecordingDynamicVBO::ReleaseChunk(verticesWritten, indicesWritten);
    }
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

private:
    StyleDrawDevice& m_Device;
    uint32_t m_Stride = 0;
    uint32_t m_Written = 0;
};

class StyleDrawDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new DrawRecordingVBO(*this); }
    void SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount],
                              const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global) override
    {
        RecordingGfxDevice::SetShadersMainThread(programs, sheet, global);
        currentSheet = sheet;
    }

    // Mesh draws (the text): the colours of the drawn vertices from the
    // recorded buffers.
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override
    {
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
        Draw draw = Begin();
        // The text mesh keeps position, colour and texture coordinate in
        // one stream (the test programs bind no attributes, so the
        // declaration names the position only).
        const VertexStreamSource& stream = streams[0];
        const std::vector<uint8_t>& bytes = static_cast<RecordingVertexBuffer*>(stream.buffer)->bytes;
        const uint32_t colorOffset = 12;
        for (int r = 0; r < rangeCount; ++r)
            for (uint32_t v = ranges[r].firstVertex; v < ranges[r].firstVertex + ranges[r].vertexCount; ++v)
            {
                ColorRGBA32 c;
                std::memcpy(&c, &bytes[v * stream.stride + colorOffset], 4);
                draw.colors.push_back(c);
            }
        draws.push_back(draw);
    }
    Draw Begin() const
    {
        Draw draw;
        draw.sheet = currentSheet;
        draw.clipMatrix = GetBuiltinParamValues().GetMatrixParam(kClipMatrixParam);
        draw.view = GetViewMatrix();
        return draw;
    }

    const Lumaform::PropertySheet* currentSheet = nullptr;
    std::vector<Draw> draws;
};

void DrawRecordingVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    RecordingDynamicVBO::DrawChunk(channels, declaration);
    // GUI texture chunks: position, colour, texture coordinate.
    Draw draw = m_Device.Begin();
    for (uint32_t v = 0; v < m_Written; ++v)
    {
        ColorRGBA32 c;
        std::memcpy(&c, &vertices[size_t(v) * m_Stride + 12], 4);
        draw.colors.push_back(c);
    }
    m_Device.draws.push_back(draw);
}

// The built-in shaders by local ID: the error shader and the GUI shaders.
std::map<int64_t, int> s_BuiltinShaders;

int BuiltinShaderID(const std::string&, int64_t localID)
{
    const auto found = s_BuiltinShaders.find(localID);
    return found != s_BuiltinShaders.end() ? found->second : 0;
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return false;
    return true;
}

std::tuple<int, int, int, int> Rgba(ColorRGBA32 c) { return {c.r, c.g, c.b, c.a}; }

class StyleDrawTest : public styletest::StyleTest
{
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        m_Device = QuarnNew<StyleDrawDevice>(kMemGfxDevice);
        m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
        m_Device->takesMainThreadShaders = true;
        m_Device->recordBuffers = true;
        SetGfxDevice(m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasFixedFunction = false;
        caps.gles.platformTagCount = 1;
        caps.gles.platformTags[0] = "gles ";
        // The recording device loads every program of the accepted platform.
        SetLumaformProgramTypeQuery([](const char*) { return int(GpuProgram::kProgramLoad); });
        s_BuiltinShaders = {{17, LoadShader("Internal-ErrorShader.shader")},
                            {9000, LoadShader("Internal-GUITextureClip.shader")},
                            {9001, LoadShader("Internal-GUITextureClipText.shader")},
                            {9002, LoadShader("Internal-GUITexture.shader")}};
        GetBuiltinResourceTable().RegisterBuiltinResources(&BuiltinShaderID);

        m_Font = MakeSystemFont(16);
        if (m_Font != nullptr)
            ::GUIStyle::SetDefaultFont(m_Font);
        m_Background = MakeTexture(8, 8);
        m_Image = MakeTexture(16, 16);

        // A repaint inside a 200 x 100 clip.
        GUIState& state = GetGUIState();
        GUIEventRecord& event = state.GetCurrentEvent();
        event.type = kGUIRepaint;
        event.mousePosition = Vector2f(-100.0f, -100.0f);
        state.m_ClipState.BeginOnGUI(event);
        state.m_ClipState.Push(event, Rectf(0, 0, 200, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        ASSERT_EQ(state.m_ClipState.GetVisibleRect(), Rectf(0, 0, 200, 100));
        m_Device->draws.clear();
    }
    void TearDown() override
    {
        GUIState& state = GetGUIState();
        state.m_ClipState.Clear();
        for (Object* object : {static_cast<Object*>(GetGUITextureClipMaterial()),
                               static_cast<Object*>(GetGUITextClipMaterial()), static_cast<Object*>(GetGUIClipTexture())})
            if (object != nullptr)
                DestroySingleObject(object);
        GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
        for (const auto& entry : s_BuiltinShaders)
            if (Object* shader = FindObjectInInstanceIDMap(entry.second))
                DestroySingleObject(shader);
        s_BuiltinShaders.clear();
        StyleTest::TearDown();
        CleanupShaders();
        // The vertex declarations the draws made belong to this device: the
        // next device makes its own.
        DestroyMeshVertexFormatManager();
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        GetGraphicsCaps() = m_SavedCaps;
        SetLumaformProgramTypeQuery(nullptr);
    }
    int LoadShader(const char* file)
    {
        std::ifstream in(std::string(QUARN_SHADER_FOLDER) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        Shader* shader = static_cast<Shader*>(ProduceObject(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        LogCapture capture;
        EXPECT_TRUE(shader->SetScriptText(text.str())) << file;
        for (const std::string& line : capture.console)
            ADD_FAILURE() << line;
        return shader->GetInstanceID();
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }
    const Lumaform::PropertySheet* TextSheet() { return GetGUITextClipMaterial()->GetProperties(); }
    const Lumaform::PropertySheet* TextureSheet() { return GetGUITextureClipMaterial()->GetProperties(); }
    const std::vector<Draw>& Draws() const { return m_Device->draws; }
    Matrix4x4f CurrentClipMatrix() const { return m_Device->GetBuiltinParamValues().GetMatrixParam(kClipMatrixParam); }

    GraphicsCaps m_SavedCaps;
    StyleDrawDevice* m_Device = nullptr;
    Font* m_Font = nullptr;
    Texture2D* m_Background = nullptr;
    Texture2D* m_Image = nullptr;
};

// Background first, then the text; a disabled GUI halves both alphas.
TEST_F(StyleDrawTest, DisabledGUIDrawsBackgroundAndTextAtHalfAlpha)
{
    if (m_Font == nullptr)
        GTEST_SKIP() << "no DejaVu Sans font installed";
    ::GUIStyle style;
    style.m_Normal.m_Background = PPtr<Texture2D>(m_Background->GetInstanceID());
    style.m_Normal.m_TextColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    GUIState& state = GetGUIState();
    for (const bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        state.enabled = enabled ? 1 : 0;
        m_Device->draws.clear();
        style.Draw(state, Rectf(10, 10, 100, 30), MakeContent("Hi"), false, false, false, false);
        ASSERT_EQ(Draws().size(), 2u);
        const int alpha = enabled ? 255 : 128;
        EXPECT_EQ(Draws()[0].sheet, TextureSheet());
        EXPECT_EQ(Draws()[0].VertexCount(), 4u);
        EXPECT_EQ(Rgba(Draws()[0].VertexColor(0)), std::make_tuple(255, 255, 255, alpha));
        EXPECT_EQ(Draws()[1].sheet, TextSheet());
        EXPECT_EQ(Draws()[1].VertexCount(), 8u);  // two glyph quads
        for (size_t i = 0; i < Draws()[1].VertexCount(); ++i)
            EXPECT_EQ(Rgba(Draws()[1].VertexColor(i)), std::make_tuple(255, 0, 0, alpha)) << i;
    }
}

// Only the vertical extent is tested against the visible rect; left and
// right are left to the clip texture.
TEST_F(StyleDrawTest, ControlsWhollyAboveOrBelowTheVisibleRectAreNotDrawn)
{
    ::GUIStyle style;
    style.m_Normal.m_Background = PPtr<Texture2D>(m_Background->GetInstanceID());
    const struct
    {
        const char* what;
        Rectf rect;
        bool drawn;
    } cases[] = {
        {"above", Rectf(10, -50, 50, 30), false},
        {"below", Rectf(10, 120, 50, 30), false},
        {"partly above", Rectf(10, -20, 50, 30), true},
        {"left", Rectf(-300, 10, 50, 30), true},
        {"right", Rectf(400, 10, 50, 30), true},
    };
    for (const auto& c : cases)
    {
        m_Device->draws.clear();
        style.Draw(GetGUIState(), c.rect, GUIContent(), false, false, false, false);
        EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u) << c.what;
    }
}

// Text goes before the image, with the text clipping material bound to the
// font's texture and white, the colour in the vertices, and the view matrix
// moved to the text for its draw only.
TEST_F(StyleDrawTest, TextIsDrawnBeforeTheImageWithTheTextClippingMaterial)
{
    if (m_Font == nullptr)
        GTEST_SKIP() << "no DejaVu Sans font installed";
    ::GUIStyle style;
    style.m_Normal.m_TextColor = ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f);
    Matrix4x4f before;
    before.SetTranslate(Vector3f(3.0f, 4.0f, 0.0f));
    m_Device->SetViewMatrix(before);
    style.Draw(GetGUIState(), Rectf(20, 10, 150, 40), MakeContent("Ab", m_Image->GetInstanceID()), false, false, false,
               false);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].sheet, TextSheet());
    EXPECT_EQ(Draws()[1].sheet, TextureSheet());
    EXPECT_EQ(Rgba(Draws()[0].VertexColor(0)), std::make_tuple(0, 128, 255, 255));

    Quarn::Material* text = GetGUITextClipMaterial();
    FastPropertyName mainTex, color;
    mainTex.Init("_MainTex");
    color.Init("_Color");
    EXPECT_EQ(text->GetTexture(mainTex)->GetInstanceID(), m_Font->m_Texture.GetInstanceID());
    const Quarn::QuarnSavedColor white = text->GetColor(color);
    EXPECT_EQ(std::make_tuple(white.r, white.g, white.b, white.a), std::make_tuple(1.0f, 1.0f, 1.0f, 1.0f));

    // The image (16 x 16) sits at the left of the padded rect, vertically
    // centred; the text starts one pixel right of it.
    EXPECT_EQ(Draws()[0].view.Get(0, 3), 20.0f + 16.0f + 1.0f);
    EXPECT_TRUE(SameMatrix(m_Device->GetViewMatrix(), before));
}

// Clipped content: the clip matrix comes from the padded rect moved by the
// content offset and cut to the visible rect while the content draws, and
// from the visible rect again afterwards; content clipped away entirely
// draws nothing.
TEST_F(StyleDrawTest, OverflowingContentWithTextClippingIsClippedToThePaddedRect)
{
    if (m_Font == nullptr)
        GTEST_SKIP() << "no DejaVu Sans font installed";
    ::GUIStyle style;
    style.m_TextClipping = 1;
    style.m_Padding = ::RectOffset{2, 2, 2, 2};
    const GUIContent longText = MakeContent("a text far wider than its control");
    const Matrix4x4f visible = CalculateGUIClipTextureMatrix(Rectf(0, 0, 200, 100));

    style.Draw(GetGUIState(), Rectf(-10, 10, 40, 20), longText, false, false, false, false);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].sheet, TextSheet());
    // (-8, 12, 36, 16) cut to the visible rect.
    EXPECT_TRUE(SameMatrix(Draws()[0].clipMatrix, CalculateGUIClipTextureMatrix(Rectf(0, 12, 28, 16))));
    EXPECT_TRUE(SameMatrix(CurrentClipMatrix(), visible));

    // Without clipping the content draws with the visible rect's matrix.
    m_Device->draws.clear();
    style.m_TextClipping = 0;
    style.Draw(GetGUIState(), Rectf(-10, 10, 40, 20), longText, false, false, false, false);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_TRUE(SameMatrix(Draws()[0].clipMatrix, visible));

    // Moved wholly out of sight by the content offset.
    m_Device->draws.clear();
    style.m_TextClipping = 1;
    style.m_ContentOffset = Vector2f(500.0f, 0.0f);
    style.Draw(GetGUIState(), Rectf(10, 10, 40, 20), longText, false, false, false, false);
    EXPECT_TRUE(Draws().empty());
}

// A repaint maps the GUI onto the screen's pixels and installs the clip
// matrix of the visible rect; pushing a clip installs the clip's.
TEST_F(StyleDrawTest, RepaintInstallsTheClipProjectionAndTheClipTextureMatrix)
{
    CreateScreenManager();
    IPhoneScreenRecord saved = GetIPhoneScreenRecord();
    GetIPhoneScreenRecord().screenWidth = 320;
    GetIPhoneScreenRecord().screenHeight = 240;
    GUIState& state = GetGUIState();
    GUIEventRecord& event = state.GetCurrentEvent();
    Matrix4x4f zero;
    std::memset(&zero, 0, sizeof(zero));
    m_Device->SetProjectionMatrix(zero);
    m_Device->GetBuiltinParamValues().SetMatrixParam(kClipMatrixParam, zero);

    state.m_ClipState.BeginOnGUI(event);
    const Matrix4x4f& projection = m_Device->GetProjectionMatrix();
    const Vector3f origin = projection.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f corner = projection.MultiplyPoint3(Vector3f(320.0f, 240.0f, 0.0f));
    EXPECT_NEAR(origin.x, -1.0f, 1e-4f);
    EXPECT_NEAR(origin.y, 1.0f, 1e-4f);
    EXPECT_NEAR(corner.x, 1.0f, 1e-4f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-4f);
    EXPECT_TRUE(SameMatrix(CurrentClipMatrix(), CalculateGUIClipTextureMatrix(state.m_ClipState.GetVisibleRect())));

    state.m_ClipState.Push(event, Rectf(40, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(SameMatrix(CurrentClipMatrix(), CalculateGUIClipTextureMatrix(Rectf(0, 0, 100, 50))));
    // The clip's origin lands on its pixel.
    const Vector3f clipOrigin = m_Device->GetProjectionMatrix().MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(clipOrigin.x, -1.0f + 2.0f * 40.0f / 320.0f, 1e-4f);
    EXPECT_NEAR(clipOrigin.y, 1.0f - 2.0f * 30.0f / 240.0f, 1e-4f);

    GetIPhoneScreenRecord() = saved;
    ReleaseScreenManager();
}
} // namespace
