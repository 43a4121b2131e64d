#include "TextureDrawTest.h"
#include "render/textures/Texture2D.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
// A dynamic font like the built-in one (DejaVu Sans at 16 pixels) with its
// glyph texture on the real device.
class FontOnGLESTest : public EngineObjectsOnGLESTest
{
};
} // namespace

// The glyphs of "Hello" are uploaded by sub-image into the Alpha8 texture:
// drawn from the device texture, each glyph's rectangle has ink and every
// texel outside the glyphs is clear.
TEST_F(FontOnGLESTest, CachedGlyphsReadBackInsideTheirRectanglesAndClearInTheGaps)
{
    CreateDevice(kGfxLevelES3);
    GetGraphicsCaps().fontTexturesUseCPUImage = false;
    std::ifstream file(GetSystemFontPath("DejaVu Sans", false, false), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        GTEST_SKIP() << "no DejaVu Sans font installed";

    Texture2D* texture = Produce<Texture2D>();
    Font* font = Produce<Font>();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    font->m_FontNames = {"Arial"};
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    font->AfterLoad(1);
    const std::u16string text = u"Hello";
    ASSERT_TRUE(font->CacheCharacters(text.data(), int(text.size()), 0, 0, FormatChanges()));
    ASSERT_TRUE(texture->IsUploaded());

    const int width = int(font->GetTextureWidth());
    const int height = int(font->GetTextureHeight());
    const std::vector<uint8_t> drawn = Sample(texture->GetTextureID(), 2, "texelFetch(_MainTex, p, 0)", width, height);
    std::vector<bool> inGlyph(size_t(width) * size_t(height), false);
    for (char16_t c : u"Helo")
    {
        if (c == 0)
            continue;
        Rectf uv, vert;
        bool flipped = false;
        ASSERT_TRUE(font->GetCharacterRenderInfo(c, 0, 0, uv, vert, flipped));
        const long x0 = std::lround(uv.x * float(width));
        const long y0 = std::lround((uv.y + uv.height) * float(height));
        const long w = std::lround(uv.width * float(width));
        const long h = std::lround(-uv.height * float(height));
        int ink = 0;
        for (long y = y0; y < y0 + h; ++y)
            for (long x = x0; x < x0 + w; ++x)
            {
                inGlyph[size_t(y) * size_t(width) + size_t(x)] = true;
                ink += drawn[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] != 0;
            }
        EXPECT_GT(ink, 4) << char(c);
    }
    int strays = 0;
    for (size_t i = 0; i < inGlyph.size(); ++i)
        strays += !inGlyph[i] && drawn[i * 4 + 3] != 0;
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

namespace
{
// A texture filled from code on the real device.
class TextureFromCodeGLESTest : public EngineObjectsOnGLESTest
{
};
} // namespace

// Pixels set on a readable texture reach the device with the scripts' apply,
// level 0 and the rebuilt mip levels alike; an apply without mip rebuilds
// keeps the uploaded levels.
TEST_F(TextureFromCodeGLESTest, SetPixelThenApplyChangesTheUploadedImageAndItsMipLevels)
{
    CreateDevice(kGfxLevelES3);
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask));
    texture->SetFilterMode(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(1, 0, 0, 1));
    texture->UpdateImageDataAndUpload(true, false);
    auto level = [&](int mip, int size) {
        return Sample(texture->GetTextureID(), 2, "texelFetch(_MainTex, p, " + std::to_string(mip) + ")", size, size);
    };
    const std::vector<uint8_t> red = level(0, 4);
    EXPECT_EQ(std::vector<uint8_t>(red.begin(), red.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    const std::vector<uint8_t> redTop = level(2, 1);
    EXPECT_EQ(std::vector<uint8_t>(redTop.begin(), redTop.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    // All blue, applied with mip rebuilds: every level turns blue.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(0, 0, 1, 1));
    texture->UpdateImageDataAndUpload(true, false);
    const std::vector<uint8_t> blue = level(0, 4), blueTop = level(2, 1), blueMid = level(1, 2);
    EXPECT_EQ(std::vector<uint8_t>(blue.end() - 4, blue.end()), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(blueMid.begin(), blueMid.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(blueTop.begin(), blueTop.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));

    // Green without rebuilds: level 0 changes, the smallest level stays blue.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(0, 1, 0, 1));
    texture->UpdateImageDataAndUpload(false, false);
    const std::vector<uint8_t> green = level(0, 4), keptTop = level(2, 1);
    EXPECT_EQ(std::vector<uint8_t>(green.begin(), green.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(keptTop.begin(), keptTop.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(m_Log->reports.size(), 0u);
}
