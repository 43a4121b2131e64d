// The name entry on the HUD harness, typed through the device host's
// keyboard: the edit button opens the on-screen keyboard (by itself for an
// entry without a name), keeps only what the font has, cuts to the longest
// name and passes the name to the table's entry; the panel blinks its
// cursor while there is room; the save button saves and closes. Also the
// version label, which shows nothing without a known version.
#include "HudTestSupport.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/VersionLabel.h"
#include "game/services/AppVersion.h"
#include "platform/ios/SoftKeyboard.h"
#include "platform/ios/UserDefaults.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/gui/TouchScreenKeyboard.h"
#include "input/Keyboard.h"
#include "input/ScreenKeyboard.h"
#include "tests/text/StaticTestFont.h"
#include "text/Font.h"
#include <vector>
#include <cmath>
#include <algorithm>

namespace menutest
{
namespace
{
class NameEntryTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        ios::SoftKeyboard::Shared().Reset();
        KeyboardResetInputHiddenRequest();
        KeyboardDelegate::Initialize();
        m_Font = Produce<::Font>();
        FillStaticTestFont(*m_Font);
    }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        KeyboardResetInputHiddenRequest();
        AppVersion::Statics().Cached = nullptr;
        HudTest::TearDown();
    }

    // The panel over the entry, with its edit and save buttons (their start
    // runs with the first frame, and the keyboard comes up as the frame
    // ends).
    NameEntryPanel* Panel(HighScoreEntry* entry)
    {
        QE::GameObject* object = NewObject("Name Entry");
        NameEntryPanel* panel = object->AddComponent<NameEntryPanel>();
        panel->nameText = NewLabel("Name");
        panel->placeholder = NewObject("Placeholder");
        panel->scoreLabel = NewShadowText("Score");
        panel->panel = NewPanel("Entry Panel");
        panel->SetEntry(entry);
        m_Edit = NewObject("Edit")->AddComponent<EditNameButton>();
        m_Edit->entryPanel = panel;
        m_Edit->font = Wrap<QE::Font>(m_Font);
        m_Save = NewObject("Save")->AddComponent<SaveNameButton>();
        m_Save->entryPanel = panel;
        Frame();
        return panel;
    }
    // A frame, then the host's run loop as the app controller runs it.
    void Frame(double seconds = 0.125)
    {
        RunFrame(seconds);
        ApplyPendingKeyboardShow();
        ios::Host::Current()->MainRunLoop().RunUntilIdle();
    }
    static bool KeyboardUp() { return ios::SoftKeyboard::Shared().FirstResponder() != nullptr; }
    std::string KeyboardText() { return Text(m_Edit->keyboard->get_text()); }
    static std::string Shown(NameEntryPanel* panel) { return Text(panel->nameText->get_text()); }

    ::Font* m_Font = nullptr;
    EditNameButton* m_Edit = nullptr;
    SaveNameButton* m_Save = nullptr;
};

TEST_F(NameEntryTest, TypedTextKeepsOnlyTheFontsCharactersUpToTheLongestName)
{
    HighScoreEntry* entry = HighScoreEntry::New(Str(""), 1234.9f, 1);
    NameEntryPanel* panel = Panel(entry);
    ASSERT_NE(m_Edit->keyboard, nullptr) << "an entry without a name opens the keyboard by itself";
    EXPECT_TRUE(KeyboardUp());
    EXPECT_EQ(Text(panel->scoreLabel->get_Text()), "1234");

    ASSERT_TRUE(ios::Inject::KeyboardTypeText("Ab\xC3\xA9" "c"));
    Frame();
    EXPECT_EQ(KeyboardText(), "Abc") << "the letter the font lacks is removed from the keyboard at once";
    EXPECT_EQ(Text(entry->Name), "Abc") << "the table's entry has the name";
    EXPECT_FALSE(SelfActive(panel->placeholder));

    ASSERT_TRUE(ios::Inject::KeyboardTypeText("DEFGHIJKLMN")); // 14 characters in all
    Frame();
    EXPECT_EQ(KeyboardText(), "AbcDEFGHIJ");
    EXPECT_EQ(Text(entry->Name), "AbcDEFGHIJ");

    m_Save->OnTouchDown(V(0, 0, 0));
    EXPECT_EQ(Text(QE::PlayerPrefs::GetString(Str(GameLiterals::kLastPlayerNameKey))), "AbcDEFGHIJ");
    EXPECT_FALSE(panel->panel->get_IsShown());
}

