// The prompts that take over the title for a moment, on the HUD harness with
// the game controller at the title, its title object and a bare popup
// controller: the timed sequence (waits, the pulse, dismissal at any time,
// the title given back), the notice's close button, and the sign-in prompt's
// answers (the shake of a failed sign-in, the stored time to ask again in
// UTC and the ask count, one answer per awaited sign-in); the rate prompt's
// due check and answers, and the popup controller making it when it is due.
#include "HudTestSupport.h"
#include "game/ManagedText.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/OfferPanels.h"
#include "game/frontend/menus/ProgressPrompt.h"
#include "game/frontend/menus/RecordList.h"
#include "game/gameplay/rewards/RunStatsListener.h"
#include "game/frontend/menus/SaveNoticeBanner.h"
#include "game/gameplay/player/ItemEffects.h"
#include "game/frontend/menus/PromoPopup.h"
#include "game/frontend/menus/RatePrompt.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/services/AppVersion.h"
#include "game/services/RankManager.h"
#include "game/services/SocialService.h"
#include "game/services/StorePageBinding.h"
#include "platform/ios/Application.h"
#include "platform/plugins/StoreProductPage.h"
#include "game/services/UtcTimeText.h"
#include "scriptapi/app/EngineClock.h"
#include <cmath>
#include <cstdint>

namespace menutest
{
namespace
{
// A tick is 100 ns, so a second has 10,000,000 of them and an hour 3600 times as many.
constexpr int64_t kTicksPerHour = int64_t(10000000) * 3600;
// 2026-12-19 10:00 UTC.
constexpr int64_t kMorning = 639332352000000000 + 10 * kTicksPerHour;
// The time the engine's UTC clock reports through PromptUtc. It stands still unless a test moves
// it, so stored times can be compared to the tick.
int64_t g_PromptUtcTicks = kMorning;
int64_t PromptUtc() { return g_PromptUtcTicks; }

std::string TimeText(int64_t ticks)
{
    // The kind sits in the bits above the ticks, so it is joined on with an or; the formatter is
    // given a time marked as UTC.
    return Text(UtcTimeText::Format(mrt::corlib::DateTime{QE::kDateTimeKindUtc | uint64_t(ticks)}));
}

class PromptTest : public HudTest
{
protected:
    // The offer's gift of a boost and a form on an inactive object (set in
    // *object): its panel shown at the start, its close button hidden.
    OfferPanelGift* NewOfferGift(QE::GameObject** object)
    {
        *object = NewObject("Gift", false);
        auto* gift = (*object)->AddComponent<OfferPanelGift>();
        gift->Panel = NewPanel("Gift Panel");
        gift->Panel->StartMode = MenuPanel::kStartShown;
        gift->CloseButton = Button("Gift Close");
        gift->CloseButton->get_gameObject()->SetActive(false);
        gift->ConsumableA = Inert<BoostItem>("Boost");
        gift->ConsumableB = Inert<FormItem>("Form");
        return gift;
    }

    void SetUp() override
    {
        HudTest::SetUp();
        // A test may have moved the clock, so each one starts again at 10:00.
        g_PromptUtcTicks = kMorning;
        // Hooked in before any prompt is made; TearDown puts null back so that later tests do not
        // read this clock.
        QE::SetEngineUtcClockSource(&PromptUtc);
        m_Controller->State = GameController::kStateTitle;
        m_Title = Inert<TitleObject>("Title");
        m_Title->panel = NewPanel("Title Panel");
        m_Controller->titleObject = m_Title;
        PopupManager::Statics().Instance = Inert<PopupManager>("Popups");
        // The statics are emptied and the static constructor is run by hand. That sets the keys
        // again and drops an ask time that an earlier test had loaded into memory.
        SignInPrompt::Statics() = SignInPromptStatics{};
        SignInPrompt::StaticConstructor();
        RatePrompt::Statics() = RatePromptStatics{};
        RatePrompt::StaticConstructor();
        // No service by default. A test that needs one adds it after this.
        SocialService::Statics().Instance = nullptr;
        m_Ranks = Inert<RankManager>("Ranks");
        RankManager::Statics().Instance = m_Ranks;
        // Rank 3 and three runs are the lowest values at which the rate prompt is due, so a test
        // makes it not due by lowering either to 2.
        m_Ranks->Rank = 3;
        m_Controller->runCount = 3;
        // A known version for the rate prompt to compare with the version it was last answered
        // for.
        AppVersion::Statics().Cached = Str("1.0");
        plugins::StoreProductPage::Get().Reset();
    }
    void TearDown() override
    {
        StorePageBinding::SetVersionSource(nullptr);
        plugins::StoreProductPage::Get().Reset();
        AppVersion::Statics().Cached = nullptr;
        RankManager::Statics().Instance = nullptr;
        QE::SetEngineUtcClockSource(nullptr);
        SocialService::Statics().Instance = nullptr;
        PopupManager::Statics().Instance = nullptr;
        HudTest::TearDown();
    }
    MenuButton* Button(const char* name) { return NewObject(name)->AddComponent<MenuButton>(); }
    // A prompt of the class on an object switched on after the set-up.
    template<class P, class F>
    P* Prompt(F setUp)
    {
        QE::GameObject* object = NewObject("Prompt", false);
        // Added to an inactive object, so the prompt does not start before its panel and the
        // fields set by the caller are in place.
        P* prompt = object->AddComponent<P>();
        prompt->panel = NewPanel("Prompt Panel");
        setUp(prompt);
        object->SetActive(true);
        return prompt;
    }
    bool TitleShown() { return m_Title->panel->get_IsShown(); }

    RatePromptTexts* Texts(const char* url, const char* product, const char* title)
    {
        auto* texts = static_cast<RatePromptTexts*>(mrt::ObjectNew(mrt::GetClass<RatePromptTexts>()));
        texts->url = Str(url);
        texts->storeProductId = Str(product);
        texts->title = Str(title);
        // The body is derived from the title, "Phone" giving "Phone body", so a test sees from
        // both labels which record was used.
        texts->body = Str((std::string(title) + " body").c_str());
        return texts;
    }
    // A rate prompt with its buttons, labels and the two platforms' records.
    RatePrompt* Rate(bool active = true)
    {
        // With active false the object stays off and serves as a prefab: a test can ask it whether
        // a prompt is due, or let the popup controller copy it, while no wait runs.
        QE::GameObject* object = NewObject("Rate", false);
        RatePrompt* prompt = object->AddComponent<RatePrompt>();
        prompt->panel = NewPanel("Rate Panel");
        prompt->firstButton = Button("Rate Button");
        prompt->secondButton = Button("Never Button");
        prompt->thirdButton = Button("Later Button");
        prompt->titleText = NewLabel("Rate Title");
        prompt->bodyText = NewLabel("Rate Body");
        prompt->iPhoneTexts = Texts("https://phone.invalid/", "111", "Phone");
        prompt->androidTexts = Texts("https://android.invalid/", "222", "Android");
        // Differs from both records, so it is visible when neither of them was applied.
        prompt->url = Str("https://serialized.invalid/");
        object->SetActive(active);
        return prompt;
    }
    // A rate prompt shown and waiting for its answer.
    RatePrompt* ShownRate()
    {
        RatePrompt* prompt = Rate();
        // Past the 1 s wait at the title.
        RunFor(1.25);
        // An expectation and not an assertion, because an assertion would return without a value
        // from a function that must return the prompt.
        EXPECT_TRUE(prompt->panel->get_IsShown());
        return prompt;
    }
    void SetUtc(int64_t ticks) { g_PromptUtcTicks = ticks; }

