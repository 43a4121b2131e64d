#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
GameControllerStatics& GameController::Statics()
{
    mrt::Class* klass = mrt::GetClass<GameController>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<GameControllerStatics>(klass);
}

void GameController::StaticConstructor()
{
    GameControllerStatics& statics = *mrt::StaticFields<GameControllerStatics>(mrt::GetClass<GameController>());
    statics.MaxTouches = 10;
}

void GameStateChangedHandler::Invoke(int32_t state)
{
    void* args[1] = {&state};
    mrt::InvokeDelegate(this, args);
}

void GameController::Constructor()
{
    touchButtons = NewList<MenuButton>();
    pendingLoads = NewList<mrt::String>();
    const int32_t slots = Statics().MaxTouches;
    dragSlots = mrt::ArrayNewOf<DragRecord*>(mrt::GetClass<DragRecord>(), slots);
    for (int32_t i = 0; i < slots; ++i)
        dragSlots->Items()[i] = DragRecord::New();
}

void GameController::Awake()
{
    Statics().Instance = this;
}

void GameController::RegisterTouchButton(MenuButton* button) { ListAdd(touchButtons, button); }

void GameController::UnregisterTouchButton(MenuButton* button)
{
    const int32_t index = ListIndexOf(touchButtons, button);
    if (index >= 0)
        ListRemoveAt(touchButtons, index);
    if (dragSlots == nullptr)
        mrt::RaiseNullReference();
    for (int64_t i = 0; i < int64_t(dragSlots->Length()); ++i)
    {
        DragRecord* slot = dragSlots->Items()[i];
        if (slot != nullptr && slot->button == button)
        {
            slot->End();
            return;
        }
    }
}

void GameController::OnPlayerFinished(Player* player)
{
    if (player == nullptr)
        mrt::RaiseNullReference();
    if (!QuarnEngine::Object::op_Implicit(finishFormPrefab) || finishFormUsed)
    {
        if (RunFinished != nullptr)
            RunFinished->Invoke(player);
        ObjectPool::Despawn(player->get_gameObject());
        SetState(kStateRunOver);
        return;
    }
    QuarnEngine::Transform* transform = player->get_transform();
    const QuarnEngine::Vector3 position = transform->get_position();
    const QuarnEngine::Quaternion rotation = transform->get_rotation();
    ObjectPool::Despawn(player->get_gameObject());
    Player* finishForm = PlayerRegistry::ReplaceWith(player, finishFormPrefab, position, rotation);
    if (FinishFormSpawned != nullptr)
        FinishFormSpawned->Invoke(finishForm);
    finishFormUsed = true;
}

QuarnEngine::Vector3 GameController::InterfaceWorldPoint(QuarnEngine::Vector3 viewportPoint)
{
    if (interfaceCamera == nullptr)
        mrt::RaiseNullReference();
    return interfaceCamera->ViewportToWorldPoint(viewportPoint);
}

void GameController::HideBonusPanels()
{
    if (QuarnEngine::Object::op_Implicit(bonusDisplay))
        if (MenuPanel* panel = bonusDisplay->GetComponent<MenuPanel>())
            panel->Hide();
    if (QuarnEngine::Object::op_Implicit(bonusPanel))
        bonusPanel->Hide();
}

bool GameController::get_IsMenuScreenShown() { return false; }

void GameController::SetMenuScreenVisible(bool)
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "NotSupportedException", "GameController.SetMenuScreenVisible");
}

void GameController::ClearRun()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "NotSupportedException", "GameController.ClearRun");
}

void GameController::add_StateChanged(GameStateChangedHandler* handler)
{
    StateChanged = static_cast<GameStateChangedHandler*>(mrt::DelegateCombine(StateChanged, handler));
}

void GameController::remove_StateChanged(GameStateChangedHandler* handler)
{
    StateChanged = static_cast<GameStateChangedHandler*>(mrt::DelegateRemove(StateChanged, handler));
}

