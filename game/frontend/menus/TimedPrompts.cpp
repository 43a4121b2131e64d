/*
 * Drives the title-screen prompts as coroutines started from each Start method. The button
 * handlers never touch the running sequence: they set the dismissed flag, which the pulse loop
 * polls once per frame, and the loop's end leads into hiding the panel and restoring the title.
 * For the sign-in prompt, the social service's answer arrives in OnSignInResult, and both a
 * success and the close button end in Later, which stores the next ask time. The registrations at
 * the end matter to control flow, because hooks, click handlers and the answer handler are bound
 * by method name.
 */
#include "game/frontend/menus/TimedPrompts.h"
#include "game/SaturatingSum.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/SocialService.h"
#include "game/services/SoundAsset.h"
#include "game/services/UtcTimeText.h"
#include "scriptapi/app/EngineClock.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
// DateTime ticks are 100 ns, so a day is 10,000,000 * 86,400 = 864,000,000,000 ticks. That is
// beyond 32 bits, hence the 64-bit type.
constexpr int64_t kPromptTicksPerDay = int64_t(10000000) * 86400;

GameController* Controller() { return Checked(GameController::get_Instance()); }

// 3 s while the game is still starting up, 1 s afterwards.
float FirstWait() { return Controller()->get_IsBeforeMenus() ? 3.0f : 1.0f; }

void HideTitleShowPanel(MenuPanel* panel)
{
    Checked(Checked(Controller()->titleObject)->get_Panel())->Hide();
    Checked(panel)->Show();
}

// The title panel back with its effects stopped, then the next popup.
void RestoreTitle()
{
    TitleObject* title = Checked(Controller()->titleObject);
    Checked(title->get_Panel())->Show();
    title->StopEffects();
    Checked(PopupManager::get_Instance())->CheckPopups();
}

// Swings between 0.9 and 1.1 with a period of about 2.1 s (2π / 3). At t = 0 the result is exactly
// 1, so a pulse starts without a jump.
float PulseScale(float t) { return std::sin(3.0f * t) * 0.1f + 1.0f; }

void SetPulse(QE::Transform* target, float t)
{
    // The scale is absolute, not a factor on the target's own scale, so a pulsed object should
    // have a resting scale of 1 on each axis.
    const float s = PulseScale(t);
    Checked(target)->set_localScale(QE::Vector3(s, s, s));
}

// The lookup is by registered name with no parameters, so renaming a hook means changing its
// registration and its caller together.
const mrt::MethodInfo* HookMethod(const char* name)
{
    return RequiredMethod(mrt::GetClass<TimedPrompt>(), name, 0);
}

mrt::Coroutine TimedSequence(TimedPrompt* self)
{
    co_yield QE::WaitForSeconds::New(FirstWait());
    HideTitleShowPanel(self->panel);
    // The wait covers the panel's slide-in plus extraWait: a ShowDuration of 0.5 with the default
    // extraWait of 2 starts the pulse 2.5 s after the panel begins to show.
    co_yield QE::WaitForSeconds::New(self->panel->ShowDuration + self->extraWait);
    TimedPrompt::CallOnShown(self);
    // If dismissed is already set here, the loop is skipped, yet OnShown and OnDismissed both
    // still run, in that order.
    for (float t = 0.0f; !self->dismissed;)
    {
        t += QE::Time::get_deltaTime();
        // The target is optional and is tested again each frame; without one the loop just waits
        // for the dismissal.
        if (Exists(self->pulseTarget))
            SetPulse(self->pulseTarget, t);
        // A zero wait resumes on the next frame, which makes this a per-frame update.
        co_yield QE::WaitForSeconds::New(0.0f);
    }
    TimedPrompt::CallOnDismissed(self);
    Checked(self->panel)->Hide();
    // The title returns only after the slide-out has had its full time, so the two panels don't
    // overlap.
    co_yield QE::WaitForSeconds::New(self->panel->HideDuration);
    RestoreTitle();
}

// The notice and sign-in prompts share their sequence: the close button
// appears after the panel and pulses until the prompt is dismissed.
template<class P>
mrt::Coroutine ButtonSequence(P* self)
{
    co_yield QE::WaitForSeconds::New(FirstWait());
    HideTitleShowPanel(self->panel);
    PlayInterfaceSound(self->showSound);
    co_yield QE::WaitForSeconds::New(3.0f);
    // Start hid this button, so a player can't close the prompt during the first seconds. If
    // dismissed was set meanwhile, for instance by a successful sign-in, the loop below is skipped
    // and the button is hidden again in the same step.
    Checked(self->closeButton)->get_gameObject()->SetActive(true);
    PlayInterfaceSound(self->buttonSound);
    for (float t = 0.0f; !self->dismissed;)
    {
        t += QE::Time::get_deltaTime();
        SetPulse(Checked(self->closeButton)->get_transform(), t);
        co_yield QE::WaitForSeconds::New(0.0f);
    }
    Checked(self->closeButton)->get_gameObject()->SetActive(false);
    Checked(self->panel)->Hide();
    // A fixed half second here, where TimedSequence uses the panel's own HideDuration; a panel
    // with a slower slide-out would still be moving when the title returns.
    co_yield QE::WaitForSeconds::New(0.5f);
    RestoreTitle();
}

