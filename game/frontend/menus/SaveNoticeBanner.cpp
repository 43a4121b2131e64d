/*
 * A request only records its kind and fills Remaining; Update decides when the panel appears,
 * counts the time down and hides it. Start adds two handlers to the application object's static
 * callbacks and OnDestroy takes the same two out, so both ends must build matching delegates.
 */
#include "game/frontend/menus/SaveNoticeBanner.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/services/AppManager.h"

namespace Game
{
namespace QE = QuarnEngine;

void SaveNoticeBanner::Show(bool success)
{
    Remaining = Duration;
    Success = success;
    // A panel already on screen switches kind at once and runs for the full time again; otherwise
    // Update calls ShowKind when it opens the panel.
    if (Checked(Panel)->get_IsShown())
        ShowKind();
}

void SaveNoticeBanner::ShowKind()
{
    MenuSteps::SetActiveIfAny(SuccessObject, Success);
    MenuSteps::SetActiveIfAny(FailureObject, !Success);
}

void SaveNoticeBanner::Hide()
{
    // Without this, Update would find time left and show the panel again as soon as the title is
    // clear.
    Remaining = 0.0f;
    Checked(Panel)->Hide();
}

GameController::Callback* SaveNoticeBanner::Handler(const char* method)
{
    // Each call makes a new delegate. Removal still finds the earlier one because delegates with
    // the same target and method compare equal, so Subscribe and Unsubscribe must pass the same
    // names.
    return BoundDelegate<GameController::Callback>(this, method, 0);
}

void SaveNoticeBanner::Subscribe()
{
    AppManagerStatics& s = AppManager::Statics();
    // Combining returns a new delegate and leaves the old one unchanged, so the result has to be
    // stored back.
    s.SaveDataFound = static_cast<GameController::Callback*>(mrt::DelegateCombine(s.SaveDataFound, Handler("ShowSuccess")));
    s.SaveDataMerged =
        static_cast<GameController::Callback*>(mrt::DelegateCombine(s.SaveDataMerged, Handler("ShowFailure")));
}

void SaveNoticeBanner::Unsubscribe()
{
    AppManagerStatics& s = AppManager::Statics();
    s.SaveDataFound = static_cast<GameController::Callback*>(mrt::DelegateRemove(s.SaveDataFound, Handler("ShowSuccess")));
    s.SaveDataMerged = static_cast<GameController::Callback*>(mrt::DelegateRemove(s.SaveDataMerged, Handler("ShowFailure")));
}

void SaveNoticeBanner::Update()
{
    GameController* controller = GameController::get_Instance();
    PopupManager* popups = PopupManager::get_Instance();
    // States numbered below the title count as clear too. Both objects are tested for existence
    // before their members are called.
    const bool clear = Exists(controller) && controller->get_State() <= GameController::kStateTitle && Exists(popups) &&
                       !popups->get_IsOpen() && !popups->get_IsShowing();
    if (Remaining > 0.0f && clear)
    {
        if (!Checked(Panel)->get_IsShown())
        {
            Panel->Show();
            ShowKind();
        }
        // Time runs only while the title is clear, which is how a waiting notice keeps its full
        // Duration. When it drops to zero the panel stays up until the next Update takes the other
        // branch.
        Remaining -= QE::Time::get_deltaTime();
    }
    else if (Checked(Panel)->get_IsShown())
        Hide();
}

MRT_CLASS(SaveNoticeBanner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SaveNoticeBanner")
{
    c.Field("Duration", &SaveNoticeBanner::Duration);
    c.Field("Panel", &SaveNoticeBanner::Panel, mrt::kFieldPublic, kNeeded);
    c.Field("SuccessObject", &SaveNoticeBanner::SuccessObject);
    c.Field("FailureObject", &SaveNoticeBanner::FailureObject);
    c.Field("Success", &SaveNoticeBanner::Success);
    c.Field("Remaining", &SaveNoticeBanner::Remaining);
    c.Method<&SaveNoticeBanner::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SaveNoticeBanner::Start>("Start", mrt::kMethodPrivate);
    c.Method<&SaveNoticeBanner::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&SaveNoticeBanner::ShowSuccess>("ShowSuccess");
    c.Method<&SaveNoticeBanner::ShowFailure>("ShowFailure");
    c.Method<&SaveNoticeBanner::Show>("Show");
    c.Method<&SaveNoticeBanner::Hide>("Hide");
    c.Method<&SaveNoticeBanner::Subscribe>("Subscribe");
    c.Method<&SaveNoticeBanner::Unsubscribe>("Unsubscribe");
    c.Method<&SaveNoticeBanner::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