    TitleObject* m_Title = nullptr;
    RankManager* m_Ranks = nullptr;
};

mrt::ArrayOf<int32_t>* g_RateOsVersion = nullptr;
mrt::ArrayOf<int32_t>* RateOsVersion() { return g_RateOsVersion; }

// A prompt records its hooks.
int g_PromptShown = 0;
int g_PromptDismissed = 0;
// The counters stand outside the class and live on between tests, so each test that reads them
// sets them to zero first.
struct HookedPrompt : TimedPrompt
{
    // The base constructor has to run, or the fields of TimedPrompt would be left without their
    // starting values.
    void Constructor() { TimedPrompt::Constructor(); }
    void OnShown() { ++g_PromptShown; }
    void OnDismissed() { ++g_PromptDismissed; }
};
} // namespace
} // namespace menutest

// Stands at global scope with full names, which is why the namespaces are closed above and opened
// again below. It gives the test's class a place in the runtime's type system with TimedPrompt as
// its parent.
MRT_CLASS(menutest::HookedPrompt, Game::TimedPrompt, "Game.dll", "", "HookedPrompt")
{
    // Virtual and without a new-slot mark: the methods take over the slots of the base's hooks of
    // the same name, so the base's sequence reaches the counters.
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&menutest::HookedPrompt::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&menutest::HookedPrompt::OnShown>("OnShown", kOverride);
    c.Method<&menutest::HookedPrompt::OnDismissed>("OnDismissed", kOverride);
}

namespace menutest
{
namespace
{
TEST_F(PromptTest, UtcTimeTextsReadBackExactlyAndMalformedTextsAreRefused)
{
    // The values cover a whole second, seven digits of a fraction (1234567 ticks), the first tick
    // there is, the last tick of the year 9999 and a leap day.
    for (int64_t ticks : {kMorning, kMorning + 1234567, int64_t(0), int64_t(3155378975999999999),
                          // 2024-02-29 23:59:59.
                          int64_t(638448479990000000)})
    {
        mrt::corlib::DateTime back{};
        ASSERT_TRUE(UtcTimeText::TryParse(Str(TimeText(ticks).c_str()), back)) << TimeText(ticks);
        EXPECT_EQ(QE::DateTimeTicks(back), ticks);
    }
    EXPECT_EQ(TimeText(kMorning), "2026-12-19T10:00:00.0000000Z");
    EXPECT_EQ(TimeText(638448479990000000), "2024-02-29T23:59:59.0000000Z");
    // In turn: empty, another layout, no closing Z, a 29 February in a year without one, month 13,
    // hour 24, and a letter among the digits of the fraction.
    for (const char* bad : {"", "12/19/2026 10:00:00", "2026-12-19T10:00:00.0000000", "2025-02-29T00:00:00.0000000Z",
                            "2026-13-01T00:00:00.0000000Z", "2026-12-19T24:00:00.0000000Z", "2026-12-19T10:00:00.000000xZ"})
    {
        // Set to 7 beforehand, so a refused text is seen to leave the result untouched.
        mrt::corlib::DateTime back{7};
        EXPECT_FALSE(UtcTimeText::TryParse(Str(bad), back)) << bad;
        EXPECT_EQ(back.ticks, 7u);
    }
    mrt::corlib::DateTime back{};
    EXPECT_FALSE(UtcTimeText::TryParse(nullptr, back));
}

TEST_F(PromptTest, TheTimedPromptWaitsShowsItsPanelAndPulsesBetweenTheBounds)
{
    g_PromptShown = g_PromptDismissed = 0;
    QE::Transform* target = NewObject("Target")->get_transform();
    auto* prompt = Prompt<HookedPrompt>([&](HookedPrompt* p) { p->pulseTarget = target; });
    // 0.875 s is short of the 1 s wait at the title, and the next 0.25 s go past it. The title's
    // panel is hidden at the same time.
    RunFor(0.875);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.25);
    EXPECT_TRUE(prompt->panel->get_IsShown());
    EXPECT_FALSE(TitleShown());
    // The panel's slide-in (0.25 s) and the extra wait (2 s) before the pulse.
    RunFor(1.75);
    // 2.875 s have run, and the hook is due after 1 + 0.25 + 2 = 3.25 s. The next 0.5 s reach
    // 3.375 s.
    EXPECT_EQ(g_PromptShown, 0);
    RunFor(0.5);
    EXPECT_EQ(g_PromptShown, 1);

    // The scale follows sin(3 t)·0.1 + 1 over frames of 1/8 s, from the phase
    // of the first frame sampled.
    std::vector<float> scales;
    for (int i = 0; i < 40; ++i)
    {
        RunFrame(0.125);
        const QE::Vector3 s = target->get_localScale();
        // The pulse must scale all three axes alike.
        EXPECT_FLOAT_EQ(s.x, s.y);
        EXPECT_FLOAT_EQ(s.x, s.z);
        scales.push_back(s.x);
    }
    // Works the phase back from the first sample. The arcsine gives only the rising half of the
    // wave, so when the second sample is lower than the first, the phase is mirrored to pi minus
    // it.
    float phase = std::asin((scales[0] - 1.0f) / 0.1f);
    if (scales[1] < scales[0])
        phase = float(M_PI) - phase;
    // The phase grows by 3 · 0.125 = 0.375 a frame, so one recovered phase predicts all 40
    // samples.
    for (size_t i = 0; i < scales.size(); ++i)
        EXPECT_NEAR(scales[i], std::sin(phase + 0.375f * float(i)) * 0.1f + 1.0f, 2e-4f) << i;
    const auto [low, high] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_GE(*low, 0.9f - 1e-5f);
    EXPECT_LE(*high, 1.1f + 1e-5f);
    // The samples span more than two turns, and one falls within 0.1875 of each extreme. The worst
    // case is 0.1 · cos(0.1875), about 0.0982, which is still beyond these limits.
    EXPECT_LT(*low, 0.902f);
    EXPECT_GT(*high, 1.098f);

    // The flag is only set here; the prompt's loop notices it in the next frame, calls the hook
    // once and hides the panel.
    prompt->set_Dismissed(true);
    RunFrame(0.125);
    EXPECT_EQ(g_PromptDismissed, 1);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    // The title waits until the panel has slid out. It is back 0.5 s after the dismissal.
    EXPECT_FALSE(TitleShown());
    RunFor(0.375);
    EXPECT_TRUE(TitleShown());
    EXPECT_EQ(g_PromptDismissed, 1);
}

TEST_F(PromptTest, ADismissalDuringTheFirstWaitStillShowsThePanelThenHidesItAtTheLoop)
{
    // While the game starts up the first wait is 3 s.
    m_Controller->State = GameController::kStateTitleIntro;
    g_PromptShown = g_PromptDismissed = 0;
    auto* prompt = Prompt<HookedPrompt>([](HookedPrompt*) {});
    RunFrame(0.125);
    // Set 0.125 s into the 3 s wait, long before the panel is shown.
    prompt->set_Dismissed(true);
    RunFor(2.75);
    // 2.875 s have run. The dismissal neither shortens the wait nor skips the show: the panel
    // appears once 3 s are over.
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.375);
    EXPECT_TRUE(prompt->panel->get_IsShown());
    // Reaches 5.625 s, past 3 + 0.25 + 2 = 5.25 s, where the shown hook runs. The loop then finds
    // the flag already set, so the dismissed hook follows without a pulse to wait for.
    RunFor(2.375);
    EXPECT_EQ(g_PromptShown, 1);
    EXPECT_EQ(g_PromptDismissed, 1);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.5);
    EXPECT_TRUE(TitleShown());
}

