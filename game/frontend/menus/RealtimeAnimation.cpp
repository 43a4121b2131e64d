/*
 * Drives an animation clip by hand: Play puts it at its first frame, and each Update moves its
 * time on by the real time that has passed. The state pointer tells whether a clip is running, and
 * the shown flag tells what happens when it ends. Show and Hide change that flag at once, well
 * before their clip is over.
 */
#include "game/frontend/menus/RealtimeAnimation.h"
#include "game/GameLiterals.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

RealtimeAnimationStatics& RealtimeAnimation::Statics()
{
    return *mrt::StaticFields<RealtimeAnimationStatics>(mrt::GetClass<RealtimeAnimation>());
}

void RealtimeAnimation::Constructor()
{
    showClip = mrt::StringNew(GameLiterals::kShowClipName);
    hideClip = mrt::StringNew(GameLiterals::kHideClipName);
}

void RealtimeAnimation::Register()
{
    Statics().instance = this;
    get_gameObject()->SetActive(false);
}

void RealtimeAnimation::Show()
{
    if (shown)
        return;
    // The object has to be on before the clip starts, since Register or a finished hide clip has
    // left it off.
    get_gameObject()->SetActive(true);
    Play(showClip);
    shown = true;
}

void RealtimeAnimation::Hide()
{
    if (!shown)
        return;
    Play(hideClip);
    // The object stays active so that the hide clip can be seen. Update switches it off when the
    // clip ends.
    shown = false;
}

void RealtimeAnimation::Play(mrt::String* clipName)
{
    QE::Animation* animation = get_gameObject()->GetComponent<QE::Animation>();
    if (animation == nullptr)
        mrt::RaiseNullReference();
    animation->Play(clipName);
    state = animation->get_Item(clipName);
    if (state == nullptr)
        mrt::RaiseNullReference();
    state->set_time(0.0f);
    // Applies the first frame right away, so the previous pose is not seen until the next Update.
    animation->Sample();
    // The clock starts here, so the first Update adds only the time since this call.
    lastTime = QE::Time::get_realtimeSinceStartup();
}

void RealtimeAnimation::Update()
{
    if (state == nullptr)
        return;
    const float now = QE::Time::get_realtimeSinceStartup();
    // For example, a clip at 0.20 with lastTime 10.00 and now 10.05 moves to 0.25.
    const float time = state->get_time() + (now - lastTime);
    state->set_time(time);
    if (time < state->get_length())
    {
        lastTime = now;
        return;
    }
    // Clearing the state makes later updates return at once. A Show during the hide clip has set
    // shown again and replaced the state, so the object then stays on.
    state = nullptr;
    if (!shown)
        get_gameObject()->SetActive(false);
}

MRT_CLASS(RealtimeAnimation, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RealtimeAnimation")
{
    c.Field("showClip", &RealtimeAnimation::showClip);
    c.Field("hideClip", &RealtimeAnimation::hideClip);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("shown", &RealtimeAnimation::shown, kRunTime);
    c.Field("state", &RealtimeAnimation::state, kRunTime);
    c.Field("lastTime", &RealtimeAnimation::lastTime, kRunTime);
    c.StaticField("instance", &RealtimeAnimationStatics::instance, mrt::kFieldPrivate);
    c.Method<&RealtimeAnimation::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RealtimeAnimation::Register>("Register");
    c.Method<&RealtimeAnimation::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RealtimeAnimation::Update>("Update", mrt::kMethodPrivate);
    c.Method<&RealtimeAnimation::get_Instance>("get_Instance");
    c.Method<&RealtimeAnimation::Show>("Show");
    c.Method<&RealtimeAnimation::Hide>("Hide");
    c.Method<&RealtimeAnimation::Play>("Play");
}
} // namespace Game
