// The prompts that take over the title for a moment, on the HUD harness with
// the game controller at the title, its title object and a bare popup
// controller: the timed sequence (waits, the pulse, dismissal at any time,
// the title given back), the notice's close button, and the sign-in prompt's
// answers (the shake of a failed sign-in, the stored time to ask again in
// UTC and the ask count, one answer per awaited sign-in).
#include "HudTestSupport.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/services/SocialService.h"
#include "game/services/UtcTimeText.h"
#include "scriptapi/app/EngineClock.h"
#include <cmath>

namespace menutest
{
namespace
{
// Steps the prompts through their timed sequence in frames of fixed length and checks the panel,
// the title and the hooks just before and just after each change is due. UTC time comes from a
// variable the tests set, so stored times can be compared exactly. The fixture provides the title
// object and the popup manager and resets the sign-in prompt's statics; each prompt is built
// switched off and starts its sequence when switched on. A small recording prompt, registered with
// the runtime, counts the shown and dismissed hooks.
constexpr int64_t kTicksPerHour = int64_t(10000000) * 3600;
// 2026-12-19 10:00 UTC.
constexpr int64_t kMorning = 639332352000000000 + 10 * kTicksPerHour;
// This clock does not advance with the frames: five seconds of RunFor leave it unchanged, so a
// stored time is the set value plus exactly seven days.
int64_t g_UtcTicks = kMorning;
int64_t TestUtc() { return g_UtcTicks; }

std::string TimeText(int64_t ticks)
{
    // The kind sits in the bits above the tick count, so the two are joined with OR.
    return Text(UtcTimeText::Format(mrt::corlib::DateTime{QE::kDateTimeKindUtc | uint64_t(ticks)}));
}

class PromptTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        g_UtcTicks = kMorning;
        QE::SetEngineUtcClockSource(&TestUtc);
        m_Controller->State = GameController::kStateTitle;
        m_Title = Inert<TitleObject>("Title");
        m_Title->panel = NewPanel("Title Panel");
        m_Controller->titleObject = m_Title;
        PopupManager::Statics().Instance = Inert<PopupManager>("Popups");
        // Run again for each test so that the prompt's statics start from their initial values.
        SignInPrompt::StaticConstructor();
        SocialService::Statics().Instance = nullptr;
    }
    void TearDown() override
    {
        // The clock source is process-wide and has to be unhooked, or later tests would read this
        // fixed time.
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
        // Made switched off, so the panel and the fields given by setUp are in place before the
        // sequence begins.
        QE::GameObject* object = NewObject("Prompt", false);
        P* prompt = object->AddComponent<P>();
        prompt->panel = NewPanel("Prompt Panel");
        setUp(prompt);
        object->SetActive(true);
        return prompt;
    }
    bool TitleShown() { return m_Title->panel->get_IsShown(); }

    TitleObject* m_Title = nullptr;
};

// A prompt records its hooks.
int g_Shown = 0;
// Both counters are globals that SetUp does not clear; a test that reads them sets them to zero
// first.
int g_Dismissed = 0;
struct HookedPrompt : TimedPrompt
{
    void Constructor() { TimedPrompt::Constructor(); }
    void OnShown() { ++g_Shown; }
    void OnDismissed() { ++g_Dismissed; }
};
} // namespace
} // namespace menutest

// The registration stands at global scope, which is why the namespaces are closed above and opened
// again below.
MRT_CLASS(menutest::HookedPrompt, Game::TimedPrompt, "Game.dll", "", "HookedPrompt")
{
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
    // The list includes a fraction that uses all seven digits (.1234567) and both ends of the
    // DateTime range, zero and the last tick of year 9999.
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
    // Refused are an empty text, another layout, a missing Z, 29 February outside a leap year,
    // month 13, hour 24, and a letter among the digits of the fraction.
    for (const char* bad : {"", "12/19/2026 10:00:00", "2026-12-19T10:00:00.0000000", "2025-02-29T00:00:00.0000000Z",
                            "2026-13-01T00:00:00.0000000Z", "2026-12-19T24:00:00.0000000Z", "2026-12-19T10:00:00.000000xZ"})
    {
        // The value 7 is a mark: it must still be there afterwards, as a refused text leaves the
        // output untouched.
        mrt::corlib::DateTime back{7};
        EXPECT_FALSE(UtcTimeText::TryParse(Str(bad), back)) << bad;
        EXPECT_EQ(back.ticks, 7u);
    }
    mrt::corlib::DateTime back{};
    EXPECT_FALSE(UtcTimeText::TryParse(nullptr, back));
}

