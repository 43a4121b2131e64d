/*
 * Decides which of two objects is active, on enable and again at each item change for as long as
 * the gate stays enabled. OnEnable and OnDisable subscribe and unsubscribe the same callback, and
 * both paths end in Refresh, which keeps no result between calls.
 */
#include "game/gameplay/world/ItemGate.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/services/ItemManager.h"
#include "scriptapi/core/CoreClasses.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
ItemChangedHandler* RefreshHandler(ItemGate* gate)
{
    // Builds a new delegate on each call, so unsubscribing relies on a match by gate and method,
    // not by delegate object. The method is looked up by name and parameter count, so its
    // registration below must stay in step.
    return static_cast<ItemChangedHandler*>(mrt::DelegateNew(
        mrt::GetClass<ItemChangedHandler>(), gate, RequiredMethod(mrt::GetClass<ItemGate>(), "OnItemChanged", 1)));
}
} // namespace

void ItemGate::OnEnable()
{
    Refresh();
    ItemManager::add_ItemChanged(RefreshHandler(this));
}

void ItemGate::OnDisable() { ItemManager::remove_ItemChanged(RefreshHandler(this)); }

void ItemGate::OnItemChanged(Game::Item*) { Refresh(); }

void ItemGate::Refresh()
{
    ItemManager* items = ItemManager::get_Instance();
    // The draw comes last and is made only when the other tests pass. With a Chance of 0.5 a draw
    // of 0.3 shows the main object and 0.7 the alternative.
    const bool show = QE::Object::op_Implicit(items) && items->IsItemSelected(Item) &&
                      get_transform()->get_position().x > 0.0f && QE::Random::get_value() <= Chance;
    Checked(Shown)->SetActive(show);
    if (QE::Object::op_Implicit(Alternative))
        Alternative->SetActive(!show);
}

MRT_CLASS(ItemGate, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ItemGate")
{
    c.Field("Item", &ItemGate::Item);
    c.Field("Chance", &ItemGate::Chance);
    c.Field("Shown", &ItemGate::Shown);
    c.Field("Alternative", &ItemGate::Alternative);
    c.Method<&ItemGate::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemGate::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ItemGate::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&ItemGate::OnItemChanged>("OnItemChanged");
    c.Method<&ItemGate::Refresh>("Refresh");
}
} // namespace Game