TEST_F(PromptTest, TheNoticeShowsItsCloseButtonLateAndItsTapGivesTheTitleBack)
{
    // Active when it is handed over, so finding it hidden after the first frame is the prompt's
    // doing.
    MenuButton* close = Button("Close");
    auto* notice = Prompt<NoticePrompt>([&](NoticePrompt* p) { p->closeButton = close; });
    RunFrame(0.125);
    EXPECT_FALSE(close->get_gameObject()->get_activeInHierarchy());
    RunFor(1.0);
    EXPECT_TRUE(notice->panel->get_IsShown());
    // 3.875 s after the start the panel has long been shown and the button is still hidden; by
    // 4.375 s it is there.
    RunFor(2.75);
    EXPECT_FALSE(close->get_gameObject()->get_activeInHierarchy());
    RunFor(0.5);
    ASSERT_TRUE(close->get_gameObject()->get_activeInHierarchy());
    RunFor(0.5);
    // After another half second the button's scale has left 1, which shows that the button is what
    // pulses here.
    EXPECT_NE(close->get_transform()->get_localScale().x, 1.0f);

    close->Click();
    RunFrame(0.125);
    EXPECT_TRUE(notice->get_Dismissed());
    EXPECT_FALSE(close->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(notice->panel->get_IsShown());
    // Half a second after the tap the title is still hidden. It returns within the next quarter of
    // a second.
    RunFor(0.375);
    EXPECT_FALSE(TitleShown());
    RunFor(0.25);
    EXPECT_TRUE(TitleShown());
}

TEST_F(PromptTest, AFailedSignInShakesTheButtonAboutZAndKeepsThePromptOpen)
{
    // A service whose sign-in fails. SetUp cleared the static instance, and adding the component
    // fills it again.
    NewObject("Social")->AddComponent<InertSocialService>();
    ASSERT_NE(SocialService::get_Instance(), nullptr);
    MenuButton* signIn = Button("Sign In");
    auto* prompt = Prompt<SignInPrompt>([&](SignInPrompt* p) {
        p->closeButton = Button("Close");
        p->signInButton = signIn;
    });
    // Past the opening waits of 1 + 0.25 + 2 = 3.25 s, so the prompt is in its loop when the
    // button is tapped.
    RunFor(5.0);
    signIn->Click();
    float largest = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        RunFrame(0.125);
        const QE::Vector3 e = signIn->get_transform()->get_localEulerAngles();
        EXPECT_NEAR(e.x, 0.0f, 1e-3f);
        EXPECT_NEAR(e.y, 0.0f, 1e-3f);
        // Angles are read as 0 to 360, so a small swing the other way looks like 359. The
        // remainder folds that to -1, and the absolute value then measures the swing.
        largest = std::max(largest, std::fabs(std::remainder(e.z, 360.0f)));
    }
    EXPECT_GT(largest, 0.5f);
    RunFor(0.5);
    EXPECT_NEAR(std::remainder(signIn->get_transform()->get_localEulerAngles().z, 360.0f), 0.0f, 1e-3f);
    EXPECT_FALSE(prompt->get_Dismissed());
    EXPECT_TRUE(prompt->panel->get_IsShown());
    // The prompt has taken its handler off the service again, so a further tap starts a fresh
    // sign-in.
    EXPECT_EQ(SocialService::get_Instance()->AuthenticationFinished, nullptr);
    // A failed sign-in is no answer, so it is not counted and the prompt may still be closed or
    // tapped again.
    EXPECT_EQ(SignInPrompt::GetAskCount(), 0);
}

TEST_F(PromptTest, LaterStoresTheNextAskTimeInUtcAndOneAnswerCountsOnce)
{
    auto* prompt = Prompt<SignInPrompt>([&](SignInPrompt* p) {
        p->closeButton = Button("Close");
        p->signInButton = Button("Sign In");
    });
    RunFor(5.0);
    prompt->closeButton->Click();
    EXPECT_TRUE(prompt->get_Dismissed());
    mrt::String* stored = AppManager::GetString(SignInPrompt::Statics().nextAskKey);
    // Seven days of 24 hours from the clock's 10:00, which the next line spells out as text.
    EXPECT_EQ(Text(stored), TimeText(kMorning + 7 * 24 * kTicksPerHour));
    EXPECT_EQ(Text(stored), "2026-12-26T10:00:00.0000000Z");
    EXPECT_EQ(SignInPrompt::GetAskCount(), 1);

    // A sign-in answered later: taps while it is on its way add no handler.
    auto* social = NewObject("Social")->AddComponent<SimulatedSocialService>();
    // One hour later, so the second answer's stored time, 11:00, cannot be mistaken for the first
    // one's 10:00.
    g_PromptUtcTicks += kTicksPerHour;
    auto* second = Prompt<SignInPrompt>([&](SignInPrompt* p) {
        p->closeButton = Button("Close 2");
        p->signInButton = Button("Sign In 2");
    });
    RunFor(5.0);
    // Three taps on one pending sign-in. If each added a handler, the answer would count three
    // times and the total would be 4 and not 2.
    for (int i = 0; i < 3; ++i)
        second->signInButton->Click();
    EXPECT_FALSE(second->get_Dismissed());
    // The simulated service answers within this time, and only the answer dismisses the prompt.
    RunFor(2.5);
    EXPECT_TRUE(second->get_Dismissed());
    EXPECT_EQ(SignInPrompt::GetAskCount(), 2);
    EXPECT_EQ(Text(AppManager::GetString(SignInPrompt::Statics().nextAskKey)), "2026-12-26T11:00:00.0000000Z");
    EXPECT_EQ(social->AuthenticationFinished, nullptr);
}

TEST_F(PromptTest, TheRatePromptIsDueOnlyWithEnoughRunsAndRankAndNoAnswerForThisVersion)
{
    // Inactive: it is asked directly whether it is due, so no wait has to run.
    RatePrompt* prefab = Rate(false);
    // Three runs and rank 3 are just enough, and one less of either is not. An answer for "1.0",
    // the current version, silences the prompt, while one for "0.9" does not.
    struct Case
    {
        int32_t runs, rank;
        const char* answered;
        bool due;
    } cases[] = {
        {3, 3, nullptr, true}, {2, 3, nullptr, false}, {3, 2, nullptr, false},
        {5, 9, "1.0", false},  {5, 9, "0.9", true},
    };
    for (const Case& c : cases)
    {
        m_Controller->runCount = c.runs;
        m_Ranks->Rank = c.rank;
        // Null wipes the answer a previous case may have stored.
        AppManager::SetString(RatePrompt::Statics().answeredVersionKey, c.answered ? Str(c.answered) : nullptr);
        EXPECT_EQ(prefab->ShouldShow(), c.due) << c.runs << " runs, rank " << c.rank;
    }
    // An unreadable stored time lets it ask at once.
    RatePrompt::Statics().nextAskLoaded = false;
    // The ask time is read from the store once and then kept in the statics; the flag cleared
    // above forces a new read. The last case left the prompt due, so only this text could hold it
    // back.
    AppManager::SetString(RatePrompt::Statics().nextAskKey, Str("Saturday, 19 December 2026"));
    EXPECT_TRUE(prefab->ShouldShow());

    // The popup controller makes the prompt only while it is due.
    PopupManager* popups = PopupManager::get_Instance();
    // Not due at two runs, so the check makes nothing; one run more and the same check makes a
    // prompt from this prefab.
    popups->DuePromptPrefab = prefab;
    m_Controller->runCount = 2;
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing());
    m_Controller->runCount = 3;
    popups->CheckPopups();
    EXPECT_TRUE(popups->get_IsShowing());
}