TEST_F(PromptTest, TheTimedPromptWaitsShowsItsPanelAndPulsesBetweenTheBounds)
{
    g_Shown = g_Dismissed = 0;
    QE::Transform* target = NewObject("Target")->get_transform();
    auto* prompt = Prompt<HookedPrompt>([&](HookedPrompt* p) { p->pulseTarget = target; });
    RunFor(0.875);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.25);
    EXPECT_TRUE(prompt->panel->get_IsShown());
    EXPECT_FALSE(TitleShown());
    // The panel's slide-in (0.25 s) and the extra wait (2 s) before the pulse.
    RunFor(1.75);
    EXPECT_EQ(g_Shown, 0);
    // The checks stand at 2.875 s and 3.375 s, on either side of 1 + 0.25 + 2 = 3.25 s, when the
    // hook is due.
    RunFor(0.5);
    EXPECT_EQ(g_Shown, 1);

    // The scale follows sin(3 t)·0.1 + 1 over frames of 1/8 s, from the phase
    // of the first frame sampled.
    std::vector<float> scales;
    // Forty frames are 5 s, more than two periods of 2π/3 ≈ 2.09 s, so the samples pass both the
    // crest and the trough.
    for (int i = 0; i < 40; ++i)
    {
        RunFrame(0.125);
        const QE::Vector3 s = target->get_localScale();
        EXPECT_FLOAT_EQ(s.x, s.y);
        EXPECT_FLOAT_EQ(s.x, s.z);
        scales.push_back(s.x);
    }
    // asin only returns angles on the rising half of the wave. If the second sample is lower than
    // the first, the wave is falling and the angle is mirrored: a first scale of 1.05 gives 0.524,
    // or 2.618 when falling.
    float phase = std::asin((scales[0] - 1.0f) / 0.1f);
    if (scales[1] < scales[0])
        phase = float(M_PI) - phase;
    // Each frame advances the angle by 3 · 0.125 = 0.375.
    for (size_t i = 0; i < scales.size(); ++i)
        EXPECT_NEAR(scales[i], std::sin(phase + 0.375f * float(i)) * 0.1f + 1.0f, 2e-4f) << i;
    const auto [low, high] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_GE(*low, 0.9f - 1e-5f);
    EXPECT_LE(*high, 1.1f + 1e-5f);
    // Samples 0.375 apart come within 0.1875 of each extreme, and cos(0.1875) ≈ 0.9825, so the
    // scale must reach at least about 1.0982 and fall to about 0.9018. Longer frames would need
    // looser bounds.
    EXPECT_LT(*low, 0.902f);
    EXPECT_GT(*high, 1.098f);

    prompt->set_Dismissed(true);
    RunFrame(0.125);
    EXPECT_EQ(g_Dismissed, 1);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    // The panel goes first; the title returns only later, between 0.125 s and 0.5 s after the
    // dismissal.
    EXPECT_FALSE(TitleShown());
    RunFor(0.375);
    EXPECT_TRUE(TitleShown());
    EXPECT_EQ(g_Dismissed, 1);
}

TEST_F(PromptTest, ADismissalDuringTheFirstWaitStillShowsThePanelThenHidesItAtTheLoop)
{
    // While the game starts up the first wait is 3 s.
    m_Controller->State = GameController::kStateTitleIntro;
    g_Shown = g_Dismissed = 0;
    auto* prompt = Prompt<HookedPrompt>([](HookedPrompt*) {});
    RunFrame(0.125);
    prompt->set_Dismissed(true);
    RunFor(2.75);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.375);
    EXPECT_TRUE(prompt->panel->get_IsShown());
    // This reaches 5.625 s, past 3 + 0.25 + 2 = 5.25 s. The early dismissal skips no step: the
    // shown hook still runs once before the dismissed hook.
    RunFor(2.375);
    EXPECT_EQ(g_Shown, 1);
    EXPECT_EQ(g_Dismissed, 1);
    EXPECT_FALSE(prompt->panel->get_IsShown());
    RunFor(0.5);
    EXPECT_TRUE(TitleShown());
}

