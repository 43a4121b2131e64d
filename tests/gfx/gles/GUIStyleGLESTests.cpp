// Immediate-mode GUI drawing on the OpenGL ES device over surfaceless EGL,
// read back: a nine-slice button and a label inside a pushed clip narrower
// than the button.
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "files/BuiltinResources.h"
#include "gui/GUIClip.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "input/ScreenManager.h"
#include "tests/render/camera/CameraTestSupport.h"
#include "tests/text/StaticTestFont.h"
#include "text/Font.h"
#include "text/TextRenderingModule.h"
#include <array>
#include <map>
#include <string>
#include <vector>

namespace guigles
{
typedef std::array<uint8_t, 4> GUIPixel;

const int kWidth = 64;
const int kHeight = 32;
const ColorRGBAf kClear(0.25f, 0.25f, 0.25f, 1.0f);
const GUIPixel kClearPixel = {64, 64, 64, 255};
const GUIPixel kRed = {255, 0, 0, 255};
const GUIPixel kWhite = {255, 255, 255, 255};
const GUIPixel kGreen = {0, 255, 0, 255};

// The built-in shaders the GUI draws with, by local ID.
std::map<int64_t, int> s_GUIShaders;
int GUIShaderID(const std::string&, int64_t localID)
{
    const auto found = s_GUIShaders.find(localID);
    return found != s_GUIShaders.end() ? found->second : 0;
}

bool NearPixel(const GUIPixel& a, const GUIPixel& b)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > 3)
            return false;
    return true;
}
std::string DescribePixel(const GUIPixel& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

class GUIStyleGLESTest : public EngineObjectsOnGLESTest
{
protected:
    void SetUp() override
    {
        EngineObjectsOnGLESTest::SetUp();
        if (IsSkipped())
            return;
        StartCameraClasses();
        CreateDevice(kGfxLevelES3);
        GetGraphicsCaps().clearHonoursViewport = true;
        CreateTestBackBuffer(*m_Device, kWidth, kHeight, m_Color, m_Depth);
        // The GUI maps its points onto the screen's pixels.
        CreateScreenManager();
        m_SavedScreen = GetIPhoneScreenRecord();
        GetIPhoneScreenRecord().screenWidth = kWidth;
        GetIPhoneScreenRecord().screenHeight = kHeight;

        s_GUIShaders = {{17, LoadShader("Internal-ErrorShader.shader")},
                        {9000, LoadShader("Internal-GUITextureClip.shader")},
                        {9001, LoadShader("Internal-GUITextureClipText.shader")},
                        {9002, LoadShader("Internal-GUITexture.shader")}};
        GetBuiltinResourceTable().RegisterBuiltinResources(&GUIShaderID);

        TextRenderingModuleCallbacks::Startup();
        m_Time = Produce<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, m_Time);
        CreateGUIState();
        ResetGUIStyleGlobals();
        ::GUIStyle::SetDefaultFont(&MakeFont());
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyGUIState();
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            for (Object* object : {static_cast<Object*>(GetGUITextureClipMaterial()),
                                   static_cast<Object*>(GetGUITextClipMaterial()),
                                   static_cast<Object*>(GetGUIClipTexture())})
                if (object != nullptr)
                    DestroySingleObject(object);
            ResetGUIStyleGlobals();
            TextRenderingModuleCallbacks::Shutdown();
            ClearManagerTable();
            for (const auto& entry : s_GUIShaders)
                if (Object* shader = FindObjectInInstanceIDMap(entry.second))
                    DestroySingleObject(shader);
            s_GUIShaders.clear();
            GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
            GetIPhoneScreenRecord() = m_SavedScreen;
            ReleaseScreenManager();
            RenderTexture::SetActive(nullptr);
            DestroyShaderTestObjects(m_Objects);
            DestroyTestBackBuffer(*m_Device, m_Color, m_Depth);
        }
        DestroyRenderManager();
        EngineObjectsOnGLESTest::TearDown();
    }

    int LoadShader(const char* file)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScriptText(ReadShaderFile(file));
        EXPECT_TRUE(shader->IsSupported()) << file;
        return shader->GetInstanceID();
    }
    // The static test font (letters 10 wide, 12 tall) over a 128 x 4 Alpha8
    // glyph texture opaque in the cells of printable letters.
    Font& MakeFont()
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(128, 4, kTexFormatAlpha8, 0));
        texture->SetFilterMode(0);
        uint8_t* texels = texture->GetTexData()->GetData();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 128; ++x)
                texels[y * 128 + x] = x > 32 && x < 127 ? 255 : 0;
        texture->UploadTexture(true);
        Font& font = *Produce<Font>();
        FillStaticTestFont(font);
        font.m_Texture = PPtr<Texture>(texture->GetInstanceID());
        return font;
    }
    // An 8 x 8 texture: a 2-texel red frame around white.
    Texture2D* MakeFrameTexture()
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0));
        texture->SetFilterMode(0);
        uint8_t* texels = texture->GetTexData()->GetData();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool frame = x < 2 || y < 2 || x >= 6 || y >= 6;
                memcpy(texels + (y * 8 + x) * 4, (frame ? kRed : kWhite).data(), 4);
            }
        texture->UploadTexture(true);
        return texture;
    }
    void BindBackBuffer() { BindTestBackBuffer(*m_Device, m_Color, m_Depth); }
    std::vector<uint8_t> ReadFrame()
    {
        RenderTexture::SetActive(nullptr);
        BindBackBuffer();
        std::vector<uint8_t> pixels(kWidth * kHeight * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    // The pixel at GUI point (x, y): GUI rows run down from the top, read
    // rows up from the bottom.
    static GUIPixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t i = (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4;
        return GUIPixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // A repaint GUI call's start and end on the GUI state.
    GUIEventRecord& BeginRepaint()
    {
        GUIState& state = GetGUIState();
        GUIEventRecord& event = state.GetCurrentEvent();
        event.type = kGUIRepaint;
        event.mousePosition = Vector2f(-100.0f, -100.0f);
        state.m_ClipState.BeginOnGUI(event);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        return event;
    }

    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    IPhoneScreenRecord m_SavedScreen;
    TimeManager* m_Time = nullptr;
    std::vector<Quarn::GameObject*> m_GameObjects;
};

// A 56 x 24 button at (4, 4) whose background keeps a 2-pixel red frame,
// and a green label across it, inside a clip of the left 40 pixels: frame,
// fill and letters show inside the clip, nothing right of it.
TEST_F(GUIStyleGLESTest, AClipNarrowerThanTheButtonCutsBackgroundAndTextAtItsEdge)
{
    ::GUIStyle button;
    button.m_Normal.m_Background = PPtr<Texture2D>(MakeFrameTexture()->GetInstanceID());
    button.m_Border = ::RectOffset{2, 2, 2, 2};
    ::GUIStyle label;
    label.m_Normal.m_TextColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);

    m_Device->BeginFrame();
    RenderTexture::SetActive(nullptr);
    BindBackBuffer();
    m_Device->SetViewport(RectInt(0, 0, kWidth, kHeight));
    m_Device->Clear(kGfxClearAll, kClear, 1.0f, 0);
    GUIEventRecord& event = BeginRepaint();
    GUIState& state = GetGUIState();
    state.m_ClipState.Push(event, Rectf(0, 0, 40, float(kHeight)), Vector2f(0, 0), Vector2f(0, 0), false);
    button.Draw(state, Rectf(4, 4, 56, 24), GUIContent(), false, false, false, false);
    // "ABCD" from x 22: letters at 22-32, 32-42, 42-52, 52-62, 12 tall.
    GUIContent text;
    text.m_Text = UTF16String("ABCD");
    label.Draw(state, Rectf(22, 10, 40, 12), text, false, false, false, false);
    state.m_ClipState.Pop(event);
    state.m_ClipState.EndOnGUI(event);
    m_Device->EndFrame();
    const std::vector<uint8_t> pixels = ReadFrame();

    // The row through the letters' middle (GUI row 16, clear of the frame).
    EXPECT_TRUE(NearPixel(At(pixels, 2, 16), kClearPixel)) << DescribePixel(At(pixels, 2, 16));
    EXPECT_TRUE(NearPixel(At(pixels, 4, 16), kRed)) << DescribePixel(At(pixels, 4, 16));
    EXPECT_TRUE(NearPixel(At(pixels, 5, 16), kRed)) << DescribePixel(At(pixels, 5, 16));
    EXPECT_TRUE(NearPixel(At(pixels, 10, 16), kWhite)) << DescribePixel(At(pixels, 10, 16));
    EXPECT_TRUE(NearPixel(At(pixels, 25, 16), kGreen)) << DescribePixel(At(pixels, 25, 16));
    EXPECT_TRUE(NearPixel(At(pixels, 39, 16), kGreen)) << DescribePixel(At(pixels, 39, 16));
    // The top frame rows inside the clip.
    EXPECT_TRUE(NearPixel(At(pixels, 30, 4), kRed)) << DescribePixel(At(pixels, 30, 4));
    EXPECT_TRUE(NearPixel(At(pixels, 30, 7), kWhite)) << DescribePixel(At(pixels, 30, 7));
    // Right of the clip's edge only the clear colour, in every row.
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 40; x < kWidth; ++x)
            drawn += !NearPixel(At(pixels, x, y), kClearPixel);
    EXPECT_EQ(drawn, 0);
}

} // namespace guigles