TEST_F(PromptTest, LaterAtTenSilencesTheRatePromptForTwentyThreeHoursAcrossARestart)
{
    // The prefab answers the question of being due, while the second prompt is the one shown and
    // tapped.
    RatePrompt* prefab = Rate(false);
    RatePrompt* prompt = Rate();
    // A tap before the panel is shown does nothing.
    prompt->thirdButton->Click();
    RunFor(0.875);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    // Still 0.125 s short of the wait. The tap is ignored: no answer is noted and no time is
    // stored.
    prompt->thirdButton->Click();
    EXPECT_FALSE(prompt->answered);
    EXPECT_TRUE(TextIsNullOrEmpty(AppManager::GetString(RatePrompt::Statics().nextAskKey)));
    RunFor(0.375);
    ASSERT_TRUE(prompt->panel->get_IsShown());

    prompt->thirdButton->Click();
    EXPECT_TRUE(prompt->answered);
    // 23 hours after 10:00 is 09:00 on the next day.
    EXPECT_EQ(Text(AppManager::GetString(RatePrompt::Statics().nextAskKey)), "2026-12-20T09:00:00.0000000Z");
    RunFrame(0.125);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    // The first round uses the time kept in memory; the second clears the loaded flag, so the time
    // has to come from the store as after a restart.
    for (bool restarted : {false, true})
    {
        if (restarted)
            RatePrompt::Statics().nextAskLoaded = false;
        // One tick before the stored time the prompt is silent; at the very tick it is due again.
        SetUtc(kMorning + 23 * kTicksPerHour - 1);
        EXPECT_FALSE(prefab->ShouldShow()) << restarted;
        SetUtc(kMorning + 23 * kTicksPerHour);
        EXPECT_TRUE(prefab->ShouldShow()) << restarted;
    }
}

TEST_F(PromptTest, NeverAndRateSilenceTheRatePromptUntilTheVersionChanges)
{
    StorePageBinding::SetVersionSource(&RateOsVersion);
    g_RateOsVersion = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 3);
    RatePrompt* prefab = Rate(false);
    const size_t opened = ios::Application::Shared()->OpenedURLs().size();
    struct Case
    {
        int32_t button; // 1 = rate, 2 = never
        int32_t major;
        // Each case brings a new version, so the answer given in the case before no longer
        // silences the prompt.
        const char* version;
    } cases[] = {{2, 9, "1.0"}, {1, 5, "1.1"}, {1, 9, "1.2"}};
    for (const Case& c : cases)
    {
        AppVersion::Statics().Cached = Str(c.version);
        // Asked before the prompt is made, as proof that the previous answer was tied to its
        // version.
        ASSERT_TRUE(prefab->ShouldShow()) << "a new version asks at once: " << c.version;
        // Set before the tap: the rate button chooses between the address and the product page by
        // this number.
        g_RateOsVersion->Items()[0] = c.major;
        RatePrompt* prompt = ShownRate();
        // The host is the iPhone player: its record holds.
        EXPECT_EQ(Text(prompt->url), "https://phone.invalid/");
        EXPECT_EQ(Text(prompt->titleText->get_text()), "Phone");
        EXPECT_EQ(Text(prompt->bodyText->get_text()), "Phone body");
        (c.button == 1 ? prompt->firstButton : prompt->secondButton)->Click();
        EXPECT_TRUE(prompt->answered);
        // Either answer silences the prompt for this version at once, even though the panel has
        // not been hidden by a frame yet.
        EXPECT_FALSE(prefab->ShouldShow()) << c.version;
        RunFrame(0.125);
    }
    // Rate on 5.x opened the address, on 9 the product page.
    ASSERT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().back(), "https://phone.invalid/");
    ASSERT_EQ(plugins::StoreProductPage::Get().Requests().size(), 1u);
    EXPECT_EQ(plugins::StoreProductPage::Get().Requests()[0].productId, "111");

    // The records by platform: Android's, the iPhone's, or the serialized
    // values elsewhere.
    RatePrompt* other = Rate(false);
    // Calls the choice directly with a platform number, since the host would give only its own. 11
    // selects the Android record.
    other->ApplyPlatformTexts(11);
    EXPECT_EQ(Text(other->url), "https://android.invalid/");
    EXPECT_EQ(Text(other->storeProductId), "222");
    EXPECT_EQ(Text(other->titleText->get_text()), "Android");
    RatePrompt* kept = Rate(false);
    // 7 selects neither record, so the url stays as it was set and the title label stays empty.
    kept->ApplyPlatformTexts(7);
    EXPECT_EQ(Text(kept->url), "https://serialized.invalid/");
    EXPECT_EQ(Text(kept->titleText->get_text()), "");
}

TEST_F(PromptTest, TheRatePromptWaitsThreeSecondsDuringStartUpAndGivesControlBackAfterAnAnswer)
{
    m_Controller->State = GameController::kStateTitleIntro;
    RatePrompt* prompt = Rate();
    // 2.875 s are short of the 3 s wait; another 0.375 s reach 3.25 s and the panel is up.
    RunFor(2.875);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.375);
    ASSERT_TRUE(prompt->panel->get_IsShown());
    // The swing about z: a relative punch that ends where it started.
    RunFor(0.5);
    // Folded to -180 to 180, so a swing to either side counts by its size.
    EXPECT_GT(std::fabs(std::remainder(prompt->get_transform()->get_localEulerAngles().z, 360.0f)), 0.5f);
    RunFor(1.25);
    EXPECT_NEAR(std::remainder(prompt->get_transform()->get_localEulerAngles().z, 360.0f), 0.0f, 1e-2f);
    RunFor(5.0);
    EXPECT_TRUE(prompt->panel->get_IsShown()) << "without an answer it stays";
    prompt->secondButton->Click();
    RunFrame(0.125);
    EXPECT_FALSE(prompt->panel->get_IsShown());
}

