#include "game/frontend/menus/RankScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/MissionManager.h"

namespace Game
{
namespace QE = QuarnEngine;

RankScreenStatics& RankScreen::Statics() { return *mrt::StaticFields<RankScreenStatics>(mrt::GetClass<RankScreen>()); }

void RankScreen::UpdatePending() { resultsPending = Checked(MissionManager::get_Instance())->CountCompleted() > 0; }

void RankScreen::Open()
{
    if (get_gameObject()->get_activeInHierarchy() && state != kClosed)
        return;
    Checked(panel)->Show();
    state = kShowing;
}

void RankScreen::Close()
{
    if (state != kShowing && state != kFinished)
        return;
    AppManager::SaveIfDirty();
    Checked(panel)->Hide();
    state = kClosed;
    GameController* controller = GameController::get_Instance();
    if (resultsPending && !(QE::Object::op_Implicit(controller) && controller->get_IsInMenu()))
        Checked(PopupManager::get_Instance())->CheckPopups();
    resultsPending = false;
}

MRT_CLASS(RankScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankScreen")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("panel", &RankScreen::panel);
    c.Field("state", &RankScreen::state, kState);
    c.Field("resultsPending", &RankScreen::resultsPending, kState);
    c.StaticField("Instance", &RankScreenStatics::Instance);
    c.Method<&RankScreen::get_Instance>("get_Instance", kGetter);
    c.Method<&RankScreen::set_Instance>("set_Instance", kGetter);
    c.Method<&RankScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&RankScreen::get_IsOpen>("get_IsOpen", kGetter);
    c.Method<&RankScreen::get_ResultsPending>("get_ResultsPending", kGetter);
    c.Method<&RankScreen::ResetState>("ResetState");
    c.Method<&RankScreen::UpdatePending>("UpdatePending");
    c.Method<&RankScreen::Open>("Open");
    c.Method<&RankScreen::Close>("Close");
}
} // namespace Game
