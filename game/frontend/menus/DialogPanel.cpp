#include "game/frontend/menus/DialogPanel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/controller/GameController.h"

namespace Game
{
void DialogPanel::Open(PanelCallback* callback)
{
    onClick = callback;
    Checked(panel)->Show();
}

bool DialogPanel::get_IsOpen() { return Checked(panel)->get_IsShown(); }

void DialogPanel::OnTouchDown(QuarnEngine::Vector3) { Close(); }

void DialogPanel::Close()
{
    PanelCallback* callback = onClick;
    if (callback == nullptr)
        return;
    // The dialog is closed before the callback runs, so that a callback that
    // opens the dialog again keeps it open with its own callback armed.
    onClick = nullptr;
    Checked(panel)->Hide();
    // What the card covered comes up under the finger: no touch of this
    // frame or the next presses it.
    if (GameController* controller = GameController::get_Instance(); Exists(controller))
        controller->CardClosed();
    callback->Invoke();
}

MRT_CLASS(DialogPanel, MenuButton, GameLiterals::kImage, "", "DialogPanel")
{
    c.Field("panel", &DialogPanel::panel, mrt::kFieldPublic, kNeeded);
    c.Method<&DialogPanel::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&DialogPanel::Open>("Open");
    c.Method<&DialogPanel::get_IsOpen>("get_IsOpen");
    c.Method<&DialogPanel::OnTouchDown>("OnTouchDown", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&DialogPanel::Close>("Close");
}
} // namespace Game