// Adds to the prompt fixture a main store with known coins and best score, audio for the select
// sound, and helpers for ranks and tabs.
class ProgressTest : public PromptTest
{
protected:
    void SetUp() override
    {
        PromptTest::SetUp();
        AddAudio();
        // Set after the base set-up, which clears the instance and would otherwise undo this.
        SocialService::Statics().Instance = Inert<InertSocialService>("Social");
        SaveData* store = AppManager::get_MainStore();
        store->Coins = 1234;
        store->SetInt(Str(GameLiterals::kBestScoreKey), 500);
    }
    QE::GameObject* Badge(const char* name)
    {
        QE::GameObject* badge = NewObject(name, false);
        // Uneven on purpose. The tab must bring x from 2 to 1 and z from 6 to 3, so the badge is
        // resized and keeps its proportions.
        badge->get_transform()->set_localScale(V(2, 4, 6));
        return badge;
    }
    // Each pair is a rank's small badge and its emblem; null leaves that one out. The records
    // stand in rank order.
    void SetRanks(std::initializer_list<std::pair<QE::GameObject*, QE::GameObject*>> records)
    {
        auto* ranks = mrt::ArrayNewOf<Game::Rank*>(mrt::GetClass<Game::Rank>(), int64_t(records.size()));
        int64_t i = 0;
        for (auto [small, emblem] : records)
        {
            auto* rank = static_cast<Game::Rank*>(mrt::ObjectNew(mrt::GetClass<Game::Rank>()));
            rank->SmallBadge = small;
            rank->Emblem = emblem;
            ranks->Items()[i++] = rank;
        }
        m_Ranks->Ranks = ranks;
    }
    ProgressTab* Tab(const char* name)
    {
        QE::GameObject* object = NewObject(name, false);
        ProgressTab* tab = object->AddComponent<ProgressTab>();
        tab->tabRendererOwner = NewLabel((std::string(name) + " Face").c_str());
        tab->selectedMaterial = Wrap<QE::Material>(NewMaterial(QE::Color(1, 0, 0, 1)));
        tab->normalMaterial = Wrap<QE::Material>(NewMaterial(QE::Color(0, 0, 1, 1)));
        tab->selectedObject = NewObject("Selected");
        tab->normalObject = NewObject("Normal");
        tab->rankText = NewLabel("Rank");
        tab->badgeParent = NewObject("Badge Parent")->get_transform();
        tab->balanceText = NewLabel("Balance");
        tab->statText = NewLabel("Stat");
        // Given x and y of its own, so a test can see that selecting a tab moves only z.
        tab->depthTarget = NewObject("Depth", true, V(3, 4, 0))->get_transform();
        object->SetActive(true);
        return tab;
    }
    ProgressPrompt* Progress()
    {
        auto* prompt = Prompt<ProgressPrompt>([&](ProgressPrompt* p) {
            p->firstTab = Tab("First");
            p->secondTab = Tab("Second");
            p->selectSound = NewSound();
            p->firstAction = Button("Close");
            p->secondAction = Button("Achievements");
        });
        // One frame runs the prompt's start, which fills both tabs from the store and selects the
        // first.
        RunFrame(0.125);
        return prompt;
    }
    // Returns whether the tab is selected and checks on the way that the objects, depth and
    // material all agree with that answer, so each call is also a test of the tab's look.
    static bool Selected(ProgressTab* tab)
    {
        const bool on = tab->selectedObject->get_activeInHierarchy();
        EXPECT_NE(on, tab->normalObject->get_activeInHierarchy());
        // The selected tab stands at z = 1 and the other at -1, while x keeps its 3.
        EXPECT_EQ(tab->depthTarget->get_transform()->get_localPosition().z, on ? 1.0f : -1.0f);
        EXPECT_EQ(tab->depthTarget->get_transform()->get_localPosition().x, 3.0f);
        EXPECT_EQ(QE::Object::op_Equality(tab->tabRendererOwner->GetComponent<QE::Renderer>()->get_sharedMaterial(),
                                          on ? tab->selectedMaterial : tab->normalMaterial),
                  true);
        return on;
    }
};

TEST_F(ProgressTest, BothTabsShowTheMainStoreAndRankZeroShowsTheFirstRanksBadge)
{
    QE::GameObject* first = Badge("Small 1");
    // The second rank has no small badge, so anything shown for it must be its emblem.
    SetRanks({{first, Badge("Emblem 1")}, {nullptr, Badge("Emblem 2")}});
    ProgressPrompt* prompt = Progress();
    for (ProgressTab* tab : {prompt->firstTab, prompt->secondTab})
    {
        EXPECT_EQ(tab->get_Store(), AppManager::get_MainStore());
        EXPECT_EQ(Text(tab->balanceText->get_text()), "1234");
        // No rank is in the store, which reads as 0. Rank 0 has no record of its own and borrows
        // the first rank's small badge.
        EXPECT_EQ(Text(tab->rankText->get_text()), "Rank 0");
        EXPECT_EQ(Text(tab->statText->get_text()), "Best 500");
        ASSERT_EQ(tab->badgeParent->get_childCount(), 1);
        QE::Transform* badge = tab->badgeParent->GetChild(0);
        // A search for the name that may only match at position 0: the copy's name has to begin
        // with the prefab's and may carry an ending.
        EXPECT_EQ(Text(badge->get_name()).rfind("Small 1", 0), 0u);
        EXPECT_EQ(badge->get_localScale().x, 1.0f);
        EXPECT_EQ(badge->get_localScale().z, 3.0f);
    }
    EXPECT_TRUE(Selected(prompt->firstTab));
    EXPECT_FALSE(Selected(prompt->secondTab));

    // A rank past the list shows the last rank's main badge; no ranks, no badge.
    AppManager::get_MainStore()->SetInt(Str(GameLiterals::kRankKey), 7);
    // A new tab set up directly with the store. Rank 7 lies beyond the two records, so the last
    // one is used.
    ProgressTab* tab = Tab("Third");
    tab->Setup(AppManager::get_MainStore());
    EXPECT_EQ(Text(tab->rankText->get_text()), "Rank 7");
    ASSERT_EQ(tab->badgeParent->get_childCount(), 1);
    EXPECT_EQ(Text(tab->badgeParent->GetChild(0)->get_name()).rfind("Emblem 2", 0), 0u);
    // With an empty list there is no last record to fall back on; the rank text must still be
    // written.
    SetRanks({});
    ProgressTab* bare = Tab("Fourth");
    bare->Setup(AppManager::get_MainStore());
    EXPECT_EQ(bare->badgeParent->get_childCount(), 0);
    EXPECT_EQ(Text(bare->rankText->get_text()), "Rank 7");
}

TEST_F(ProgressTest, ATabTappedAgainChangesNothingAndDismissalDisablesTheButtons)
{
    SetRanks({{Badge("Small"), nullptr}});
    ProgressPrompt* prompt = Progress();
    RunFrame(0.125);
    // Counted after the prompt has opened, so sounds from its opening do not enter the sums.
    const int before = OneShots();
    // The first tap plays even on the tab shown as selected.
    prompt->firstTab->Click();
    EXPECT_EQ(OneShots(), before + 1);
    prompt->firstTab->Click();
    EXPECT_EQ(OneShots(), before + 1);
    EXPECT_TRUE(Selected(prompt->firstTab));
    // The other tab is a real change: it plays once more and the selection moves over.
    prompt->secondTab->Click();
    EXPECT_EQ(OneShots(), before + 2);
    EXPECT_TRUE(Selected(prompt->secondTab));
    EXPECT_FALSE(Selected(prompt->firstTab));

    // Past the opening waits of 3.25 s, so the loop is there to act on the dismissal.
    RunFor(4.0);
    prompt->secondAction->Click();
    EXPECT_TRUE(prompt->get_Dismissed());
    EXPECT_TRUE(Selected(prompt->firstTab)) << "the achievements action selects the first tab";
    RunFrame(0.125);
    // The tabs are buttons as well; the casts give the list one element type.
    for (MenuButton* button : {static_cast<MenuButton*>(prompt->firstTab), static_cast<MenuButton*>(prompt->secondTab),
                               prompt->firstAction, prompt->secondAction})
        EXPECT_FALSE(button->get_enabled());
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.5);
    EXPECT_TRUE(TitleShown());
    EXPECT_TRUE(ProgressPrompt::CanShow());
    ProgressPrompt::MarkShown();
    EXPECT_FALSE(ProgressPrompt::CanShow());
    // The base set-up does not reset this prompt's statics, so the mark would otherwise stay for
    // the tests that follow.
    ProgressPrompt::Statics() = ProgressPromptStatics{};
}

