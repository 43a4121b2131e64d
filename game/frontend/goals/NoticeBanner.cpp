/*
 * Runs a two-step cycle on delayed calls: ShowNext takes the oldest notice and schedules Hide, and
 * Hide schedules ShowNext, until ShowNext finds the queue empty and switches the object off.
 * Enqueue starts the cycle only from idle, which is when isShowing and isHiding are both false.
 * CancelSteps runs before each new step is scheduled, so at most one is pending.
 */
#include "game/frontend/goals/NoticeBanner.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/Goal.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
QE::Vector3 WorldPoint(QE::Vector3 viewportPoint)
{
    return Checked(GameController::get_Instance())->InterfaceWorldPoint(viewportPoint);
}
} // namespace

NoticeBannerStatics& NoticeBanner::Statics()
{
    return *mrt::StaticFields<NoticeBannerStatics>(mrt::GetClass<NoticeBanner>());
}

void NoticeBanner::Constructor()
{
    moveTime = 0.5f;
    showTime = 3.0f;
    hideTime = 0.5f;
    queue = NewList<Goal>();
}

void NoticeBanner::CancelSteps()
{
    CancelInvoke(mrt::StringNew(GameLiterals::kBannerHide));
    CancelInvoke(mrt::StringNew(GameLiterals::kBannerShowNext));
}

void NoticeBanner::Enqueue(Goal* notice)
{
    ListAdd(queue, notice);
    // A notice on display, or one sliding out with the next step scheduled:
    // the banner comes to this one by itself.
    if (isShowing || isHiding)
        return;
    QE::GameObject* object = get_gameObject();
    // ShowNext switches the object off when the queue runs dry, so it has to come back on before a
    // notice can be seen.
    if (!object->get_activeInHierarchy())
        object->SetActive(true);
    ShowNext();
    Checked(GameController::get_Instance())->HideBonusPanels();
}

void NoticeBanner::ShowNext()
{
    isHiding = false;
    if (ListCount(queue) == 0)
    {
        get_gameObject()->SetActive(false);
        return;
    }
    Goal* notice = Checked(ListAt(queue, 0));
    Checked(label)->set_Text(notice->GetText());
    label->set_Scale(notice->TextScale);
    QE::Transform* transform = get_transform();
    // A wobble killed midway would leave the banner tilted, so each notice starts upright.
    transform->set_rotation(QE::Quaternion::get_identity());
    ListRemoveAt(queue, 0);

    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, moveTime, TweenConfig::New()->Position(WorldPoint(shownViewport), false));
    TweenManager::To(transform, 1.0f,
                     TweenConfig::New()->EulerAngles(QE::Vector3(0.0f, 0.0f, 10.0f), false)->SetEaseType(EaseType::Punch));
    // One pending step at a time: a hide left from an earlier notice must
    // not cut this one short.
    CancelSteps();
    // The wait counts from the start of the slide-in: with the constructor's values Hide runs
    // after 0.5 + 3.0 = 3.5 seconds, and the next notice follows 0.5 seconds later.
    Invoke(mrt::StringNew(GameLiterals::kBannerHide), moveTime + showTime);
    isShowing = true;
}

void NoticeBanner::Hide()
{
    if (!isShowing)
        return;
    QE::Transform* transform = get_transform();
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, hideTime, TweenConfig::New()->Position(WorldPoint(hiddenViewport), false));
    CancelSteps();
    Invoke(mrt::StringNew(GameLiterals::kBannerShowNext), hideTime);
    // From here get_IsShowing answers false although the banner is still sliding; isHiding is what
    // keeps Enqueue from starting a second cycle.
    isShowing = false;
    isHiding = true;
}

void NoticeBanner::HideAll()
{
    // Clearing comes first so that the ShowNext behind the slide-out finds nothing and switches
    // the banner off.
    ListClear(queue);
    Hide();
}

void NoticeBanner::HideNow()
{
    // The world point comes from the game controller, so without a live one the banner is switched
    // off where it is.
    if (QE::Object::op_Implicit(GameController::get_Instance()))
        get_transform()->set_position(WorldPoint(hiddenViewport));
    CancelSteps();
    get_gameObject()->SetActive(false);
    isShowing = false;
    isHiding = false;
}

MRT_CLASS(NoticeBanner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NoticeBanner")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("label", &NoticeBanner::label, mrt::kFieldPublic, kNeeded);
    c.Field("moveTime", &NoticeBanner::moveTime);
    c.Field("showTime", &NoticeBanner::showTime);
    c.Field("hideTime", &NoticeBanner::hideTime);
    c.Field("shownViewport", &NoticeBanner::shownViewport);
    c.Field("hiddenViewport", &NoticeBanner::hiddenViewport);
    c.Field("isShowing", &NoticeBanner::isShowing, kRunTime);
    c.Field("isHiding", &NoticeBanner::isHiding, kRunTime);
    c.Field("queue", &NoticeBanner::queue, kRunTime);
    c.StaticField("Instance", &NoticeBannerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&NoticeBanner::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NoticeBanner::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&NoticeBanner::get_IsShowing>("get_IsShowing", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NoticeBanner::Enqueue>("Enqueue");
    // Invoke looks methods up by name, so these two must be registered under the same literals
    // that CancelSteps and the scheduling calls use.
    c.Method<&NoticeBanner::ShowNext>(GameLiterals::kBannerShowNext);
    c.Method<&NoticeBanner::Hide>(GameLiterals::kBannerHide);
    c.Method<&NoticeBanner::HideAll>("HideAll");
    c.Method<&NoticeBanner::HideNow>("HideNow");
}
} // namespace Game
