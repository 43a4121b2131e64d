/*
 * Passes touches on to the game controller, the link opener and the cloud binding, and keeps one
 * button's display in step with the file store. The handlers replace MenuButton's virtual ones.
 * Only CloudStatusButton has state of its own that changes here: its Update polls every frame and
 * redraws when the computed status differs from the stored one, and a drag resets that status to
 * force a redraw.
 */
#include "game/frontend/menus/ActionButtons.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PromoLink.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/FileStore.h"
#include "game/services/ICloudBinding.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

void PlayButton::OnTouchDown(QE::Vector3)
{
    Release();
    Checked(GameController::get_Instance())->StartRun();
    Checked(ViewSpawner::get_Instance())->set_IsActive(true);
}

void ExitButton::OnTouchDown(QE::Vector3)
{
    Click();
    Release();
    GameController* controller = Checked(GameController::get_Instance());
    if (controller->get_IsInMenu())
        controller->SetMenuOpen(false);
    else
        controller->ExitRun(0);
}

void LinkButton::Constructor()
{
    MenuButton::Constructor();
    url = mrt::StringNew(L::kLinkButtonUrl);
    fallbackUrl = mrt::StringNew(L::kLinkButtonFallbackUrl);
}

void LinkButton::OnTouchDown(QE::Vector3)
{
    Click();
    PromoLink::OpenUrlNative(url, fallbackUrl);
}

QE::GameObject* CloudStatusButton::GetStateObject()
{
    switch (status)
    {
    case 1:
        return statusObject1;
    case 2:
        return statusObject2;
    case 3:
        return statusObject3;
    default:
        return nullptr;
    }
}

void CloudStatusButton::OnTouchDown(QE::Vector3)
{
    QE::Debug::Log(mrt::StringNew(L::kCloudSyncLog));
    // The touch only requests a synchronisation; the display changes when a later Update computes
    // another status.
    ICloudBinding::Synchronize();
    Click();
}

void CloudStatusButton::OnTouchMove(QE::Vector3 worldDelta)
{
    MenuButton::OnTouchMove(worldDelta);
    MenuSteps::SetActiveIfAny(statusBadge, false);
    MenuSteps::SetActiveIfAny(Checked(label)->get_gameObject(), false);
    // Update computes only 1 to 3, so 0 is sure to differ and the next frame redraws even an
    // unchanged status.
    status = 0;
}

void CloudStatusButton::Update()
{
    FileStore* store = Checked(FileStore::get_Instance());
    int32_t next = 0;
    // The order of the tests decides: without an available cloud the status is 3 whatever the
    // network does, and offline it is 1 without asking about downloads.
    if (!FileStore::CallIsCloudAvailable(store))
        next = 3;
    else if (int32_t(QE::Application::get_internetReachability()) == 0)
        next = 1;
    else
        next = FileStore::CallIsCloudDownloadPending(store) ? 1 : 2;
    if (next == status)
        return;
    MenuSteps::SetActiveIfAny(GetStateObject(), false);
    status = next;
    // The texts are indexed from 0: status 2 reads entry 1. The status cannot be 0 here, since
    // next starts at 0 but every branch above overwrites it.
    Checked(label)->set_Text(mrt::StringNew(L::kCloudStatusTexts[status - 1]));
    // After a drag the old status is forgotten and GetStateObject gives null, so setting all three
    // is what turns off an object left on from before.
    MenuSteps::SetActiveIfAny(statusObject1, status == 1);
    MenuSteps::SetActiveIfAny(statusObject2, status == 2);
    MenuSteps::SetActiveIfAny(statusObject3, status == 3);
    MenuSteps::SetActiveIfAny(statusBadge, true);
    MenuSteps::SetActiveIfAny(label->get_gameObject(), true);
}

namespace
{
// Without the new-slot flag the method takes over the base class's virtual slot of the same name
// instead of adding one.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(PlayButton, MenuButton, GameLiterals::kImage, "", "PlayButton")
{
    c.Method<&PlayButton::Constructor>(".ctor", kCtor);
    c.Method<&PlayButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(ExitButton, MenuButton, GameLiterals::kImage, "", "ExitButton")
{
    c.Method<&ExitButton::Constructor>(".ctor", kCtor);
    c.Method<&ExitButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(LinkButton, MenuButton, GameLiterals::kImage, "", "LinkButton")
{
    c.Field("url", &LinkButton::url);
    c.Field("fallbackUrl", &LinkButton::fallbackUrl);
    c.Method<&LinkButton::Constructor>(".ctor", kCtor);
    c.Method<&LinkButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(CloudStatusButton, MenuButton, GameLiterals::kImage, "", "CloudStatusButton")
{
    c.Field("label", &CloudStatusButton::label);
    c.Field("statusBadge", &CloudStatusButton::statusBadge);
    c.Field("statusObject2", &CloudStatusButton::statusObject2);
    c.Field("statusObject1", &CloudStatusButton::statusObject1);
    c.Field("statusObject3", &CloudStatusButton::statusObject3);
    // Not serialized, so the status is not stored with the button's settings.
    c.Field("status", &CloudStatusButton::status, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&CloudStatusButton::Constructor>(".ctor", kCtor);
    c.Method<&CloudStatusButton::GetStateObject>("GetStateObject");
    c.Method<&CloudStatusButton::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&CloudStatusButton::OnTouchMove>("OnTouchMove", kOverride);
    c.Method<&CloudStatusButton::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