// The promotion popup; a due rate prompt on the popup controller shows when
// the popup hands control back.
class PromoTest : public PromptTest
{
protected:
    // Without the open button the promotion has only its close button and must still show.
    PromoPopup* Promo(bool withOpen = true)
    {
        QE::GameObject* object = NewObject("Promo", false);
        PromoPopup* promo = object->AddComponent<PromoPopup>();
        promo->panel = NewPanel("Promo Panel");
        promo->firstButton = Button("Promo Close");
        if (withOpen)
            promo->secondButton = Button("Promo Open");
        promo->url = Str("https://promo.invalid/");
        object->SetActive(true);
        return promo;
    }
    PopupManager* Probe()
    {
        PopupManager* popups = PopupManager::get_Instance();
        // The base set-up leaves the rate prompt due, with three runs, rank 3 and no answer. The
        // controller therefore starts showing as soon as someone asks it for the next popup, which
        // makes the hand-back visible.
        popups->DuePromptPrefab = Rate(false);
        return popups;
    }
};

TEST_F(PromoTest, ThePromotionShowsThreeSecondsAfterAStartDuringStartUpAndOneSecondOtherwise)
{
    // Read on an inactive object before anything sets the field, so this is the value the
    // constructor gave.
    EXPECT_EQ(Text(NewObject("Defaults", false)->AddComponent<PromoPopup>()->url), GameLiterals::kPromoPopupUrl);
    for (auto [state, wait] : {std::pair{GameController::kStateBoot, 3.0}, std::pair{GameController::kStateTitleIntro, 3.0},
                               std::pair{GameController::kStateTitle, 1.0}, std::pair{GameController::kStateMenu, 1.0}})
    {
        m_Controller->State = state;
        PromoPopup* promo = Promo(false);
        RunFrame(0.125);
        // Together with the first frame this ends 0.125 s short of the wait: 0.875 s for a wait of
        // 1 s. The next 0.25 s go the same distance beyond it.
        RunFor(wait - 0.25);
        EXPECT_FALSE(promo->panel->get_IsShown()) << state;
        RunFor(0.25);
        EXPECT_TRUE(promo->panel->get_IsShown()) << state;
    }
}

TEST_F(PromoTest, AnEarlyButtonCancelsTheShowAndOnlyAShownPopupHandsControlBack)
{
    PopupManager* popups = Probe();
    const size_t opened = ios::Application::Shared()->OpenedURLs().size();
    PromoPopup* early = Promo();
    // Half of the 1 s wait, so the panel has not been shown when the button is tapped.
    RunFor(0.5);
    early->secondButton->Click();
    ASSERT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().back(), "https://promo.invalid/");
    EXPECT_FALSE(popups->get_IsShowing()) << "hidden: the popup queue is not asked";
    // Far beyond the wait, so a show that was still pending would have happened.
    RunFor(3.0);
    EXPECT_FALSE(early->panel->get_IsShown()) << "the show was cancelled";

    PromoPopup* promo = Promo();
    RunFor(1.25);
    ASSERT_TRUE(promo->panel->get_IsShown());
    promo->firstButton->Click();
    EXPECT_FALSE(promo->panel->get_IsShown());
    EXPECT_TRUE(popups->get_IsShowing()) << "the next popup was asked for";
    // Clears the sign that a popup is showing; if the second close handed control back again, it
    // would be set once more.
    popups->IsAutomatic = false;
    promo->Close();
    EXPECT_FALSE(popups->get_IsShowing()) << "a second close does nothing";
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1);
}

TEST_F(PromptTest, AnOfferIsModalShowsItsCloseButtonAfterFourSecondsAndTheGiftAddsFiveAndFive)
{
    QE::GameObject* object = nullptr;
    OfferPanelGift* gift = NewOfferGift(&object);
    // 2 and the gift's 5 make 7; the form count is not set and goes from 0 to 5.
    gift->ConsumableA->set_Count(2);
    object->SetActive(true);
    RunFrame(0.125);
    EXPECT_EQ(gift->ConsumableA->get_Count(), 7);
    EXPECT_EQ(gift->ConsumableB->get_Count(), 5);
    // While the offer is open it holds the input focus; the close button gives it back.
    EXPECT_TRUE(m_Controller->get_InputFocus());
    // 3.875 s after the start the close button is still hidden; 0.25 s later the four seconds are
    // over.
    RunFor(3.75);
    EXPECT_FALSE(gift->CloseButton->get_gameObject()->get_activeInHierarchy());
    RunFor(0.25);
    ASSERT_TRUE(gift->CloseButton->get_gameObject()->get_activeInHierarchy());
    RunFor(0.5);
    const float s = gift->CloseButton->get_transform()->get_localScale().x;
    // The scale is compared with the panel's own pulse time, so the check does not depend on the
    // frame in which the pulse began.
    EXPECT_NEAR(s, 1.0f + 0.1f * std::sin(3.0f * gift->PulseTime), 1e-5f);
    EXPECT_GT(gift->PulseTime, 0.3f);
    gift->CloseButton->Click();
    // No frame runs after the tap: the focus and the panel are given up within the click itself.
    EXPECT_FALSE(m_Controller->get_InputFocus());
    EXPECT_FALSE(gift->Panel->get_IsShown());
    EXPECT_EQ(gift->ConsumableA->get_Count(), 7) << "credited once, on opening";
}

// Stock counts read from a save may stand anywhere up to the most an integer
// holds: the offer's gift over them leaves the most, never a count wrapped
// below zero.
TEST_F(PromptTest, TheOffersGiftOverSavedCountsNearTheMostLeavesTheMost)
{
    QE::GameObject* object = nullptr;
    OfferPanelGift* gift = NewOfferGift(&object);
    gift->ConsumableA->set_Count(INT32_MAX);
    // Only 2 of the 5 fit under the most, and none fit on the other counter. A plain addition
    // would overflow in both.
    gift->ConsumableB->set_Count(INT32_MAX - 2);
    object->SetActive(true);
    RunFrame(0.125);
    EXPECT_EQ(gift->ConsumableA->get_Count(), INT32_MAX);
    EXPECT_EQ(gift->ConsumableB->get_Count(), INT32_MAX);
}