// The keyboard's own line is hidden, so what it does not take is shown on
// the name: a key the font lacks, or one past the longest name, shakes the
// name from side to side for a moment, and it comes back to its place; keys
// that are taken shake nothing.
TEST_F(NameEntryTest, AKeyThatIsNotTakenShakesTheName)
{
    const struct
    {
        const char* typed;
        const char* name;
        bool refused;
    } cases[] = {
        {"Abc", "Abc", false},
        {"\xC3\xA9", "Abc", true},          // a letter the font lacks
        {"DEFGHIJ", "AbcDEFGHIJ", false},  // up to the longest name
        {"K", "AbcDEFGHIJ", true},         // one past it
        {"LMN", "AbcDEFGHIJ", true},
    };
    HighScoreEntry* entry = HighScoreEntry::New(Str(""), 100.0f, 1);
    NameEntryPanel* panel = Panel(entry);
    ASSERT_NE(m_Edit->keyboard, nullptr);
    QE::Transform* name = panel->nameText->get_transform();
    const QE::Vector3 rest = name->get_localPosition();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(ios::Inject::KeyboardTypeText(c.typed));
        std::vector<float> offsets;
        for (int i = 0; i < 4; ++i)
        {
            Frame(1.0 / 30.0);
            offsets.push_back(name->get_localPosition().x - rest.x);
            EXPECT_EQ(name->get_localPosition().y, rest.y);
        }
        EXPECT_EQ(Text(entry->Name), c.name);
        const bool moved = std::any_of(offsets.begin(), offsets.end(), [](float dx) { return std::fabs(dx) > 0.01f; });
        EXPECT_EQ(moved, c.refused);
        Frame(0.25);
        Frame(0.25);
        EXPECT_EQ(name->get_localPosition().x, rest.x) << "back in its place";
    }
}

// A name of blanks alone is no name: the entry opens the keyboard for it as
// for an empty one, shows the placeholder, and saves it as the empty name
// (which the high-score table shows as the default name), in the table's
// entry and as the last-used name. A name with blanks around a letter is
// kept as typed.
TEST_F(NameEntryTest, ANameOfBlanksAloneIsSavedAsNoName)
{
    const struct
    {
        const char16_t* name;
        const char* saved;
    } cases[] = {
        {u"     ", ""}, {u" \t ", ""}, {u"\u00A0\u3000", ""}, {u"", ""}, {u" A ", " A "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.saved);
        mrt::String* name = mrt::StringNewUtf16(c.name, int32_t(std::char_traits<char16_t>::length(c.name)));
        HighScoreEntry* entry = HighScoreEntry::New(name, 890.0f, 1);
        NameEntryPanel* panel = Panel(entry);
        const bool blank = std::string(c.saved).empty();
        EXPECT_EQ(m_Edit->keyboard != nullptr, blank) << "the keyboard opens by itself for no name";
        EXPECT_EQ(SelfActive(panel->placeholder), blank);
        m_Save->OnTouchDown(V(0, 0, 0));
        EXPECT_EQ(Text(entry->Name), c.saved);
        EXPECT_EQ(Text(QE::PlayerPrefs::GetString(Str(GameLiterals::kLastPlayerNameKey))), c.saved);
        m_Edit->CloseKeyboard();
        Frame();
    }
}

TEST_F(NameEntryTest, TheCursorBlinksOnlyWhileThereIsRoom)
{
    NameEntryPanel* panel = Panel(HighScoreEntry::New(Str("Ann"), 10.0f, 1));
    EXPECT_EQ(m_Edit->keyboard, nullptr) << "a named entry does not open the keyboard";
    EXPECT_FALSE(KeyboardUp());
    std::vector<std::string> shown;
    for (int i = 0; i < 12; ++i) // 1.5 s in frames of 1/8 s
    {
        Frame();
        shown.push_back(Shown(panel));
    }
    const std::string on = std::string("Ann") + GameLiterals::kNameCursor;
    // The cursor came on in the panel's first frame (the timer starts at 0);
    // it flips every 0.75 s, six frames.
    EXPECT_EQ(shown[0], on);
    EXPECT_EQ(shown[4], on);
    EXPECT_EQ(shown[5], "Ann");
    EXPECT_EQ(shown[10], "Ann");
    EXPECT_EQ(shown[11], on);

    panel->set_Name(Str("ABCDEFGHIJ"));
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        EXPECT_EQ(Shown(panel), "ABCDEFGHIJ") << "no cursor at the longest name";
    }
}

TEST_F(NameEntryTest, TheKeyboardGoesDownWithTheEditButton)
{
    Panel(HighScoreEntry::New(nullptr, 5.0f, 1));
    ASSERT_TRUE(KeyboardUp());
    DestroyNow(*static_cast<Quarn::GameObject*>(m_Edit->get_gameObject()->m_CachedPtr));
    ios::Host::Current()->MainRunLoop().RunUntilIdle();
    EXPECT_FALSE(KeyboardUp());
}

TEST_F(NameEntryTest, TheVersionLabelIsBlankWithoutAVersion)
{
    auto label = [&] {
        VersionLabel* version = NewObject("Version", false)->AddComponent<VersionLabel>();
        version->Label = NewShadowText("Version Text");
        version->Start();
        return Text(version->Label->get_Text());
    };
    AppVersion::Statics().Cached = nullptr;
    EXPECT_EQ(label(), std::string(GameLiterals::kVersionLabelPrefix) + "1") << "the bundle's build version";

    // A bundle without a build version.
    const double now = ios::Host::Current()->GetClock().Now();
    ios::Host::Shutdown();
    std::string error;
    ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder, "info.CFBundleVersion = string"), &error), nullptr)
        << error;
    ios::Host::Current()->GetClock().AdvanceTo(now);
    AppVersion::Statics().Cached = nullptr;
    EXPECT_EQ(label(), "") << "no prefix alone";
}
} // namespace
} // namespace menutest
