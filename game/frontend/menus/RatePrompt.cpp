/*
 * Decides whether the rating request is due and runs it from its delayed appearance to the
 * player's answer. ShouldShow reads the run count, the rank and two stored settings, while Start
 * wires the buttons, picks the platform's texts and starts the Sequence coroutine. The coroutine
 * and the button handlers meet only in the answered flag: a handler sets it, and the coroutine
 * then hides the panel and lets the popup manager look for further popups. The static fields keep
 * the next asking time in memory, so the stored text is parsed at most once.
 */
#include "game/frontend/menus/RatePrompt.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/AppVersion.h"
#include "game/services/RankManager.h"
#include "game/services/SoundAsset.h"
#include "game/services/StorePageBinding.h"
#include "game/services/UtcTimeText.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/EngineClock.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// One second is 10,000,000 ticks, so an hour is 36,000,000,000. That is beyond 32 bits, which is
// why the product starts from an int64_t.
constexpr int64_t kRateTicksPerHour = int64_t(10000000) * 3600;

bool Shown(MenuPanel* panel) { return Checked(panel)->get_IsShown(); }

// Shared by Rate and Never: both silence the prompt for the running version, because ShouldShow
// compares this stored text with the current version.
void StoreAnsweredVersion()
{
    AppManager::SetString(RatePrompt::Statics().answeredVersionKey, AppVersion::Get());
    AppManager::SaveIfDirty();
}

void AddClick(MenuButton* button, RatePrompt* target, const char* method)
{
    // Combine adds the handler to whatever onClick already holds, so callbacks set up earlier on
    // the button stay in place.
    Checked(button);
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(target, method, 0));
}

mrt::Coroutine Sequence(RatePrompt* self)
{
    // The wait is 3 seconds while the controller reports that it is before the menus, otherwise 1
    // second.
    co_yield QE::WaitForSeconds::New(Checked(GameController::get_Instance())->get_IsBeforeMenus() ? 3.0f : 1.0f);
    Checked(self->panel)->Show();
    TweenManager::To(self->get_transform(), 1.5f,
                     TweenConfig::New()->EulerAngles(QE::Vector3(0.0f, 0.0f, 20.0f), true)->SetEaseType(EaseType(31)));
    PlayInterfaceSound(self->showSound);
    // Polls the flag that Rate, Never and Later set. The panel is hidden here and not in the
    // handlers, so a handler that left the flag unset would keep the prompt open.
    while (!self->answered)
        co_yield QE::WaitForSeconds::New(0.0f);
    Checked(self->panel)->Hide();
    // Comes after Hide, so the popup manager looks for the next popup only once this one has been
    // told to close.
    Checked(PopupManager::get_Instance())->CheckPopups();
}
} // namespace

RatePromptStatics& RatePrompt::Statics() { return *mrt::StaticFields<RatePromptStatics>(mrt::GetClass<RatePrompt>()); }

void RatePrompt::StaticConstructor()
{
    // Only the two setting keys are filled in here. The asking time and its loaded flag are set
    // later, by ShouldShow or Later.
    RatePromptStatics* s = static_cast<RatePromptStatics*>(mrt::GetClass<RatePrompt>()->staticFields);
    s->answeredVersionKey = mrt::StringNew(L::kRateAnsweredVersionKey);
    s->nextAskKey = mrt::StringNew(L::kRateNextAskKey);
}

void RatePrompt::Constructor()
{
    // Both minimums are inclusive: with these defaults the prompt can come at run count 3 and rank
    // 3. The delay after "later" is 23 hours, a little less than a day.
    minRuns = 3;
    minRank = 3;
    laterHours = 23;
}

bool RatePrompt::ShouldShow()
{
    // The cheap conditions come first, so the stored settings are not read until both minimums are
    // met.
    if (Checked(GameController::get_Instance())->get_RunCount() < minRuns || RankManager::CurrentRank() < minRank)
        return false;
    RatePromptStatics& s = Statics();
    if (!s.nextAskLoaded)
    {
        // A missing or unreadable time lets the prompt ask at once.
        if (!UtcTimeText::TryParse(AppManager::GetString(s.nextAskKey), s.nextAskTime))
            s.nextAskTime = QE::EngineClock::get_utcNow();
        s.nextAskLoaded = true;
    }
    // Any difference in the version text makes the prompt eligible again, so an answer holds for
    // one version only.
    if (TextEquals(AppManager::GetString(s.answeredVersionKey), AppVersion::Get()))
        return false;
    // Both times are UTC and compared as ticks. The moment equal to the stored time already counts
    // as due.
    return QE::DateTimeTicks(QE::EngineClock::get_utcNow()) >= QE::DateTimeTicks(s.nextAskTime);
}

void RatePrompt::Rate()
{
    // A click does nothing unless the panel is shown, for example during the delay at the start of
    // Sequence.
    if (!Shown(panel))
        return;
    answered = true;
    PlayInterfaceSound(rateSound);
    // The answer is saved before the player is sent out of the game to the store.
    StoreAnsweredVersion();
    // Without a product page in the system, the address chosen by ApplyTexts is opened instead.
    if (StorePageBinding::get_SystemHasProductPage())
        StorePageBinding::ShowProductPage(storeProductId, mrt::StringNew(L::kNewsAffiliateToken));
    else
        QE::Application::OpenURL(url);
}