TEST_F(PromptTest, TheTextOfferFillsItsLabelsPerPlatformAndBlanksTheRest)
{
    // Kept inert, so the labels change only through the direct calls below and not through a start
    // on the host's platform.
    auto* offer = Inert<OfferPanelTexts>("Texts");
    offer->Labels = mrt::ArrayNewOf<QE::TextMesh*>(mrt::GetClass<QE::TextMesh>(), 3);
    // Each label begins with a text of its own, so one left alone can be told from one that was
    // blanked.
    for (int i = 0; i < 3; ++i)
        offer->Labels->Items()[i] = NewLabel("Label", "old");
    auto list = [](std::initializer_list<const char*> texts) {
        auto* l = static_cast<TextList*>(mrt::ObjectNew(mrt::GetClass<TextList>()));
        l->Texts = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(texts.size()));
        int64_t i = 0;
        for (const char* t : texts)
            l->Texts->Items()[i++] = Str(t);
        return l;
    };
    offer->IPhoneTexts = list({"p1", "p2"});
    offer->AndroidTexts = list({"a1"});
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(Text(offer->Labels->Items()[i]->get_text()));
        return out;
    };
    // 7 matches neither list and the labels are not touched, not even blanked.
    offer->ApplyPlatformTexts(7);
    EXPECT_EQ(texts(), (std::vector<std::string>{"old", "old", "old"}));
    // 8 selects the iPhone list. Its two texts fill the first two labels, and the third, which has
    // no text, is emptied.
    offer->ApplyPlatformTexts(8);
    EXPECT_EQ(texts(), (std::vector<std::string>{"p1", "p2", ""}));
    // Only one Android text: the "p2" left in the second label must go, or texts of two platforms
    // would stand side by side.
    offer->ApplyPlatformTexts(11);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a1", "", ""}));
}

TEST_F(PromptTest, TheTimedOfferClosesThroughItsButtonWhichThenTakesNoTouches)
{
    auto* offer = Prompt<TimedOfferButton>([&](TimedOfferButton* p) { p->CloseButton = Button("Offer Close"); });
    RunFor(4.0);
    ASSERT_TRUE(offer->panel->get_IsShown());
    offer->CloseButton->Click();
    EXPECT_TRUE(offer->get_Dismissed());
    // The tap only marks the prompt as dismissed; the button is disabled and the panel hidden when
    // the loop sees the mark in this frame.
    RunFrame(0.125);
    EXPECT_FALSE(offer->CloseButton->get_enabled());
    EXPECT_FALSE(offer->panel->get_IsShown());
    RunFor(0.5);
    EXPECT_TRUE(TitleShown());
}

// A started banner with one object for success and one for failure, under a popup controller that
// shows nothing.
class BannerTest : public PromptTest
{
protected:
    void SetUp() override
    {
        PromptTest::SetUp();
        PopupManager::get_Instance()->Panel = NewPanel("Viewer");
        QE::GameObject* object = NewObject("Banner", false);
        m_Banner = object->AddComponent<SaveNoticeBanner>();
        m_Banner->Panel = NewPanel("Banner Panel");
        m_Banner->SuccessObject = NewObject("Success");
        m_Banner->FailureObject = NewObject("Failure");
        object->SetActive(true);
        // The banner's start has to run before a test invokes the save callbacks, because the
        // banner adds its handlers to them itself.
        RunFrame(0.125);
    }
    // True only when the panel is up and exactly the right one of the two objects is active, so
    // both showing at once fails as well.
    bool Shows(bool success)
    {
        return m_Banner->Panel->get_IsShown() && m_Banner->SuccessObject->get_activeInHierarchy() == success &&
               m_Banner->FailureObject->get_activeInHierarchy() == !success;
    }
    SaveNoticeBanner* m_Banner = nullptr;
};

TEST_F(BannerTest, ALaterFailureReplacesASuccessForTheFullTimeThroughTheSaveCallbacks)
{
    // Found and merged are raised with no frame between them. The failure notice of the second
    // replaces the success of the first before either is seen.
    AppManager::Statics().SaveDataFound->Invoke();
    AppManager::Statics().SaveDataMerged->Invoke();
    RunFrame(0.125);
    EXPECT_TRUE(Shows(false));
    // 1.875 s after the notice it is still up, and at 2.125 s it is gone: a notice lasts 2 s.
    RunFor(1.75);
    EXPECT_TRUE(Shows(false));
    RunFor(0.25);
    EXPECT_FALSE(m_Banner->Panel->get_IsShown());
    // Shown, a new notice changes the kind at once and restarts the time.
    m_Banner->ShowFailure();
    RunFor(1.0);
    // Comes 1 s into the failure's time. 1.875 s later, 2.875 s after the failure began, the panel
    // is still up, so the time was started anew.
    m_Banner->ShowSuccess();
    EXPECT_TRUE(Shows(true));
    RunFor(1.875);
    EXPECT_TRUE(Shows(true));

    // A destroyed banner leaves the callbacks.
    QE::Object::Destroy(m_Banner->get_gameObject());
    RunFrame(0.125);
    // The banner was the only listener, so null means that its handlers are gone and the callbacks
    // no longer lead to a destroyed object.
    EXPECT_EQ(AppManager::Statics().SaveDataFound, nullptr);
    EXPECT_EQ(AppManager::Statics().SaveDataMerged, nullptr);
}

TEST_F(BannerTest, ANoticeWaitsForTheTitleAndOneShowingWhenAPopupOpensIsDropped)
{
    m_Controller->State = GameController::kStatePlaying;
    m_Banner->ShowSuccess();
    // Far longer than a notice lasts, yet none of its time is used while the game is being played.
    RunFor(5.0);
    EXPECT_FALSE(m_Banner->Panel->get_IsShown());
    m_Controller->State = GameController::kStateTitle;
    RunFor(1.875);
    EXPECT_TRUE(Shows(true)) << "the full time at the title";
    RunFor(0.25);
    EXPECT_FALSE(m_Banner->Panel->get_IsShown());

    m_Banner->ShowFailure();
    RunFor(0.5);
    ASSERT_TRUE(Shows(false));
    // Makes the popup controller count as showing, which ends the notice in the next frame.
    PopupManager::get_Instance()->IsAutomatic = true;
    RunFrame(0.125);
    EXPECT_FALSE(m_Banner->Panel->get_IsShown());
    // The rest of the time is thrown away and not just paused, so the notice does not return when
    // the popup is gone.
    EXPECT_EQ(m_Banner->Remaining, 0.0f);
    PopupManager::get_Instance()->IsAutomatic = false;
    RunFor(1.0);
    EXPECT_FALSE(m_Banner->Panel->get_IsShown()) << "dropped, not resumed";
}

