/*
 * Sets up and takes down the runtime around each style test, and builds the fonts, textures and
 * content that test bodies use. SetUp runs the base fixture first and TearDown runs it last, so
 * the GUI state, style globals and text module are handled while the base runtime is up. The
 * texture limit is saved before it is overwritten and put back at the end, because the graphics
 * caps outlive a single test.
 */
#include "StyleTestSupport.h"
#include "gfx/device/GraphicsCaps.h"
#include "gui/GUIState.h"
#include "render/camera/RenderTexture.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/gui/GUISkin.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include "text/TextRenderingModule.h"
#include <fstream>
#include <iterator>

namespace styletest
{
void StyleTest::SetUp()
{
    sat::CoreApiTest::SetUp();
    m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
    DestroyGUIState();
    CreateGUIState();
    ResetGUIStyleGlobals();
    // The current skin is a static, so it is cleared here and in TearDown; otherwise a skin made
    // current by one test would answer lookups in the next.
    QuarnEngine::GetGUISkinStatics()->current = nullptr;
    // Styles lay their text out through the text rendering module.
    TextRenderingModuleCallbacks::Startup();
    scenetest::ClearLog();
}

void StyleTest::TearDown()
{
    TextRenderingModuleCallbacks::Shutdown();
    ResetGUIStyleGlobals();
    QuarnEngine::GetGUISkinStatics()->current = nullptr;
    GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    sat::CoreApiTest::TearDown();
}

Font* StyleTest::MakeSystemFont(int fontSize)
{
    const std::string path = GetSystemFontPath("DejaVu Sans", false, false);
    if (path.empty())
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so both cases give null and callers must
    // check the result.
    if (bytes.empty())
        return nullptr;
    Font* font = Produce<Font>();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = fontSize;
    font->m_FontNames = {"DejaVu Sans"};
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->m_Texture = Produce<Texture2D>();
    font->AfterLoad(0);
    return font;
}

RenderTexture* StyleTest::MakeImage() { return Produce<RenderTexture>(); }
Texture2D* StyleTest::MakeBackground() { return Produce<Texture2D>(); }

GUIContent MakeContent(const char* text, int image)
{
    GUIContent content;
    content.m_Text = UTF16String(text);
    content.m_Image = image;
    return content;
}
} // namespace styletest