void RatePrompt::Never()
{
    if (!Shown(panel))
        return;
    answered = true;
    PlayInterfaceSound(neverSound);
    // Stores the same mark as Rate, so the stored settings do not tell a refusal from a rating.
    StoreAnsweredVersion();
}

void RatePrompt::Later()
{
    if (!Shown(panel))
        return;
    // The version is not stored here, so only the time below holds the prompt back.
    answered = true;
    PlayInterfaceSound(laterSound);
    RatePromptStatics& s = Statics();
    // With 23 hours this adds 828,000,000,000 ticks. The widening to int64_t has to come before
    // the multiplication.
    s.nextAskTime = QE::DateTimeAddTicks(QE::EngineClock::get_utcNow(), int64_t(laterHours) * kRateTicksPerHour);
    // The time in memory is now the current one, so ShouldShow in this session uses it without
    // parsing the stored text.
    s.nextAskLoaded = true;
    AppManager::SetString(s.nextAskKey, UtcTimeText::Format(s.nextAskTime));
    AppManager::SaveIfDirty();
}

void RatePrompt::ApplyTexts(RatePromptTexts* texts)
{
    Checked(texts);
    // These replace the component's own address and product id, which are the values Rate reads
    // when it opens the store.
    url = texts->url;
    storeProductId = texts->storeProductId;
    Checked(titleText)->set_text(texts->title);
    Checked(bodyText)->set_text(texts->body);
}

void RatePrompt::ApplyPlatformTexts(int32_t platform)
{
    if (platform == kAndroidPlayer)
        ApplyTexts(androidTexts);
    else if (platform == kIPhonePlayer)
        ApplyTexts(iPhoneTexts);
}

void RatePrompt::Start()
{
    AddClick(firstButton, this, "Rate");
    AddClick(secondButton, this, "Never");
    AddClick(thirdButton, this, "Later");
    // Runs before the sequence starts, so the labels already carry the platform's texts when the
    // panel appears.
    ApplyPlatformTexts(int32_t(QE::Application::get_platform()));
    StartCoroutine(PlaySequence());
}

mrt::corlib::IEnumerator* RatePrompt::PlaySequence()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(Sequence(this).Get());
}

MRT_CLASS(RatePromptTexts, mrt::Object, GameLiterals::kImage, "", "RatePromptTexts")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("url", &RatePromptTexts::url);
    c.Field("storeProductId", &RatePromptTexts::storeProductId);
    c.Field("title", &RatePromptTexts::title);
    c.Field("body", &RatePromptTexts::body);
}

MRT_CLASS(RatePrompt, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RatePrompt")
{
    c.Field("minRuns", &RatePrompt::minRuns);
    c.Field("minRank", &RatePrompt::minRank);
    c.Field("laterHours", &RatePrompt::laterHours);
    c.Field("showSound", &RatePrompt::showSound);
    c.Field("rateSound", &RatePrompt::rateSound);
    c.Field("laterSound", &RatePrompt::laterSound);
    c.Field("neverSound", &RatePrompt::neverSound);
    c.Field("iPhoneTexts", &RatePrompt::iPhoneTexts);
    c.Field("androidTexts", &RatePrompt::androidTexts);
    c.Field("firstButton", &RatePrompt::firstButton, mrt::kFieldPublic, kNeeded);
    c.Field("secondButton", &RatePrompt::secondButton, mrt::kFieldPublic, kNeeded);
    c.Field("thirdButton", &RatePrompt::thirdButton, mrt::kFieldPublic, kNeeded);
    c.Field("titleText", &RatePrompt::titleText, mrt::kFieldPublic, kNeeded);
    c.Field("bodyText", &RatePrompt::bodyText, mrt::kFieldPublic, kNeeded);
    c.Field("panel", &RatePrompt::panel, mrt::kFieldPublic, kNeeded);
    c.Field("url", &RatePrompt::url);
    c.Field("storeProductId", &RatePrompt::storeProductId);
    c.Field("answered", &RatePrompt::answered);
    c.StaticField("answeredVersionKey", &RatePromptStatics::answeredVersionKey);
    c.StaticField("nextAskKey", &RatePromptStatics::nextAskKey);
    c.StaticField("nextAskTime", &RatePromptStatics::nextAskTime);
    c.StaticField("nextAskLoaded", &RatePromptStatics::nextAskLoaded);
    c.StaticConstructor<&RatePrompt::StaticConstructor>();
    c.Method<&RatePrompt::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RatePrompt::ShouldShow>("ShouldShow");
    // Start passes Rate, Never and Later to AddClick as strings, so renaming one of them means
    // changing the name in both places.
    c.Method<&RatePrompt::Rate>("Rate");
    c.Method<&RatePrompt::Never>("Never");
    c.Method<&RatePrompt::Later>("Later");
    c.Method<&RatePrompt::ApplyTexts>("ApplyTexts");
    c.Method<&RatePrompt::ApplyPlatformTexts>("ApplyPlatformTexts");
    c.Method<&RatePrompt::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RatePrompt::PlaySequence>("PlaySequence");
}
} // namespace Game