TEST_F(PromptTest, TheNoticeShowsItsCloseButtonLateAndItsTapGivesTheTitleBack)
{
    MenuButton* close = Button("Close");
    auto* notice = Prompt<NoticePrompt>([&](NoticePrompt* p) { p->closeButton = close; });
    RunFrame(0.125);
    EXPECT_FALSE(close->get_gameObject()->get_activeInHierarchy());
    RunFor(1.0);
    EXPECT_TRUE(notice->panel->get_IsShown());
    RunFor(2.75);
    EXPECT_FALSE(close->get_gameObject()->get_activeInHierarchy());
    // The button appears between 3.875 s and 4.375 s after the start, well after the panel.
    RunFor(0.5);
    ASSERT_TRUE(close->get_gameObject()->get_activeInHierarchy());
    RunFor(0.5);
    EXPECT_NE(close->get_transform()->get_localScale().x, 1.0f);

    close->Click();
    RunFrame(0.125);
    EXPECT_TRUE(notice->get_Dismissed());
    EXPECT_FALSE(close->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(notice->panel->get_IsShown());
    RunFor(0.375);
    // Half a second after the tap the title is still hidden, where the plain timed prompt has
    // already given it back.
    EXPECT_FALSE(TitleShown());
    RunFor(0.25);
    EXPECT_TRUE(TitleShown());
}

TEST_F(PromptTest, AFailedSignInShakesTheButtonAboutZAndKeepsThePromptOpen)
{
    NewObject("Social")->AddComponent<InertSocialService>();
    ASSERT_NE(SocialService::get_Instance(), nullptr);
    MenuButton* signIn = Button("Sign In");
    auto* prompt = Prompt<SignInPrompt>([&](SignInPrompt* p) {
        p->closeButton = Button("Close");
        p->signInButton = signIn;
    });
    RunFor(5.0);
    signIn->Click();
    float largest = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        RunFrame(0.125);
        const QE::Vector3 e = signIn->get_transform()->get_localEulerAngles();
        EXPECT_NEAR(e.x, 0.0f, 1e-3f);
        EXPECT_NEAR(e.y, 0.0f, 1e-3f);
        // An angle may be read as 357 for a turn of -3 degrees; the remainder folds it back around
        // zero, so the size of the swing is 3.
        largest = std::max(largest, std::fabs(std::remainder(e.z, 360.0f)));
    }
    EXPECT_GT(largest, 0.5f);
    RunFor(0.5);
    EXPECT_NEAR(std::remainder(signIn->get_transform()->get_localEulerAngles().z, 360.0f), 0.0f, 1e-3f);
    EXPECT_FALSE(prompt->get_Dismissed());
    EXPECT_TRUE(prompt->panel->get_IsShown());
    // The handler is taken off after the failure, so a second tap does not find an old one still
    // attached.
    EXPECT_EQ(SocialService::get_Instance()->AuthenticationFinished, nullptr);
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
    EXPECT_EQ(Text(stored), TimeText(kMorning + 7 * 24 * kTicksPerHour));
    EXPECT_EQ(Text(stored), "2026-12-26T10:00:00.0000000Z");
    EXPECT_EQ(SignInPrompt::GetAskCount(), 1);

    // A sign-in answered later: taps while it is on its way add no handler.
    auto* social = NewObject("Social")->AddComponent<SimulatedSocialService>();
    // Moving the clock by one hour makes the second stored time differ from the first, which shows
    // that it was written anew.
    g_UtcTicks += kTicksPerHour;
    auto* second = Prompt<SignInPrompt>([&](SignInPrompt* p) {
        p->closeButton = Button("Close 2");
        p->signInButton = Button("Sign In 2");
    });
    RunFor(5.0);
    for (int i = 0; i < 3; ++i)
        second->signInButton->Click();
    EXPECT_FALSE(second->get_Dismissed());
    RunFor(2.5);
    EXPECT_TRUE(second->get_Dismissed());
    // Three taps raise the count from 1 to 2. With one handler for each tap it would be 4.
    EXPECT_EQ(SignInPrompt::GetAskCount(), 2);
    EXPECT_EQ(Text(AppManager::GetString(SignInPrompt::Statics().nextAskKey)), "2026-12-26T11:00:00.0000000Z");
    EXPECT_EQ(social->AuthenticationFinished, nullptr);
}
} // namespace
} // namespace menutest
