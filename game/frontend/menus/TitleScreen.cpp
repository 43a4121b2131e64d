/*
 * Moves the screen's transform between two viewport points and keeps IsIn in step with the last
 * request. The public calls pick a point and pass it to SlideTo or SnapTo, which turn it into a
 * world position and drop running tweens before moving.
 */
#include "game/frontend/menus/TitleScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/gameplay/controller/GameController.h"

namespace Game
{
namespace QE = QuarnEngine;

void TitleScreen::SlideTo(QE::Vector3 viewportPoint)
{
    const QE::Vector3 point = Checked(GameController::get_Instance())->InterfaceWorldPoint(viewportPoint);
    QE::Transform* transform = get_transform();
    // A slide still running would go on writing the position and fight the new one, so it is ended
    // first.
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, SlideDuration, TweenConfig::New()->Position(point, false));
}

void TitleScreen::SnapTo(QE::Vector3 viewportPoint)
{
    const QE::Vector3 point = Checked(GameController::get_Instance())->InterfaceWorldPoint(viewportPoint);
    QE::Transform* transform = get_transform();
    // Without this, a running slide would pull the screen away from the snapped place on its next
    // step.
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_position(point);
}

void TitleScreen::SlideIn()
{
    if (IsIn)
        return;
    SlideTo(ShownPoint);
    // Set as the slide starts, not when it arrives, so a SlideOut halfway simply turns the screen
    // back from where it is.
    IsIn = true;
}

// The flag is ignored. Unlike SlideIn there is no early return, so a repeated call starts the
// slide again with its full duration.
void TitleScreen::SlideOut(bool)
{
    SlideTo(HiddenPoint);
    IsIn = false;
}

void TitleScreen::SnapIn()
{
    // No test of IsIn here: a snap during a slide in must still cut it short.
    SnapTo(ShownPoint);
    IsIn = true;
}

void TitleScreen::SnapOut()
{
    SnapTo(HiddenPoint);
    IsIn = false;
}

MRT_CLASS(TitleScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TitleScreen")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("ShownPoint", &TitleScreen::ShownPoint);
    c.Field("HiddenPoint", &TitleScreen::HiddenPoint);
    c.Field("SlideDuration", &TitleScreen::SlideDuration);
    c.Field("IsIn", &TitleScreen::IsIn, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&TitleScreen::Constructor>(".ctor", kGetter);
    c.Method<&TitleScreen::get_IsIn>("get_IsIn", kGetter);
    c.Method<&TitleScreen::SlideIn>("SlideIn");
    c.Method<&TitleScreen::SlideOut>("SlideOut");
    c.Method<&TitleScreen::SnapIn>("SnapIn");
    c.Method<&TitleScreen::SnapOut>("SnapOut");
    c.Method<&TitleScreen::get_InSubScreen>("get_InSubScreen", kGetter);
    c.Method<&TitleScreen::Back>("Back");
}
} // namespace Game
