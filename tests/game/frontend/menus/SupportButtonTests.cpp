// The support pair of the options screen: the support mail (the code made
// once, the body's limit, the escaping of subject and body) and the gift
// button (no code: no request; replies, retries, claims and their results).
#include "MenuTestSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/EaseFunctions.h"
#include "game/frontend/Tween.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/TweenProperty.h"
#include "game/frontend/menus/SupportButtons.h"
#include "game/services/AppManager.h"
#include "game/services/FileStore.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "platform/ios/Application.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/UserDefaults.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "tests/support/HandFedWWW.h"
#include "tests/support/TempFolder.h"
#include <cstring>

namespace menutest
{
namespace
{
namespace L = GameLiterals;

using GiftRequests = KeptHandFedRequests;

// Drives the mail button and the gift button by touches and frames, with web requests, the save
// folder and the saved data replaced by ones the test controls. Requests land in a shared list
// instead of going out; a test answers the newest one by hand and runs a few frames so that the
// button sees the reply. The stored support code links the two buttons: the mail makes it, and the
// gift button asks with it and clears it after a good claim. Escaping and cutting of the mail text
// are tested on their own, without the fixture.
class SupportButtonTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        AddController();
        GiftRequests::Made().clear();
        // The factory is process-wide, so the one replaced is kept here and put back in TearDown;
        // otherwise later tests would get hand-fed requests too.
        m_Previous = WWW::SetRequestFactory(&GiftRequests::Factory);
        // Preferences can outlive a test. A code left by an earlier one would make the gift button
        // ask where a test expects silence.
        QE::PlayerPrefs::DeleteKey(Str(L::kSupportCodeKey));
        AppManager::StaticConstructor();
        m_Store = SaveData::New(Str("device"));
        AppManager::set_MainStore(m_Store);
        // Main and merged store are one object, so coins set on m_Store and coins read through
        // AppManager agree whichever store is used.
        AppManager::Statics().MergedStore = m_Store;
        AppManager::Statics().LoadPending = false;
        auto* files = Script<LocalFileStore>(Track(NewGameObject("Files")));
        files->set_LocalPath(mrt::StringNew((m_Saves / "saves").c_str()));
    }
    void TearDown() override
    {
        WWW::SetRequestFactory(m_Previous);
        // Running the static constructor again drops the stores set above, which belong to this
        // test, before the base class tears down.
        AppManager::StaticConstructor();
        FileStore::Statics() = FileStoreStatics{};
        MenuTest::TearDown();
    }
    // A missing key and an empty text both read as "", so the tests cannot tell a deleted code
    // from an emptied one.
    static std::string Code() { return Text(QE::PlayerPrefs::GetString(Str(L::kSupportCodeKey), Str(""))); }
    static std::string LastUrl()
    {
        const auto& opened = ios::Application::Shared()->OpenedURLs();
        return opened.empty() ? std::string() : opened.back();
    }
    // A gift button with its rows, texts and idle object.
    GiftButton* Gift()
    {
        Quarn::GameObject& object = Track(NewGameObject("Gift"));
        // The object stays off while the fields are filled. The button sends its request as soon
        // as it is enabled, so a test can still prepare the code and the store before calling
        // Enable.
        object.Deactivate(Quarn::kNormalDeactivate);
        GiftButton* gift = Script<GiftButton>(object);
        gift->giftIcon = Wrap<QE::Transform>(Track(NewGameObject("Icon")).QueryComponent<Transform>());
        gift->punchObject = Wrap<QE::GameObject>(&Track(NewGameObject("Punch")));
        gift->pointsRow = Wrap<QE::GameObject>(&Track(NewGameObject("Points Row")));
        gift->goalsRow = Wrap<QE::GameObject>(&Track(NewGameObject("Goals Row")));
        gift->pointsText = NewLabel("Points");
        gift->goalsText = NewLabel("Goals");
        gift->messageText = NewLabel("Message");
        m_Idle = Wrap<QE::GameObject>(&Track(NewGameObject("Idle")));
        gift->idleObjects = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), 1);
        gift->idleObjects->Items()[0] = m_Idle;
        return gift;
    }
    static void Enable(GiftButton* gift) { gift->get_gameObject()->SetActive(true); }
    // A reward file of the game's save format for this device's store.
    static std::string RewardFile(int32_t coins)
    {
        SaveData* file = SaveData::New(Str("device"));
        file->Coins = coins;
        SaveWriter writer;
        file->WriteBody(writer);
        std::vector<uint8_t> bytes = writer.Bytes();
        // The key text has to be the one m_Store was made with, or the claim could not read the
        // file back.
        SaveData::Scramble(Str("device"), bytes.data(), bytes.size());
        return std::string(bytes.begin(), bytes.end());
    }
    static void Reply(const std::string& body, const std::string& status = "HTTP/1.1 200 OK\r\n")
    {
        // Answers the newest request only, and needs one to exist: back() on an empty list is
        // undefined.
        HandFedWWW* request = GiftRequests::Made().back();
        request->FeedResponse(body.size(), status.c_str());
        request->FeedWebStream(body.data(), body.size(), true);
    }
    void Run(double seconds)
    {
        // The small margin absorbs rounding: ten additions of 0.1 give 0.9999999999999999, which
        // is below 1.0, so without it Run(1.0) would run eleven frames and not ten.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1)
            RunFrame(0.1);
    }
    bool Shown(QE::Component* c) { return c->get_gameObject()->get_activeInHierarchy(); }

    WWW::RequestFactory* m_Previous = nullptr;
    SaveData* m_Store = nullptr;
    QE::GameObject* m_Idle = nullptr;
    TempFolder m_Saves;
};

