#include "TextureDrawTest.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "shell/player/RegisterAllClasses.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
// A dynamic font like the built-in one (DejaVu Sans at 16 pixels) with its
// glyph texture on the real device.
class FontOnGLESTest : public TextureDrawTest
{
protected:
    void SetUp() override
    {
        TextureDrawTest::SetUp();
        if (IsSkipped())
            return;
        SetMainThreadID(GetCurrentThreadID());
        ExecuteInitializeCallbacks();
        CleanupObjectRegistry();
        InitializeObjectRegistry();
        RegisterAllClasses();
        BuildClassRegistry();
        m_Registry = true;
    }
    void TearDown() override
    {
        if (m_Font != nullptr)
            DestroySingleObject(m_Font);
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        if (m_Registry)
        {
            RunClassCleanups();
            CleanupObjectRegistry();
        }
        TextureDrawTest::TearDown();
    }

    Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
    bool m_Registry = false;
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

    m_Texture = static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    m_Font = static_cast<Font*>(ProduceObject(ClassID::Font, 0, kMemBaseObject, kCreateObjectDefault));
    m_Font->m_ConvertCase = Font::kDynamicFont;
    m_Font->m_FontSize = 16;
    m_Font->m_FontNames = {"Arial"};
    m_Font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    m_Font->m_Texture = PPtr<Texture>(m_Texture->GetInstanceID());
    m_Font->AfterLoad(1);
    const std::u16string text = u"Hello";
    ASSERT_TRUE(m_Font->CacheCharacters(text.data(), int(text.size()), 0, 0, FormatChanges()));
    ASSERT_TRUE(m_Texture->IsUploaded());

    const int width = int(m_Font->GetTextureWidth());
    const int height = int(m_Font->GetTextureHeight());
    const std::vector<uint8_t> drawn = Sample(m_Texture->GetTextureID(), 2, "texelFetch(_MainTex, p, 0)", width, height);
    std::vector<bool> inGlyph(size_t(width) * size_t(height), false);
    for (char16_t c : u"Helo")
    {
        if (c == 0)
            continue;
        Rectf uv, vert;
        bool flipped = false;
        ASSERT_TRUE(m_Font->GetCharacterRenderInfo(c, 0, 0, uv, vert, flipped));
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
