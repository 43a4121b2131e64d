#include "TextFuzzEntry.h"
#include "GlyphTextureDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/ObjectRegistry.h"
#include "tests/support/FuzzProcess.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include "text/TextGenerator.h"
#include "text/TextMeshGenerator.h"
#include "text/TextRenderingModule.h"
#include <cstdlib>
#include <string>

namespace
{
// Texts are cut to this many characters before their glyphs are cached, to
// keep runs short.
const size_t kMaxCachedCharacters = 256;

Font* MakeFont()
{
    return static_cast<Font*>(ProduceObject(ClassID::Font, 0, kMemBaseObject, kCreateObjectDefault));
}

void LoadFont(uint8_t selector, const uint8_t* data, size_t size)
{
    Font* font = MakeFont();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 1 + (selector >> 1) % 48;
    font->m_FontRenderingMode = (selector >> 6) & 3;
    font->m_FontData.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    font->LoadFontFaces();
    for (unsigned int character : {unsigned('A'), unsigned('g'), unsigned(' ')})
        for (int style = 0; style < 4; ++style)
        {
            RenderedGlyph glyph;
            if (font->RenderGlyph(character, 0, style, glyph) && glyph.pixels != nullptr)
            {
                // Every row of the bitmap is readable.
                volatile uint32_t sum = 0;
                for (int y = 0; y < glyph.rows; ++y)
                    for (int x = 0; x < glyph.width; ++x)
                        sum = sum + glyph.pixels[y * glyph.pitch + x];
            }
        }
    DestroySingleObject(font);
}

// A font of 10-pixel boxes for printable ASCII.
Font* MakeLayoutFont()
{
    Font* font = MakeFont();
    font->m_FontSize = 16;
    font->m_LineSpacing = 16.0f;
    for (unsigned int c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.uv = Rectf(float(c) / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f);
        info.vert = Rectf(0.0f, 0.0f, 10.0f, -12.0f);
        info.width = 10.0f;
        font->m_CharacterRects.push_back(info);
    }
    font->RebuildCharacterLookup();
    return font;
}

// Whether DejaVu Sans is installed; the dynamic font finds it by name.
bool HasDejaVu()
{
    static const bool installed = !GetSystemFontPath("DejaVu Sans", false, false).empty();
    return installed;
}

// Caches the glyphs of the text, with the sizes and styles of its tags, in a
// dynamic font of the installed DejaVu Sans (its faces opened from the system
// font files by name, which keeps each input from copying the whole font
// into fresh memory) on a device that checks every texel upload. Bit 6 of
// the selector writes the glyphs through the texture's CPU image, bit 7
// limits textures to 256 texels (1024 otherwise); bits 2-5 give the font
// size and bits 4-5 the style.
void CacheInDynamicFont(uint8_t selector, const std::u16string& text)
{
    if (!HasDejaVu())
        return;
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    GlyphTextureDevice* device = QuarnNew<GlyphTextureDevice>(kMemGfxDevice);
    SetGfxDevice(device);
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.fontTexturesUseCPUImage = (selector & 0x40) != 0;
    caps.maxTextureSize = (selector & 0x80) != 0 ? 256 : 1024;

    Font* font = MakeFont();
    Texture2D* texture =
        static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 6 + ((selector >> 2) & 15) * 2;
    font->m_FontNames = {"DejaVu Sans"};
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    font->AfterLoad(0);

    FormatChanges changes;
    TextMeshGenerator::ParseRichText(text.data(), int(text.size()), changes);
    const int style = (selector >> 4) & 3;
    for (int pass = 0; pass < 2; ++pass)
        font->CacheCharacters(text.data(), int(text.size()), 0, style, changes);
    Rectf uv, vert;
    bool flipped = false;
    for (char16_t c : text)
        font->GetCharacterRenderInfo(c, 0, unsigned(style), uv, vert, flipped);
    // Every upload lay inside its texture and carried its rectangle's bytes.
    if (device->faults != 0)
        std::abort();

    DestroySingleObject(font);
    DestroySingleObject(texture);
    caps = saved;
    SetGfxDevice(previous);
    device->DeleteDevice();
}

void LayOutRichText(uint8_t selector, const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    CacheInDynamicFont(selector, text.substr(0, kMaxCachedCharacters));
    FormatChanges changes;
    TextMeshGenerator::ParseRichText(text.data(), int(text.size()), changes);
    TextMeshGenerator::ValidateFormatChanges(changes);

    TextMeshGenerator::Settings settings;
    settings.text = text.data();
    settings.length = int(text.size());
    Font* font = MakeLayoutFont();
    settings.font = font;
    settings.richText = true;
    settings.widthLimit = (selector & 2) != 0 ? 55.0f : 0.0f;
    {
        TextMeshGenerator generator(settings);
        generator.Prepare();
        generator.Generate();
        generator.GetBounds();
    }

    // The same bytes as UTF-8 through the interface generator.
    {
        TextGenerator ui(kMemFont);
        TextGenerator::Settings uiSettings;
        uiSettings.extents = Vector2f(55.0f, 40.0f);
        uiSettings.bestFit = (selector & 4) != 0;
        uiSettings.horizontalOverflow = (selector >> 3) & 1;
        uiSettings.anchor = (selector >> 4) % 10;
        ui.Populate(reinterpret_cast<const char*>(data), size, font, uiSettings);
    }

    // The text through the text-mesh cache and its cursor queries.
    TextMeshCacheEntry* entry =
        GetCachedTextMesh(text.data(), int(text.size()), font, (selector >> 4) % 10, 3, true, (selector & 8) != 0,
                          ColorRGBA32(255, 255, 255, 255), 0, settings.widthLimit, 4.0f, 1.0f, 0);
    TextRenderingModule module;
    const Rectf rect(0.0f, 0.0f, 100.0f, 100.0f);
    const float x = size > 1 ? float(data[1]) - 20.0f : 0.0f;
    const float y = size > 2 ? float(data[2]) - 20.0f : 0.0f;
    module.GetCursorIndexAtPosition(*entry, rect, Vector2f(x, y));
    module.GetCursorPosition(*entry, rect, int(size) / 2 - 2, nullptr);
    FlushTextMeshCache();
    DestroySingleObject(font);
}
} // namespace

void TextFuzzInitialize()
{
    InitializeFuzzSceneProcess();
}

int TextFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
        LoadFont(data[0], data + 1, size - 1);
    else
        LayOutRichText(data[0], data + 1, size - 1);
    return 0;
}
