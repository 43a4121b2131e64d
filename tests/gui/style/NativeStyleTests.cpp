// Native style operations: state choice, content layout and measuring, the
// font fallbacks and the default skin.
#include "StyleTestSupport.h"
#include "files/BuiltinResources.h"
#include "gui/GUIState.h"
#include "render/camera/RenderTexture.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scripting/MonoBehaviour.h"
#include "text/Font.h"
#include "text/TextRenderingModule.h"

using styletest::MakeContent;

namespace
{
class NativeStyleTest : public styletest::StyleTest
{
};

enum
{
    kNormal, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused
};

struct ChoiceCase
{
    const char* what;
    uint32_t backgrounds; // bit i: state i has a background
    bool enabled, hover, active, on, focus;
    int expected;
};

TEST_F(NativeStyleTest, StateChoiceTable)
{
    const uint32_t all = 0xFF;
    const uint32_t normalAndHover = (1u << kNormal) | (1u << kHover);
    const ChoiceCase cases[] = {
        {"plain", all, true, false, false, false, false, kNormal},
        {"hover", all, true, true, false, false, false, kHover},
        {"active needs hover", all, true, false, true, false, false, kNormal},
        {"hover and active", all, true, true, true, false, false, kActive},
        {"focus", all, true, false, false, false, true, kFocused},
        {"active wins over focus", all, true, true, true, false, true, kActive},
        {"on", all, true, false, false, true, false, kOnNormal},
        {"on hover", all, true, true, false, true, false, kOnHover},
        {"on hover active", all, true, true, true, true, false, kOnActive},
        {"on focus", all, true, false, false, true, true, kOnFocused},
        {"disabled shows normal", all, false, true, true, false, true, kNormal},
        {"disabled on shows on-normal", all, false, true, true, true, true, kOnNormal},
        {"focus without focused background shows hover", normalAndHover, true, false, false, false, true, kHover},
        {"state without background is skipped", 1u << kNormal, true, true, true, false, true, kNormal},
        {"on without on-normal background shows normal", 0, true, true, true, true, true, kNormal},
        {"disabled on without on-normal background", normalAndHover, false, false, false, true, false, kNormal},
    };
    Texture2D* background = MakeBackground();
    for (const ChoiceCase& c : cases)
    {
        ::GUIStyle style;
        for (int i = 0; i < ::GUIStyle::kStateCount; ++i)
            if ((c.backgrounds & (1u << i)) != 0)
                style.GetState(i).m_Background = PPtr<Texture2D>(background);
        const GUIStyleState& chosen = style.ChooseState(c.enabled, c.hover, c.active, c.on, c.focus);
        EXPECT_EQ(&chosen, &style.GetState(c.expected)) << c.what;
    }

    // A background whose texture is gone counts as absent.
    ::GUIStyle style;
    Texture2D* gone = MakeBackground();
    style.m_Hover.m_Background = PPtr<Texture2D>(gone);
    EXPECT_TRUE(style.m_Hover.HasBackground());
    Destroy(gone);
    EXPECT_FALSE(style.m_Hover.HasBackground());
    EXPECT_EQ(&style.ChooseState(true, true, false, false, false), &style.m_Normal);
}

TEST_F(NativeStyleTest, ContentLayoutPlacesImageAndText)
{
    Rectf image, text;
    // Image left: the text starts one pixel right of the image, both
    // centred vertically in the total height.
    Vector2f total = ::GUIStyle::LayoutContent(Rectf(10, 20, 100, 40), Vector2f{10, 10}, Vector2f{20, 8}, 0, 0,
                                               Vector2f{0, 0}, &image, &text);
    EXPECT_EQ(total.x, 30.0f);
    EXPECT_EQ(total.y, 10.0f);
    EXPECT_EQ(image.x, 10.0f);
    EXPECT_EQ(image.y, 20.0f);
    EXPECT_EQ(text.x, 21.0f);
    EXPECT_EQ(text.y, 21.0f);
    EXPECT_EQ(text.width, 20.0f);

    // Image above, middle centre: centred columns, text under the image.
    total = ::GUIStyle::LayoutContent(Rectf(0, 0, 100, 100), Vector2f{20, 10}, Vector2f{40, 8}, 1, 4, Vector2f{0, 0},
                                      &image, &text);
    EXPECT_EQ(total.x, 40.0f);
    EXPECT_EQ(total.y, 18.0f);
    EXPECT_EQ(image.x, 40.0f);
    EXPECT_EQ(image.y, 41.0f);
    EXPECT_EQ(text.x, 30.0f);
    EXPECT_EQ(text.y, 51.0f);

    // Image only: scaled down to fit, never up; the content offset moves it.
    total = ::GUIStyle::LayoutContent(Rectf(0, 0, 50, 100), Vector2f{100, 100}, Vector2f{0, 0}, 2, 0,
                                      Vector2f{3, 4}, &image, &text);
    EXPECT_EQ(image.width, 50.0f);
    EXPECT_EQ(image.height, 50.0f);
    EXPECT_EQ(image.x, 3.0f);
    EXPECT_EQ(image.y, 4.0f);
    EXPECT_EQ(text.width, 0.0f);
    ::GUIStyle::LayoutContent(Rectf(0, 0, 500, 500), Vector2f{100, 60}, Vector2f{0, 0}, 2, 8, Vector2f{0, 0},
                              &image, &text);
    EXPECT_EQ(image.width, 100.0f);
    EXPECT_EQ(image.x, 400.0f);
    EXPECT_EQ(image.y, 440.0f);

    // An unknown image position places nothing.
    total = ::GUIStyle::LayoutContent(Rectf(0, 0, 50, 50), Vector2f{10, 10}, Vector2f{10, 10}, 7, 0, Vector2f{0, 0},
                                      &image, &text);
    EXPECT_EQ(total.x, 0.0f);
    EXPECT_EQ(image.width, 0.0f);
    EXPECT_EQ(text.width, 0.0f);
}

TEST_F(NativeStyleTest, SizesOfImagesFixedSizesAndPadding)
{
    RenderTexture* image = MakeImage(); // 256 × 256
    const int imageID = image->GetInstanceID();
    ::GUIStyle style;
    style.m_Padding = ::RectOffset{2, 3, 4, 5};

    // Image only: the image size plus padding, for every measure.
    style.m_ImagePosition = 2;
    const GUIContent withImage = MakeContent("ignored", imageID);
    Vector2f size = style.CalcSize(withImage);
    EXPECT_EQ(size.x, 261.0f);
    EXPECT_EQ(size.y, 265.0f);
    EXPECT_EQ(style.CalcHeight(withImage, 10.0f), 265.0f);
    float minWidth = -1, maxWidth = -1;
    style.CalcMinMaxWidth(withImage, &minWidth, &maxWidth);
    EXPECT_EQ(minWidth, 261.0f);
    EXPECT_EQ(maxWidth, 261.0f);

    // Image left without text: the image width is added to both widths.
    style.m_ImagePosition = 0;
    const GUIContent imageOnly = MakeContent("", imageID);
    style.CalcMinMaxWidth(imageOnly, &minWidth, &maxWidth);
    EXPECT_EQ(minWidth, 261.0f);
    EXPECT_EQ(maxWidth, 261.0f);
    size = style.CalcSize(imageOnly);
    EXPECT_EQ(size.x, 261.0f);
    EXPECT_EQ(size.y, 265.0f);
    // Text only ignores the image, and no text measures 0 high.
    style.m_ImagePosition = 3;
    EXPECT_EQ(style.CalcHeight(imageOnly, 100.0f), 9.0f);

    // Both fixed sizes win without measuring; one fixed size replaces its
    // component after the padding.
    style.m_FixedWidth = 30.0f;
    style.m_FixedHeight = 40.0f;
    size = style.CalcSize(withImage);
    EXPECT_EQ(size.x, 30.0f);
    EXPECT_EQ(size.y, 40.0f);
    EXPECT_EQ(style.CalcHeight(withImage, 5.0f), 40.0f);
    style.CalcMinMaxWidth(withImage, &minWidth, &maxWidth);
    EXPECT_EQ(minWidth, 30.0f);
    EXPECT_EQ(maxWidth, 30.0f);
    style.m_FixedHeight = 0.0f;
    style.m_ImagePosition = 2;
    size = style.CalcSize(withImage);
    EXPECT_EQ(size.x, 30.0f);
    EXPECT_EQ(size.y, 265.0f);

    // A texture that is gone counts as no image.
    style.m_FixedWidth = 0.0f;
    Destroy(image);
    size = style.CalcSize(withImage);
    EXPECT_EQ(size.x, 5.0f);
    EXPECT_EQ(size.y, 9.0f);
}

TEST_F(NativeStyleTest, MissingFontsFallBackAndReportEachTime)
{
    ::GUIStyle style;
    style.m_Padding = ::RectOffset{1, 1, 2, 2};
    // No style font, no default font, no built-in font: the empty content
    // is the padding tall, and the missing font is reported per lookup.
    const Vector2f size = style.CalcSize(GUIContent());
    EXPECT_EQ(size.x, 2.0f);
    EXPECT_EQ(size.y, 4.0f);
    EXPECT_EQ(style.GetLineHeight(), 0.0f);
    EXPECT_EQ(style.GetCurrentFont(), nullptr);
    EXPECT_EQ(scenetest::CountLog("Couldn't load default font or font material!"), 3);

    // The built-in "Arial.ttf" once the resource table knows it.
    Font* builtin = Produce<Font>();
    builtin->m_LineSpacing = 11.0f;
    static int s_BuiltinFontID;
    s_BuiltinFontID = builtin->GetInstanceID();
    GetBuiltinResourceTable().RegisterBuiltinResources(
        [](const std::string&, int64_t localID) { return localID == 10102 ? s_BuiltinFontID : 0; });
    if (GetBuiltinResourceTable().FindInstanceID(ClassID::Font, "Arial.ttf") == s_BuiltinFontID)
    {
        EXPECT_EQ(style.GetCurrentFont(), builtin);
        EXPECT_EQ(style.CalcSize(GUIContent()).y, 15.0f);
    }
    else
    {
        ADD_FAILURE() << "the built-in font entry has another local ID";
    }

    // The default font wins over the built-in one, the style's own over both.
    Font* defaultFont = Produce<Font>();
    defaultFont->m_LineSpacing = 20.0f;
    defaultFont->m_FontSize = 10;
    ::GUIStyle::SetDefaultFont(defaultFont);
    EXPECT_EQ(style.GetCurrentFont(), defaultFont);
    style.m_FontSize = 15;
    EXPECT_EQ(style.GetLineHeight(), 30.0f);
    Font* own = Produce<Font>();
    own->m_LineSpacing = 7.0f;
    style.m_Font = PPtr<Font>(own);
    EXPECT_EQ(style.GetCurrentFont(), own);
    EXPECT_EQ(style.GetLineHeight(), 7.0f); // the font's own size 0: unscaled
    ::GUIStyle::SetDefaultFont(nullptr);
    style.m_Font = PPtr<Font>();
    EXPECT_EQ(style.GetCurrentFont(), builtin);
    GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
}

TEST_F(NativeStyleTest, DefaultSkinComesFromTheBuiltInResources)
{
    EXPECT_EQ(GetDefaultGUISkin(0), nullptr);
    MonoBehaviour* skin = Produce<MonoBehaviour>();
    static int s_SkinID;
    s_SkinID = skin->GetInstanceID();
    GetBuiltinResourceTable().RegisterBuiltinResources(
        [](const std::string&, int64_t localID) { return localID == 11000 ? s_SkinID : 0; });
    EXPECT_EQ(GetDefaultGUISkin(0), skin);
    // Only the first skin mode is ever loaded.
    EXPECT_EQ(GetDefaultGUISkin(1), nullptr);
    EXPECT_EQ(GetDefaultGUISkin(7), nullptr);
    GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
}

TEST_F(NativeStyleTest, TextIsMeasuredWithTheTextGenerator)
{
    Font* font = MakeSystemFont(16);
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu Sans font installed";
    ::GUIStyle::SetDefaultFont(font);
    ::GUIStyle style;
    const float line = style.GetLineHeight();
    EXPECT_EQ(line, font->m_LineSpacing);
    EXPECT_GT(line, 16.0f);

    const GUIContent hello = MakeContent("Hello");
    const Vector2f plain = style.CalcSize(hello);
    EXPECT_GT(plain.x, 20.0f);
    EXPECT_LT(plain.x, 80.0f);
    EXPECT_NEAR(plain.y, line, 1.0f);
    float minWidth = 0, maxWidth = 0;
    style.CalcMinMaxWidth(hello, &minWidth, &maxWidth);
    EXPECT_EQ(maxWidth, plain.x);
    EXPECT_EQ(minWidth, plain.x);

    // Padding adds to every measure.
    style.m_Padding = ::RectOffset{3, 4, 5, 6};
    const Vector2f padded = style.CalcSize(hello);
    EXPECT_EQ(padded.x, plain.x + 7.0f);
    EXPECT_EQ(padded.y, plain.y + 11.0f);

    // Word wrap: a long text wraps at the width (taller when narrower) and
    // its minimum width is 32 plus padding.
    style.m_WordWrap = 1;
    const GUIContent sentence = MakeContent("the quick brown fox jumps over the lazy dog again and again");
    style.CalcMinMaxWidth(sentence, &minWidth, &maxWidth);
    EXPECT_EQ(minWidth, 32.0f + 7.0f);
    EXPECT_GT(maxWidth, 200.0f);
    const float wide = style.CalcHeight(sentence, 2000.0f);
    const float narrow = style.CalcHeight(sentence, 120.0f);
    EXPECT_NEAR(wide, line + 11.0f, 1.0f);
    EXPECT_GT(narrow, wide + line);

    // A larger font size scales the line height.
    style.m_FontSize = 32;
    EXPECT_NEAR(style.GetLineHeight(), 2.0f * line, 0.01f);

    // The cursor after the last character sits right of the cursor at 0.
    style.m_FontSize = 0;
    style.m_WordWrap = 0;
    const Vector2f start = style.GetCursorPixelPosition(Rectf(10, 10, 300, 40), hello, 0);
    const Vector2f end = style.GetCursorPixelPosition(Rectf(10, 10, 300, 40), hello, 5);
    EXPECT_EQ(start.x, 13.0f);
    EXPECT_NEAR(end.x - start.x, plain.x, 1.0f);
    EXPECT_EQ(style.GetCursorPixelPosition(Rectf(10, 10, 300, 40), hello, 99).x, end.x);
    EXPECT_EQ(style.GetCursorPixelPosition(Rectf(10, 10, 300, 40), GUIContent(), 0).x, 0.0f);
}

// Without the text rendering module text measures nothing: sizes are the
// padding alone and the min-max widths are left as they were.
TEST_F(NativeStyleTest, WithoutTheTextModuleTextMeasuresNothing)
{
    Font* font = MakeSystemFont(16);
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu Sans font installed";
    ::GUIStyle::SetDefaultFont(font);
    ::GUIStyle style;
    style.m_Padding = ::RectOffset{3, 4, 5, 6};
    const GUIContent hello = MakeContent("Hello");
    ASSERT_GT(style.CalcSize(hello).x, 7.0f);

    TextRenderingModuleCallbacks::Shutdown();
    const Vector2f size = style.CalcSize(hello);
    EXPECT_EQ(size.x, 7.0f);
    EXPECT_EQ(size.y, 11.0f);
    EXPECT_EQ(style.CalcHeight(hello, 200.0f), 11.0f);
    float minWidth = -1.0f, maxWidth = -2.0f;
    style.CalcMinMaxWidth(hello, &minWidth, &maxWidth);
    EXPECT_EQ(minWidth, -1.0f);
    EXPECT_EQ(maxWidth, -2.0f);
    EXPECT_EQ(style.GetCursorPixelPosition(Rectf(10, 10, 300, 40), hello, 3).x, 0.0f);
    TextRenderingModuleCallbacks::Startup();
}

TEST_F(NativeStyleTest, DrawForControlTakesHoverFromThePointer)
{
    GUIState& state = GetGUIState();
    GUIEventRecord& event = state.GetCurrentEvent();
    event.type = kGUIRepaint;
    event.mousePosition = Vector2f(5.0f, 5.0f);
    state.m_ClipState.BeginOnGUI(event);
    ASSERT_TRUE(state.m_ClipState.IsPointerInClip());
    ::GUIStyle style;
    state.mouseUsed = 0;
    style.DrawForControl(state, Rectf(0, 0, 10, 10), GUIContent(), 3, false);
    EXPECT_EQ(state.mouseUsed, 1);
    state.mouseUsed = 0;
    style.DrawForControl(state, Rectf(10, 0, 10, 10), GUIContent(), 3, false); // right edge is outside
    EXPECT_EQ(state.mouseUsed, 0);
}
} // namespace
