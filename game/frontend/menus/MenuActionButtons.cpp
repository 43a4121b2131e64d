/*
 * Gives menu buttons their touch-down actions by overriding the base handler, and none of these
 * overrides uses the touch point. The page dot overrides nothing: it swaps two objects to show
 * whether its page is current.
 */
#include "game/frontend/menus/MenuActionButtons.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/gameplay/controller/GameController.h"
#include "scriptapi/app/Application.h"

namespace Game
{
namespace QE = QuarnEngine;

void PanelHideButton::OnTouchDown(QE::Vector3) { Checked(panel)->Hide(); }

void UrlButton::Constructor()
{
    // The base constructor runs first, so the address is added to a button that is already set up.
    MenuButton::Constructor();
    url = mrt::StringNew(GameLiterals::kLinkButtonUrl);
}

void UrlButton::OnTouchDown(QE::Vector3)
{
    Click();
    QE::Application::OpenURL(url);
}

void PageDotButton::SetCurrent(bool current)
{
    // The test reads the old state, so it has to come before the switch below. Setting a dot
    // current again while it is showing does not pop it a second time.
    if (current && !Checked(currentObject)->get_activeInHierarchy())
    {
        QE::Transform* transform = get_transform();
        // The punch is relative to the scale it starts from. Without the reset and the removal of
        // running tweens, a punch cut short would leave its scale behind as the new base.
        transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
        TweenManager::KillAllTweensWithTarget(transform);
        TweenManager::To(transform, 0.5f,
                         TweenConfig::New()->Scale(QE::Vector3(0.2f, 0.2f, 0.2f), true)->SetEaseType(EaseType::Punch));
    }
    Checked(currentObject)->SetActive(current);
    Checked(otherObject)->SetActive(!current);
}

void PausedTouchButton::OnTouchDown(QE::Vector3)
{
    Click();
    // A button with no linked one only clicks, paused or not.
    if (Checked(GameController::get_Instance())->get_IsPaused() && QE::Object::op_Implicit(linkedButton))
        MenuButton::CallOnTouchDown(linkedButton, QE::Vector3(0.0f, 0.0f, 0.0f));
}

void ExitRunButton::OnTouchDown(QE::Vector3)
{
    Click();
    // Comes before the exit, so that the button's pending calls are cancelled before the run is
    // left.
    Release();
    Checked(GameController::get_Instance())->ExitRun(2);
}

namespace
{
// Virtual without the new-slot flag: the method takes over the base class's slot, so a call made
// through MenuButton reaches the override.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(PanelHideButton, MenuButton, GameLiterals::kImage, "", "PanelHideButton")
{
    c.Field("panel", &PanelHideButton::panel);
    c.Method<&PanelHideButton::Constructor>(".ctor", kCtor);
    c.Method<&PanelHideButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(UrlButton, MenuButton, GameLiterals::kImage, "", "UrlButton")
{
    c.Field("url", &UrlButton::url);
    c.Method<&UrlButton::Constructor>(".ctor", kCtor);
    c.Method<&UrlButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(PageDotButton, MenuButton, GameLiterals::kImage, "", "PageDotButton")
{
    c.Field("currentObject", &PageDotButton::currentObject, mrt::kFieldPublic, kNeeded);
    c.Field("otherObject", &PageDotButton::otherObject, mrt::kFieldPublic, kNeeded);
    c.Field("pageIndex", &PageDotButton::pageIndex);
    c.Method<&PageDotButton::Constructor>(".ctor", kCtor);
    c.Method<&PageDotButton::SetCurrent>("SetCurrent");
    c.Method<&PageDotButton::get_PageIndex>("get_PageIndex", kGetter);
    c.Method<&PageDotButton::set_PageIndex>("set_PageIndex", kGetter);
    // Registered although its body is empty, so the operation can still be found by name.
    c.Method<&PageDotButton::OnPageShown>("OnPageShown");
}

MRT_CLASS(PausedTouchButton, MenuButton, GameLiterals::kImage, "", "PausedTouchButton")
{
    c.Field("linkedButton", &PausedTouchButton::linkedButton);
    c.Method<&PausedTouchButton::Constructor>(".ctor", kCtor);
    c.Method<&PausedTouchButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(ExitRunButton, MenuButton, GameLiterals::kImage, "", "ExitRunButton")
{
    c.Method<&ExitRunButton::Constructor>(".ctor", kCtor);
    c.Method<&ExitRunButton::OnTouchDown>("OnTouchDown", kOverride);
}
} // namespace Game