namespace
{
int32_t FindName(mrt::corlib::List<mrt::String*>* names, mrt::String* name)
{
    const std::string text = ToUtf8(name);
    for (int32_t i = 0; i < ListCount(names); ++i)
        if (ToUtf8(ListAt(names, i)) == text)
            return i;
    return -1;
}
} // namespace

void GameController::AddPendingLoad(mrt::String* name)
{
    if (FindName(pendingLoads, name) < 0)
        ListAdd(pendingLoads, name);
}

void GameController::RemovePendingLoad(mrt::String* name)
{
    const int32_t index = FindName(pendingLoads, name);
    if (index >= 0)
        ListRemoveAt(pendingLoads, index);
}

MRT_CLASS(GameStateChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "GameStateChangedHandler")
{
    c.Method<&GameStateChangedHandler::Invoke>("Invoke",
                                               mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(GameController, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameController")
{
    c.Field("interfaceCamera", &GameController::interfaceCamera);
    c.Field("finishFormPrefab", &GameController::finishFormPrefab);
    c.Field("bonusDisplay", &GameController::bonusDisplay);
    c.Field("bonusPanel", &GameController::bonusPanel);
    c.Field("State", &GameController::State, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("touchButtons", &GameController::touchButtons, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("dragSlots", &GameController::dragSlots, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("finishFormUsed", &GameController::finishFormUsed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("FinishFormSpawned", &GameController::FinishFormSpawned, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("RunFinished", &GameController::RunFinished, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("worldMode", &GameController::worldMode, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("itemSlot", &GameController::itemSlot, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("pendingLoads", &GameController::pendingLoads, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("StateChanged", &GameController::StateChanged, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &GameControllerStatics::Instance, mrt::kFieldPrivate);
    c.StaticField("MaxTouches", &GameControllerStatics::MaxTouches, mrt::kFieldPublic);
    c.StaticConstructor<&GameController::StaticConstructor>();
    c.Method<&GameController::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GameController::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GameController::RegisterTouchButton>("RegisterTouchButton");
    c.Method<&GameController::UnregisterTouchButton>("UnregisterTouchButton");
    c.Method<&GameController::get_Instance>("get_Instance");
    c.Method<&GameController::get_State>("get_State");
    c.Method<&GameController::get_IsAtTitle>("get_IsAtTitle");
    c.Method<&GameController::get_IsInMenu>("get_IsInMenu");
    c.Method<&GameController::get_IsPaused>("get_IsPaused");
    c.Method<&GameController::InterfaceWorldPoint>("InterfaceWorldPoint");
    c.Method<&GameController::HideBonusPanels>("HideBonusPanels");
    c.Method<&GameController::get_IsMenuScreenShown>("get_IsMenuScreenShown");
    c.Method<&GameController::SetMenuScreenVisible>("SetMenuScreenVisible");
    c.Method<&GameController::ClearRun>("ClearRun");
    c.Method<&GameController::SetState>("SetState", mrt::kMethodPrivate);
    c.Method<&GameController::OnPlayerFinished>("OnPlayerFinished");
    c.Method<&GameController::add_StateChanged>("add_StateChanged");
    c.Method<&GameController::remove_StateChanged>("remove_StateChanged");
    c.Method<&GameController::AddPendingLoad>("AddPendingLoad");
    c.Method<&GameController::RemovePendingLoad>("RemovePendingLoad");
    // --- The chase's block (run distance, start point, run-phase queries).
    c.Field("startPosition", &GameController::startPosition, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("runDistance", &GameController::runDistance, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&GameController::get_RunScore>("get_RunScore");
    c.Method<&GameController::get_StartPosition>("get_StartPosition");
    c.Method<&GameController::get_IsRunStarted>("get_IsRunStarted");
    c.Method<&GameController::get_IsRunOver>("get_IsRunOver");
    // --- end of the chase's block
}
} // namespace Game