template<class P>
void AddClick(MenuButton* button, P* target, const char* method)
{
    Checked(button);
    // Combining keeps handlers that are already on the button and runs them first. Each call adds
    // one more, so this belongs in Start, which runs once per instance. The method must be
    // registered under this name without parameters.
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(target, method, 0));
}
} // namespace

// The C++ hooks are not virtual, so calling prompt->OnShown() directly would always run the empty
// base body. Going through the runtime's virtual call reaches a subclass's override.
void TimedPrompt::CallOnShown(TimedPrompt* prompt) { mrt::CallVirtual<void>(HookMethod("OnShown"), prompt); }
void TimedPrompt::CallOnDismissed(TimedPrompt* prompt) { mrt::CallVirtual<void>(HookMethod("OnDismissed"), prompt); }

void TimedPrompt::Start() { StartCoroutine(PlaySequence()); }

mrt::corlib::IEnumerator* TimedPrompt::PlaySequence()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(TimedSequence(this).Get());
}

void NoticePrompt::Start()
{
    // AddClick also checks the button, which is why the next line can use it unchecked.
    AddClick(closeButton, this, "Dismiss");
    closeButton->get_gameObject()->SetActive(false);
    StartCoroutine(PlaySequence());
}

mrt::corlib::IEnumerator* NoticePrompt::PlaySequence()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(ButtonSequence(this).Get());
}

SignInPromptStatics& SignInPrompt::Statics()
{
    return *mrt::StaticFields<SignInPromptStatics>(mrt::GetClass<SignInPrompt>());
}

void SignInPrompt::StaticConstructor()
{
    // Only the two preference keys are set up here; nextAskTime gets its value in Later.
    SignInPromptStatics* s = static_cast<SignInPromptStatics*>(mrt::GetClass<SignInPrompt>()->staticFields);
    s->nextAskKey = mrt::StringNew(L::kSignInNextAskKey);
    s->askCountKey = mrt::StringNew(L::kSignInAskCountKey);
}

void SignInPrompt::Constructor()
{
    maxAsks = 5;
    laterDays = 7;
}

void SignInPrompt::Start()
{
    // Closing the prompt counts as an answer too: it postpones the next ask just as a successful
    // sign-in does.
    AddClick(closeButton, this, "Later");
    AddClick(signInButton, this, "SignIn");
    closeButton->get_gameObject()->SetActive(false);
    StartCoroutine(PlaySequence());
}

mrt::corlib::IEnumerator* SignInPrompt::PlaySequence()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(ButtonSequence(this).Get());
}

void SignInPrompt::SignIn()
{
    SocialService* social = Checked(SocialService::get_Instance());
    // One handler per awaited answer: repeated taps while an answer is on its
    // way must not record the prompt as answered more than once.
    if (!awaitingAnswer)
    {
        awaitingAnswer = true;
        // The handler is added before Authenticate, so an answer delivered during that call would
        // still reach OnSignInResult. Later taps repeat the request but not the subscription.
        social->add_AuthenticationFinished(BoundDelegate<SocialResultHandler>(this, "OnSignInResult", 1));
    }
    social->Authenticate(true);
}

void SignInPrompt::OnSignInResult(bool success)
{
    // Success dismisses the prompt through Later. Failure leaves dismissed unset, so the pulse
    // loop goes on and the player can try again.
    if (success)
    {
        PlayInterfaceSound(successSound);
        Later();
    }
    else
    {
        QE::Transform* target = Checked(signInButton)->get_transform();
        // A shake left over from an earlier failure is stopped and its tilt undone first;
        // otherwise the new shake would start from a rotated button.
        TweenManager::KillAllTweensWithTarget(target);
        target->set_localRotation(QE::Quaternion::get_identity());
        TweenManager::To(target, 0.3f, TweenConfig::New()->Shake(QE::Vector3(0.0f, 0.0f, 25.0f), 4, 1, false));
        PlayInterfaceSound(failSound);
    }
    // The service is fetched again and tested, as it may no longer exist at this point. The flag
    // is cleared either way, so the next tap subscribes anew.
    if (SocialService* social = SocialService::get_Instance(); Exists(social))
        social->remove_AuthenticationFinished(BoundDelegate<SocialResultHandler>(this, "OnSignInResult", 1));
    awaitingAnswer = false;
}