TEST(SupportEscaping, SubjectAndBodyArePercentEncodedByTheirUtf8Bytes)
{
    // Letters, digits and the marks - . _ ~ pass unchanged; other bytes become % and two
    // upper-case hex digits. A character of several bytes gives several groups, as the two bytes
    // C3 A9 give %C3%A9.
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"two words", "two%20words"},
        {"a&b=c?d/e+f", "a%26b%3Dc%3Fd%2Fe%2Bf"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf%C3%A9%20%E2%82%AC"},
        {"line\nnext%", "line%0Anext%25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeUriData(c.text), c.escaped) << c.text;
}

TEST(SupportEscaping, ALongBodyIsCutToTheLimitInCharactersWithItsMarker)
{
    // Characters as the managed string counts them (UTF-16 units); the
    // marker is ASCII.
    const size_t limit = size_t(SupportMailButton::maxBodyLength);
    // The marker counts towards the limit, so a cut body keeps at most limit - marker units of its
    // own text.
    const size_t marker = std::strlen(L::kSupportTruncated);
    const struct
    {
        const char* name;
        std::string unit; // one character of the text
        size_t width;     // its UTF-16 units
        size_t count;     // characters before the cut
        size_t after;     // UTF-16 units after it
    } cases[] = {
        {"ASCII over the limit", "x", 1, 12000, limit},
        {"ASCII at the limit", "y", 1, limit, limit},
        {"two-byte characters at the limit", "\xc3\xa9", 1, limit, limit},
        {"two-byte characters over it", "\xc3\xa9", 1, 12000, limit},
        {"three-byte characters over it", "\xe2\x82\xac", 1, 12000, limit},
        // Two units each: a cut that would split one drops it whole.
        {"characters beyond the basic plane over it", "\xf0\x9f\x98\x80", 2, 6000,
         (limit - marker) % 2 == 0 ? limit : limit - 1},
    };
    for (const auto& c : cases)
    {
        std::string body;
        for (size_t i = 0; i < c.count; ++i)
            body += c.unit;
        // CutBody changes its argument in place, so the uncut text is kept for the comparisons
        // below.
        const std::string before = body;
        SupportMailButton::CutBody(body);
        if (c.count * c.width <= limit)
        {
            EXPECT_EQ(body, before) << c.name << ": within the limit the body stays whole";
            continue;
        }
        ASSERT_GE(body.size(), marker);
        EXPECT_EQ(body.substr(body.size() - marker), L::kSupportTruncated) << c.name;
        const std::string kept = body.substr(0, body.size() - marker);
        EXPECT_EQ(kept.size() % c.unit.size(), 0u) << c.name << ": never inside a character";
        // Converts bytes to UTF-16 units. With the four-byte character of two units, 400 kept
        // bytes are 100 characters and so 200 units, to which the marker is added.
        EXPECT_EQ(kept.size() / c.unit.size() * c.width + marker, c.after) << c.name;
        // What is kept has to be the beginning of the original text, not merely text of the right
        // length.
        EXPECT_EQ(before.compare(0, kept.size(), kept), 0) << c.name;
    }
}

TEST_F(SupportButtonTest, TheDiagnosticMailMakesTheCodeOnceAndTheOtherMailNone)
{
    Quarn::GameObject& object = Track(NewGameObject("Mail"));
    SupportMailButton* mail = Script<SupportMailButton>(object);
    EXPECT_EQ(mail->hitHalfWidth, 2.0f);
    EXPECT_EQ(mail->order, -1);

    // Without diagnostics: an empty body and no code.
    mail->includeDiagnostics = false;
    mail->OnTouchDown(QE::Vector3(0, 0, 0));
    EXPECT_EQ(Code(), "");
    const std::string prefix = L::kSupportMailPrefix;
    // rfind with position 0 matches at the start only, so this checks that the address begins with
    // the prefix.
    ASSERT_EQ(LastUrl().rfind(prefix, 0), 0u) << LastUrl();
    // The address ends with the separator, so nothing follows it: the body is empty.
    EXPECT_EQ(LastUrl().substr(LastUrl().size() - std::strlen(L::kSupportMailSeparator)), L::kSupportMailSeparator);

    // The button punches by a relative 1.25 over half a second.
    SingleTweenList* tweens = TweenManager::TweensWithTarget(mail->get_transform(), false);
    // An assertion and not an expectation, since the next lines read the first item of the list.
    ASSERT_TRUE(tweens != nullptr && tweens->size == 1);
    Tween* punch = tweens->items->Items()[0];
    EXPECT_EQ(punch->easeType, EaseType::Punch);
    ASSERT_EQ(punch->properties->size, 1);
    auto* scale = static_cast<Vector3TweenProperty*>(punch->properties->items->Items()[0]);
    EXPECT_EQ(scale->configuredEndValue.x, 1.25f);
    EXPECT_EQ(scale->configuredEndValue.z, 1.25f);

    mail->includeDiagnostics = true;
    mail->OnTouchDown(QE::Vector3(0, 0, 0));
    const std::string code = Code();
    ASSERT_EQ(code.size(), 8u);
    const std::string url = LastUrl();
    // Escaping works byte by byte, so the escaped label and code appear unchanged inside the
    // longer escaped body and can be searched for as one piece.
    EXPECT_NE(url.find(EscapeUriData(std::string(L::kSupportCodeLabel) + code)), std::string::npos) << url;
    EXPECT_NE(url.find(EscapeUriData(L::kSupportClosing)), std::string::npos);
    mail->OnTouchDown(QE::Vector3(0, 0, 0));
    EXPECT_EQ(Code(), code) << "the code is made once";
}

TEST_F(SupportButtonTest, WithoutACodeTheGiftStaysIdleAndAsksNothing)
{
    GiftButton* gift = Gift();
    Enable(gift);
    // Twelve seconds cover two of the 5 s waits after which an idle button with a code would ask
    // again.
    Run(12.0);
    EXPECT_EQ(gift->state, 0);
    EXPECT_TRUE(GiftRequests::Made().empty());
    EXPECT_TRUE(m_Idle->get_activeInHierarchy());
}

// The support code is the one the game made: 8 digits of base 16 in upper
// case. Another stored value is damage of the user defaults file, named
// once with the key and the value: the gift button then has no code and
// asks nothing.
TEST_F(SupportButtonTest, AStoredCodeTheGameDidNotMakeIsDamageAndTheGiftAsksNothing)
{
    struct Case
    {
        ios::Value stored;
        std::string shown;  // as the note shows it; empty: a code as made
    };
    // The refused texts are lower case, one digit too long, not hexadecimal, and empty. The last
    // value fails by its type: it is a number, so the note shows it without quotes and gives
    // another reason.
    const Case cases[] = {
        {ios::Value::String("00C0FFEE"), ""},
        {ios::Value::String("00c0ffee"), "'00c0ffee'"},
        {ios::Value::String("00C0FFEE0"), "'00C0FFEE0'"},
        {ios::Value::String("../C0FFE"), "'../C0FFE'"},
        {ios::Value::String(""), "''"},
        {ios::Value::Integer(12648430), "12648430"},
    };
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    ASSERT_NE(defaults, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        // Notes and requests add up over the process. Both are cleared for each case so that the
        // counts below belong to this case alone.
        ios::ResetDamagedHomeFiles();
        GiftRequests::Made().clear();
        defaults->SetObject(L::kSupportCodeKey, c.stored);
        GiftButton* gift = Gift();
        Enable(gift);
        // No frame runs in this loop: the request is made during Enable itself, and the buttons of
        // earlier cases get no chance to ask again.
        EXPECT_EQ(GiftRequests::Made().size(), c.shown.empty() ? 1u : 0u);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        ASSERT_EQ(noted.size(), c.shown.empty() ? 0u : 1u);
        if (!c.shown.empty())
        {
            const std::string why = c.stored.IsString() ? "is no code of 8 digits of base 16" : "is no text";
            EXPECT_EQ(noted[0].what, "holds the key '" + std::string(L::kSupportCodeKey) + "' as " + c.shown +
                                         ", which " + why + ": it reads as no text");
        }
    }
    // The last case leaves a note behind, which would otherwise still be there for later tests.
    ios::ResetDamagedHomeFiles();
}

TEST_F(SupportButtonTest, EmptyMarkedOrFailedRepliesLeaveTheButtonIdleAndItAsksAgainFiveSecondsLater)
{
    QE::PlayerPrefs::SetString(Str(L::kSupportCodeKey), Str("00C0FFEE"));
    GiftButton* gift = Gift();
    Enable(gift);
    ASSERT_EQ(GiftRequests::Made().size(), 1u);
    EXPECT_EQ(GiftRequests::Made()[0]->GetURL(), std::string(L::kGiftBaseUrl) + "00C0FFEE");
    EXPECT_EQ(gift->state, 1);
    Reply("");
    Run(0.2);
    EXPECT_EQ(gift->state, 0);
    Run(5.0);
    ASSERT_EQ(GiftRequests::Made().size(), 2u) << "the idle button asks again after 5 s";
    // The marker comes after other text here, so a reply means "no gift" wherever the marker
    // stands in it.
    Reply(std::string("none here: ") + L::kGiftNoneMarker);
    Run(0.2);
    EXPECT_EQ(gift->state, 0);
    EXPECT_FALSE(Shown(gift->giftIcon));

    // An address that is not https asks nothing.
    gift->baseUrl = Str("http://gifts.invalid/");
    // Six seconds are longer than the 5 s wait, so an attempt falls due in this time and the count
    // still stays at 2.
    Run(6.0);
    EXPECT_EQ(GiftRequests::Made().size(), 2u);
    EXPECT_EQ(gift->state, 0);
}

TEST_F(SupportButtonTest, AClaimImportsTheFileShowsTheGainAndForgetsTheCode)
{
    QE::PlayerPrefs::SetString(Str(L::kSupportCodeKey), Str("00C0FFEE"));
    m_Store->Coins = 100;
    GiftButton* gift = Gift();
    Enable(gift);
    Reply(RewardFile(25000));
    Run(0.2);
    ASSERT_TRUE(gift->get_HasGift());
    EXPECT_TRUE(Shown(gift->giftIcon));
    EXPECT_FALSE(m_Idle->get_activeInHierarchy());

    // The whole claim happens inside this touch: coins, code, texts and saving are checked below
    // without a frame in between.
    gift->OnTouchDown(QE::Vector3(0, 0, 0));
    EXPECT_EQ(AppManager::get_Coins(), 25100);
    EXPECT_EQ(Code(), "") << "the code is forgotten";
    EXPECT_EQ(gift->state, 3);
    EXPECT_TRUE(gift->pointsRow->get_activeInHierarchy());
    // The row shows the gain and not the new total: 25,000 was added to 100, while the store now
    // holds 25,100.
    EXPECT_EQ(Text(gift->pointsText->get_text()), "+25,000");
    // RewardFile sets coins only, so the goals row has nothing to show.
    EXPECT_FALSE(gift->goalsRow->get_activeInHierarchy()) << "no goal was gained";
    EXPECT_EQ(Text(gift->messageText->get_text()), L::kGiftSuccess);
    EXPECT_FALSE(Shown(gift->giftIcon));
    EXPECT_EQ(m_Store->Changes, 0) << "saved";

    // The result fades after 4 s; the button is idle 0.5 s later.
    Run(4.1);
    EXPECT_EQ(gift->state, 4);
    Run(0.6);
    EXPECT_EQ(gift->state, 0);
    EXPECT_TRUE(m_Idle->get_activeInHierarchy());
    Run(6.0);
    EXPECT_EQ(GiftRequests::Made().size(), 1u) << "without a code nothing is asked";
}

TEST_F(SupportButtonTest, AFailedImportShowsTheFailureAndKeepsTheCode)
{
    QE::PlayerPrefs::SetString(Str(L::kSupportCodeKey), Str("00C0FFEE"));
    GiftButton* gift = Gift();
    Enable(gift);
    // Any reply that is neither empty nor marked counts as a gift at first. Its content is judged
    // only at the tap, which is why HasGift is true here and the import then fails.
    Reply("not a save file at all");
    Run(0.2);
    ASSERT_TRUE(gift->get_HasGift());
    gift->OnTouchDown(QE::Vector3(0, 0, 0));
    EXPECT_EQ(Text(gift->messageText->get_text()), L::kGiftFailure);
    // The code survives a failed import, unlike after a good claim, so the button still has one to
    // ask with.
    EXPECT_EQ(Code(), "00C0FFEE");
    EXPECT_FALSE(gift->pointsRow->get_activeInHierarchy());
    EXPECT_EQ(gift->state, 3);
}
} // namespace
} // namespace menutest
