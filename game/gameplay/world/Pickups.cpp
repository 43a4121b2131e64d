/*
 * Implements two pickups on top of the player proximity trigger. The bonus pickup only sets a flag
 * when a player enters and does its work in a later Update, while the boost pickup acts at once
 * inside the enter callback. Both overrides of the enter callback are reached through the base
 * class, so the bonus pickup's OnEnable and Update must go on calling their base versions.
 */
#include "game/gameplay/world/Pickups.h"
#include "game/GameLiterals.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
// A new slot starts a virtual method of its own; the two override sets below leave that flag out
// so that the method takes over the slot of the base class. Callback overrides differ from the
// public ones in being visible to the class family only.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCallbackOverride = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

BonusPickupStatics& BonusPickup::Statics()
{
    return *mrt::StaticFields<BonusPickupStatics>(mrt::GetClass<BonusPickup>());
}

void BonusPickup::Constructor()
{
    // The base part is set up first, so values set after it are the ones that last.
    PlayerProximityTrigger::Constructor();
    Name = mrt::StringNew(GameLiterals::kBonusPickupName);
}

void BonusPickup::OnEnable()
{
    PlayerProximityTrigger::OnEnable();
    // The flag is still set from the last taking when a pickup is switched on again; left so, it
    // would be taken at the first Update with no player near.
    IsTriggered = false;
}

void BonusPickup::Update()
{
    // The flag is tested before the base Update runs the proximity check, so an entry found by
    // that check is handled one Update later.
    if (IsTriggered)
    {
        QE::Transform* pose = get_transform();
        if (QE::Object::op_Implicit(Effect))
            ObjectPool::Spawn(Effect, pose->get_position(), pose->get_rotation());
        Player* current = Player::get_Current();
        // Taken is null while nobody listens. Without a listener or a current player the
        // announcement is dropped, but the pickup still switches off.
        if (Statics().Taken != nullptr && QE::Object::op_Implicit(current))
            Statics().Taken->Invoke(current, this);
        get_gameObject()->SetActive(false);
    }
    PlayerProximityTrigger::Update();
}

BoostPickupStatics& BoostPickup::Statics()
{
    return *mrt::StaticFields<BoostPickupStatics>(mrt::GetClass<BoostPickup>());
}

void BoostPickup::Constructor()
{
    PlayerProximityTrigger::Constructor();
    Level = 1;
}

void BoostPickup::OnPlayerEnter(Player* player, float)
{
    // The boost call comes before the event, so it has been made by the time listeners are told.
    // The pickup does not switch itself off here.
    Player::CallBoostUp(player, Level);
    Player::Raise(Statics().Taken, player, player);
}

MRT_CLASS(BonusTakenHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "BonusTakenHandler")
{
    c.Method<&BonusTakenHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, BonusPickup*)>(c);
}
MRT_CLASS(BoostTakenHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "BoostTakenHandler")
{
    c.Method<&BoostTakenHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*)>(c);
}

MRT_CLASS(BonusPickup, PlayerProximityTrigger, GameLiterals::kImage, "", "BonusPickup")
{
    c.Field("Name", &BonusPickup::Name);
    c.Field("Effect", &BonusPickup::Effect);
    // Run-time state, kept out of the serialized settings; Name and Effect are the configurable
    // part.
    c.Field("IsTriggered", &BonusPickup::IsTriggered, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Taken", &BonusPickupStatics::Taken);
    c.Method<&BonusPickup::Constructor>(".ctor", kCtor);
    c.Method<&BonusPickup::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&BonusPickup::OnPlayerEnter>("OnPlayerEnter", kOverride);
    c.Method<&BonusPickup::Update>("Update", kCallbackOverride);
}

MRT_CLASS(BoostPickup, PlayerProximityTrigger, GameLiterals::kImage, "", "BoostPickup")
{
    c.Field("Level", &BoostPickup::Level);
    c.StaticField("Taken", &BoostPickupStatics::Taken);
    c.Method<&BoostPickup::Constructor>(".ctor", kCtor);
    c.Method<&BoostPickup::OnPlayerEnter>("OnPlayerEnter", kOverride);
}
} // namespace Game