void SignInPrompt::Later()
{
    dismissed = true;
    SignInPromptStatics& s = Statics();
    // With laterDays at 7 this adds 6,048,000,000,000 ticks to the current UTC time. The cast
    // comes before the multiplication to keep the product in 64 bits.
    s.nextAskTime = QE::DateTimeAddTicks(QE::EngineClock::get_utcNow(), int64_t(laterDays) * kPromptTicksPerDay);
    AppManager::SetString(s.nextAskKey, UtcTimeText::Format(s.nextAskTime));
    AppManager::SaveIfDirty();
    // A count at the int32 maximum stays there instead of wrapping to a negative number.
    SetAskCount(SaturatingAdd(GetAskCount(), 1));
}

int32_t SignInPrompt::GetAskCount() { return AppManager::GetInt(Statics().askCountKey); }
void SignInPrompt::SetAskCount(int32_t count) { AppManager::SetInt(Statics().askCountKey, count); }

MRT_CLASS(TimedPrompt, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TimedPrompt")
{
    c.Field("panel", &TimedPrompt::panel);
    c.Field("pulseTarget", &TimedPrompt::pulseTarget);
    c.Field("extraWait", &TimedPrompt::extraWait);
    c.Field("dismissed", &TimedPrompt::dismissed);
    c.Method<&TimedPrompt::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TimedPrompt::get_Dismissed>("get_Dismissed", kGetter);
    c.Method<&TimedPrompt::set_Dismissed>("set_Dismissed", kGetter);
    c.Method<&TimedPrompt::Start>("Start", mrt::kMethodPrivate);
    // Both hooks open new virtual slots, which is what lets CallVirtual find a subclass's version.
    c.Method<&TimedPrompt::OnShown>("OnShown", kNewVirtual);
    c.Method<&TimedPrompt::OnDismissed>("OnDismissed", kNewVirtual);
    c.Method<&TimedPrompt::PlaySequence>("PlaySequence");
}

MRT_CLASS(NoticePrompt, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NoticePrompt")
{
    c.Field("showSound", &NoticePrompt::showSound);
    c.Field("closeButton", &NoticePrompt::closeButton, mrt::kFieldPublic, kNeeded);
    c.Field("buttonSound", &NoticePrompt::buttonSound);
    c.Field("panel", &NoticePrompt::panel, mrt::kFieldPublic, kNeeded);
    c.Field("showCount", &NoticePrompt::showCount);
    c.Field("dismissed", &NoticePrompt::dismissed);
    c.Method<&NoticePrompt::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NoticePrompt::get_Dismissed>("get_Dismissed", kGetter);
    c.Method<&NoticePrompt::set_Dismissed>("set_Dismissed", kGetter);
    c.Method<&NoticePrompt::Dismiss>("Dismiss");
    c.Method<&NoticePrompt::Start>("Start", mrt::kMethodPrivate);
    c.Method<&NoticePrompt::PlaySequence>("PlaySequence");
}

MRT_CLASS(SignInPrompt, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SignInPrompt")
{
    c.Field("maxAsks", &SignInPrompt::maxAsks);
    c.Field("laterDays", &SignInPrompt::laterDays);
    c.Field("showSound", &SignInPrompt::showSound);
    c.Field("closeButton", &SignInPrompt::closeButton);
    c.Field("buttonSound", &SignInPrompt::buttonSound);
    c.Field("signInButton", &SignInPrompt::signInButton);
    c.Field("successSound", &SignInPrompt::successSound);
    c.Field("failSound", &SignInPrompt::failSound);
    c.Field("panel", &SignInPrompt::panel);
    c.Field("dismissed", &SignInPrompt::dismissed);
    // Kept out of the serialized data, since a stored true would make SignIn skip adding its
    // handler.
    c.Field("awaitingAnswer", &SignInPrompt::awaitingAnswer, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("nextAskKey", &SignInPromptStatics::nextAskKey);
    c.StaticField("askCountKey", &SignInPromptStatics::askCountKey);
    c.StaticField("nextAskTime", &SignInPromptStatics::nextAskTime);
    c.StaticConstructor<&SignInPrompt::StaticConstructor>();
    c.Method<&SignInPrompt::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SignInPrompt::get_Dismissed>("get_Dismissed", kGetter);
    c.Method<&SignInPrompt::set_Dismissed>("set_Dismissed", kGetter);
    c.Method<&SignInPrompt::Start>("Start", mrt::kMethodPrivate);
    c.Method<&SignInPrompt::SignIn>("SignIn");
    // The name and the single bool parameter must match the BoundDelegate calls in SignIn and
    // OnSignInResult.
    c.Method<&SignInPrompt::OnSignInResult>("OnSignInResult");
    c.Method<&SignInPrompt::Later>("Later");
    c.Method<&SignInPrompt::GetAskCount>("GetAskCount", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&SignInPrompt::SetAskCount>("SetAskCount", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&SignInPrompt::ShouldShow>("ShouldShow", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&SignInPrompt::PlaySequence>("PlaySequence");
}
} // namespace Game
