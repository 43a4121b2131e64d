#include "game/frontend/menus/PopupManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/gameplay/controller/GameController.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;

PopupManagerStatics& PopupManager::Statics()
{
    return *mrt::StaticFields<PopupManagerStatics>(mrt::GetClass<PopupManager>());
}

void PopupManager::Constructor()
{
    CurrentPages = NewList<mrt::String>();
    ExtraGroups = NewList<PopupPageGroup>();
}

void PopupManager::OpenKind(int32_t kind)
{
    CurrentKind = kind;
    IsAutomatic = false;
    Open();
}

void PopupManager::Open()
{
    QE::GameObject* own = get_gameObject();
    if (!own->get_activeInHierarchy())
        own->SetActive(true);
    Checked(Panel)->Show();
    if (!IsAutomatic)
        if (GameController* controller = GameController::get_Instance(); QE::Object::op_Implicit(controller))
            controller->HidePanels(controller->titlePanels);
}

void PopupManager::AddPageGroup(PopupPageGroup* group) { ListAdd(Checked(ExtraGroups), group); }

void PopupManager::RemovePageGroup(PopupPageGroup* group)
{
    const int32_t index = ListIndexOf(Checked(ExtraGroups), group);
    if (index >= 0)
        ListRemoveAt(ExtraGroups, index);
}

void PopupManager::CheckPopups() { IsAutomatic = false; }

void PopupManager::Refresh()
{
    if (get_IsOpen())
        CheckPopups();
    else
        Checked(Panel)->Hide();
}

void PopupManager::SetPage(int32_t page) { Page = std::clamp(page, 0, ListCount(CurrentPages)); }

bool PopupManager::get_IsOpen() { return Checked(Panel)->get_IsShown(); }

mrt::String* PopupManager::get_LastPopupId() { return mrt::StringNew(GameLiterals::kEmptyPopupId); }

void PopupManager::CloseViewer()
{
    if (!get_IsOpen())
        return;
    if (CurrentKind != 0)
        CheckPopups();
    Panel->Hide();
    if (IsAutomatic)
        return;
    Checked(GameController::get_Instance())->RestoreTitle();
}

MRT_LIST_INSTANCE(Game::PopupPageGroup*)

MRT_CLASS(PopupPageGroup, mrt::Object, GameLiterals::kImage, "", "PopupManager/PopupPageGroup")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Owner", &PopupPageGroup::Owner);
    c.Field("Kind", &PopupPageGroup::Kind);
    c.Field("Pages", &PopupPageGroup::Pages);
}

MRT_CLASS(PopupManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PopupManager")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("Panel", &PopupManager::Panel);
    c.Field("ExtraGroups", &PopupManager::ExtraGroups, kState);
    c.Field("CurrentPages", &PopupManager::CurrentPages, kState);
    c.Field("Page", &PopupManager::Page, kState);
    c.Field("IsAutomatic", &PopupManager::IsAutomatic, kState);
    c.Field("CurrentKind", &PopupManager::CurrentKind, kState);
    c.StaticField("Instance", &PopupManagerStatics::Instance);
    c.Method<&PopupManager::Constructor>(".ctor", kGetter);
    c.Method<&PopupManager::get_Instance>("get_Instance", kGetter);
    c.Method<&PopupManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&PopupManager::CheckPopups>("CheckPopups");
    c.Method<&PopupManager::Refresh>("Refresh");
    c.Method<&PopupManager::SetPage>("SetPage");
    c.Method<&PopupManager::get_Page>("get_Page", kGetter);
    c.Method<&PopupManager::get_IsOpen>("get_IsOpen", kGetter);
    c.Method<&PopupManager::get_IsShowing>("get_IsShowing", kGetter);
    c.Method<&PopupManager::get_LastPopupId>("get_LastPopupId", kGetter);
    c.Method<&PopupManager::CloseViewer>("CloseViewer");
    c.Method<&PopupManager::OpenKind>("OpenKind");
    c.Method<&PopupManager::Open>("Open");
    c.Method<&PopupManager::AddPageGroup>("AddPageGroup");
    c.Method<&PopupManager::RemovePageGroup>("RemovePageGroup");
}
} // namespace Game
