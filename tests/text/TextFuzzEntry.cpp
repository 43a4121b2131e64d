#include "TextFuzzEntry.h"
#include "scene/ClassIDs.h"
#include "scene/ObjectRegistry.h"
#include "tests/support/FuzzProcess.h"
#include "text/Font.h"
#include "text/TextMeshGenerator.h"
#include <string>

namespace
{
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

void LayOutRichText(uint8_t selector, const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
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