// A record list with a row prefab, an anchor for the first row, and a board whose statistics each
// test sets.
class RecordListTest : public PromptTest
{
protected:
    void SetUp() override
    {
        PromptTest::SetUp();
        m_Board = NewObject("Board")->AddComponent<RunStatsListener>();
        QE::GameObject* prefab = NewObject("Row", false);
        RecordRow* row = prefab->AddComponent<RecordRow>();
        row->NameLabel = NewShadowText("Name");
        row->ValueLabel = NewShadowText("Value");
        // Both labels are children of the row, so each copy of the prefab brings its own pair.
        row->NameLabel->get_transform()->set_parent(prefab->get_transform());
        row->ValueLabel->get_transform()->set_parent(prefab->get_transform());
        // Set apart from zero in y and z: the list moves the name sideways to make room for the
        // digits, and these two must stay.
        row->NameLabel->get_transform()->set_localPosition(V(0, 0.5f, 0.25f));
        QE::GameObject* object = NewObject("Records", false);
        m_List = object->AddComponent<RecordList>();
        m_List->RowPrefab = row;
        m_List->RowContainer = NewObject("Rows")->get_transform();
        // The rows are placed from this point, and its uneven coordinates show that all three axes
        // are taken over.
        m_List->FirstRowAnchor = NewObject("Anchor", true, V(1, 2, 3))->get_transform();
        m_List->Panel = NewPanel("Records Panel");
        object->SetActive(true);
        RunFrame(0.125);
    }
    // Statistics with their values before and after the run.
    void SetStats(std::initializer_list<std::pair<int32_t, int32_t>> stats)
    {
        auto* array = mrt::ArrayNewOf<TrackedStat*>(mrt::GetClass<TrackedStat>(), int64_t(stats.size()));
        int i = 0;
        for (auto [before, after] : stats)
        {
            auto* stat = static_cast<TrackedStat*>(mrt::ObjectNew(mrt::GetClass<TrackedStat>()));
            const std::string name = "stat" + std::to_string(i);
            // The round is part of the key, "stat0.0" and then "stat0.1". Without it the amounts
            // added for an earlier set would still be in the store and add up with the new ones.
            stat->Key = Str((name + "." + std::to_string(m_Round)).c_str());
            stat->Text = Str("");
            stat->Label = NewObject(("Label " + name).c_str());
            stat->Baseline = before;
            if (after > 0)
                AppManager::AddStat(stat->Key, stat->Text, after);
            // Makes sure that the store gives back the value after the run before the list is
            // judged by it.
            EXPECT_EQ(stat->GetValue(), after);
            array->Items()[i++] = stat;
        }
        m_Board->TrackedStats = array;
        ++m_Round;
    }
    // Each row as "name=value" in list order, so one comparison covers choice, order and number
    // format.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < m_List->Rows->size; ++i)
            out.push_back(Text(ListAt(m_List->Rows, i)->NameLabel->get_Text()) + "=" +
                          Text(ListAt(m_List->Rows, i)->ValueLabel->get_Text()));
        return out;
    }
    RunStatsListener* m_Board = nullptr;
    RecordList* m_List = nullptr;
    int m_Round = 0;
};

TEST_F(RecordListTest, OnlyImprovedStatisticsAboveOneAreListedAtMostThreeBottomAligned)
{
    EXPECT_EQ(RecordList::get_Instance(), m_List);
    // Of these, 0 to 1 does not end above one and 5 to 5 is no improvement. 3 to 5, 0 to 1234 and
    // 2 to 7 fill the three rows, so the last two are left out although they improved.
    SetStats({{0, 1}, {3, 5}, {5, 5}, {0, 1234}, {2, 7}, {1, 2}, {0, 9}});
    ASSERT_TRUE(m_List->Show());
    EXPECT_TRUE(m_List->get_IsShown());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Label stat1=5", "Label stat3=1,234", "Label stat4=7"}));
    for (int32_t i = 0; i < 3; ++i)
    {
        QE::Vector3 at = ListAt(m_List->Rows, i)->get_transform()->get_localPosition();
        EXPECT_NEAR(at.x, 1.0f, 1e-5f);
        // Rows go down by 1.5 from the anchor's 2: y is 2, 0.5 and -1.
        EXPECT_NEAR(at.y, 2.0f - 1.5f * float(i), 1e-5f);
        EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    }
    EXPECT_NEAR(m_List->RowContainer->get_localPosition().y, 0.0f, 1e-6f);
    QE::Vector3 name = ListAt(m_List->Rows, 1)->NameLabel->get_transform()->get_localPosition();
    // "1,234" moves the name by 1.8 and "999" below by 1.2, which fits 0.4 for a digit and 0.2 for
    // a separator.
    EXPECT_NEAR(name.x, 1.8f, 1e-5f) << "four digits and one separator";
    EXPECT_NEAR(name.y, 0.5f, 1e-5f);
    EXPECT_NEAR(name.z, 0.25f, 1e-5f);

    // Shown: a warning and success, the rows stay.
    EXPECT_TRUE(m_List->Show());
    EXPECT_EQ(m_List->Rows->size, 3);

    // One improved statistic: one row, the rows moved down two spacings.
    m_List->Panel->HideImmediate();
    // The panel was hidden first, because a list that is already shown keeps its old rows.
    SetStats({{998, 999}, {4, 4}});
    ASSERT_TRUE(m_List->Show());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Label stat0=999"}));
    // Two of three rows are missing, and 2 · 1.5 = 3 down puts the only row at 2 - 3 = -1, where
    // the third row stood before.
    EXPECT_NEAR(m_List->RowContainer->get_localPosition().y, -3.0f, 1e-5f);
    EXPECT_NEAR(ListAt(m_List->Rows, 0)->NameLabel->get_transform()->get_localPosition().x, 1.2f, 1e-5f);

    // Nothing improved: a warning, failure, the panel stays hidden.
    m_List->Panel->HideImmediate();
    // One statistic improved but only to 1, the other did not change, so no row is left to show.
    SetStats({{0, 1}, {6, 6}});
    EXPECT_FALSE(m_List->Show());
    EXPECT_FALSE(m_List->get_IsShown());
}

TEST_F(PromptTest, TheSwitchesShowOneOfTheirObjectsAndSpawnTheirContentReset)
{
    QE::GameObject* object = NewObject("Switch", false);
    auto* toggle = object->AddComponent<TwoStateSwitch>();
    toggle->OnObject = NewObject("On");
    toggle->OffObject = NewObject("Off");
    // Position and scale differ from the defaults, so the copy is seen to be reset to 0 and 1
    // under the switch rather than keeping the prefab's values.
    QE::GameObject* content = NewObject("Content", true, V(5, 5, 5));
    content->get_transform()->set_localScale(V(2, 2, 2));
    toggle->ContentPrefab = content;
    object->SetActive(true);
    RunFrame(0.125);
    // The switch was given no value, so its start shows the off object.
    EXPECT_FALSE(toggle->OnObject->get_activeInHierarchy());
    EXPECT_TRUE(toggle->OffObject->get_activeInHierarchy());
    toggle->set_Value(true);
    EXPECT_TRUE(toggle->get_Value());
    EXPECT_TRUE(toggle->OnObject->get_activeInHierarchy());
    EXPECT_FALSE(toggle->OffObject->get_activeInHierarchy());
    QE::GameObject* spawned = toggle->SpawnContent();
    EXPECT_EQ(spawned->get_transform()->get_parent(), object->get_transform());
    EXPECT_EQ(spawned->get_transform()->get_localPosition().x, 0.0f);
    EXPECT_EQ(spawned->get_transform()->get_localScale().x, 1.0f);

    // Not started, so its objects change through the setter alone.
    auto* second = Inert<TwoStateSwitchB>("Switch B");
    second->OnObject = NewObject("On B");
    second->OffObject = NewObject("Off B");
    second->ExtraObject = NewObject("Extra B");
    second->set_Value(false);
    EXPECT_FALSE(second->OnObject->get_activeInHierarchy());
    EXPECT_TRUE(second->OffObject->get_activeInHierarchy());
    second->SetExtraVisible(false);
    EXPECT_FALSE(second->ExtraObject->get_activeInHierarchy());
    second->set_Data(content);
    EXPECT_EQ(second->get_Data(), content);
}
} // namespace
} // namespace menutest
