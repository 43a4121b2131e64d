/*
 * Moves gear through a slot's life: Accepts judges a candidate, Attach spawns it and may schedule
 * a timed Drop, and Drop, Detach or Discard returns the instance to the pool. The slot keeps both
 * the prefab, in item, and its spawned copy, in instance; whether the slot is occupied is judged
 * by instance alone. Attach does not consult Accepts, so a caller that cares has to ask first.
 */
#include "game/gameplay/player/Gear.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
bool HasText(mrt::String* text) { return text != nullptr && text->length > 0; }
// Invoke and CancelInvoke find their target by name, so this text must match the name Drop is
// registered under.
mrt::String* DropMethod() { return mrt::StringNew(GameLiterals::kGearSlotDrop); }
constexpr int32_t kDontRequireReceiver = 1;
} // namespace

// ---------------------------------------------------------------------------
// GearItem

void GearItem::Constructor()
{
    id = mrt::StringNew("");
    // Any value of 0 or less means no timed drop, as Attach schedules one only above 0.
    lifetime = -1.0f;
}

QE::GameObject* GearItem::DropAt(GearItem* item, QE::Transform* pose)
{
    if (item == nullptr || pose == nullptr)
        mrt::RaiseNullReference();
    QE::GameObject* drop = nullptr;
    if (Exists(item->dropPrefab))
        drop = ObjectPool::Spawn(item->dropPrefab, pose->get_position(), pose->get_rotation());
    if (!item->restoresPlayer)
        return drop;
    // An item that restores a player must have a drop prefab; without one this raises a null
    // reference.
    if (drop == nullptr)
        mrt::RaiseNullReference();
    Player* player = drop->GetComponent<Player>();
    if (!Exists(player))
    {
        // Handing the id to no player would lose the parked player for good;
        // it stays parked until a drop that is a player takes it.
        LogError(std::string(GameLiterals::kGearDropWithoutPlayer) + ShownObjectName(drop));
        return drop;
    }
    PlayerRegistry::Unpark(item, player);
    return drop;
}

// ---------------------------------------------------------------------------
// GearSlot

bool GearSlot::Accepts(GearItem* candidate)
{
    if (candidate == nullptr)
        mrt::RaiseNullReference();
    // The shift count is taken mod 32, as the kind bit is.
    if ((kindMask & int32_t(1u << (uint32_t(candidate->kind) & 31u))) == 0)
        return false;
    if (!Exists(instance) || allowReplace)
        return true;
    // An equal kind is refused unless it forces its way in: over a held kind 2, kind 3 is accepted
    // and another 2 is not.
    return instance->kind < candidate->kind || candidate->forceReplace;
}

void GearSlot::Attach(GearItem* prefab)
{
    if (Exists(instance))
        Drop();
    // Discard leaves a scheduled drop pending, so it is cancelled here before it could hit the new
    // item.
    CancelInvoke(DropMethod());
    if (prefab == nullptr)
        mrt::RaiseNullReference();
    item = prefab;
    instance = GameUtils::SpawnAttached(prefab, get_transform(), true, true);
    if (instance == nullptr)
        mrt::RaiseNullReference();
    if (hideAttached)
        instance->get_gameObject()->SetActive(false);
    // The timer runs on the slot, not the instance, so a hidden item still expires.
    if (instance->lifetime > 0.0f)
        Invoke(DropMethod(), instance->lifetime);
    if (HasText(attachMessage))
        instance->BroadcastMessage(attachMessage, nullptr, kDontRequireReceiver);
    if (HasText(stateName) && Exists(instance->animator))
        instance->animator->Play(stateName);
}

void GearSlot::Drop()
{
    CancelInvoke(DropMethod());
    if (!Exists(instance))
        return;
    // Needs item still set, so it comes before the clearing below. It passes the prefab, not the
    // instance, so that is also what Unpark receives.
    GearItem::DropAt(item, get_transform());
    ObjectPool::Despawn(instance->get_gameObject());
    item = nullptr;
    instance = nullptr;
}

// Afterwards the slot counts as empty for Accepts, yet item still names the prefab, so a second
// call returns it again.
GearItem* GearSlot::Detach()
{
    CancelInvoke(DropMethod());
    if (Exists(instance))
    {
        ObjectPool::Despawn(instance->get_gameObject());
        instance = nullptr;
    }
    return item;
}

// A timed drop still pending finds no instance when it fires and does nothing.
void GearSlot::Discard()
{
    if (!Exists(instance))
        return;
    GameUtils::DespawnComponent(instance);
    item = nullptr;
    instance = nullptr;
}

// Goes through Attach, so an item already held is dropped with its drop object first.
bool GearSlot::AttachDefault()
{
    if (!Exists(defaultItem))
        return false;
    Attach(defaultItem);
    return true;
}

void Passenger::Constructor()
{
    id = mrt::StringNew("");
    spacing = 2.0f;
}

MRT_CLASS(GearItem, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GearItem")
{
    c.Field("kind", &GearItem::kind);
    c.Field("id", &GearItem::id);
    c.Field("dropPrefab", &GearItem::dropPrefab);
    c.Field("animator", &GearItem::animator);
    c.Field("lifetime", &GearItem::lifetime);
    c.Field("forceReplace", &GearItem::forceReplace);
    c.Field("restoresPlayer", &GearItem::restoresPlayer);
    c.Field("pickupSound", &GearItem::pickupSound);
    c.Field("voice", &GearItem::voice);
    c.Field("lossSound", &GearItem::lossSound);
    c.Field("lossEffect", &GearItem::lossEffect);
    c.Field("AssignOnGift", &GearItem::AssignOnGift);
    c.Method<&GearItem::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GearItem::DropAt>("DropAt", mrt::kMethodPublic | mrt::kMethodStatic);
}

MRT_CLASS(GearSlot, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GearSlot")
{
    c.Field("kindMask", &GearSlot::kindMask);
    c.Field("defaultItem", &GearSlot::defaultItem);
    c.Field("allowReplace", &GearSlot::allowReplace);
    c.Field("hideAttached", &GearSlot::hideAttached);
    c.Field("attachMessage", &GearSlot::attachMessage);
    c.Field("stateName", &GearSlot::stateName);
    c.Field("item", &GearSlot::item, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("instance", &GearSlot::instance, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&GearSlot::get_Instance>("get_Instance");
    c.Method<&GearSlot::Accepts>("Accepts");
    c.Method<&GearSlot::Attach>("Attach");
    c.Method<&GearSlot::Drop>("Drop");
    c.Method<&GearSlot::Detach>("Detach");
    c.Method<&GearSlot::Discard>("Discard");
    c.Method<&GearSlot::AttachDefault>("AttachDefault");
}

MRT_CLASS(Passenger, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Passenger")
{
    c.Field("id", &Passenger::id);
    c.Field("animator", &Passenger::animator);
    c.Field("formPrefab", &Passenger::formPrefab);
    c.Field("releasePrefab", &Passenger::releasePrefab);
    c.Field("spacing", &Passenger::spacing);
    c.Field("link", &Passenger::link);
    c.Field("gearSlots", &Passenger::gearSlots);
    c.Method<&Passenger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
MRT_LIST_INSTANCE(Game::Passenger*)
} // namespace Game
