/*
 * Takes a coin from being enabled to being collected. OnEnable fixes the reach, Update compares it
 * with the planar distance to the current player, and a hit either hands the coin to the magnet or
 * collects it at once. IsFlying marks the hand-over: while it is set Update leaves the coin alone,
 * and the next enable clears it.
 */
#include "game/gameplay/world/Coin.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/triggers/PlayerProximityTrigger.h"
#include "game/gameplay/world/Magnet.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;

CoinStatics& Coin::Statics() { return *mrt::StaticFields<CoinStatics>(mrt::GetClass<Coin>()); }

void Coin::Constructor()
{
    Value = 1;
    TouchRadius = 1.0f;
    Name = mrt::StringNew(GameLiterals::kCoinName);
    Attractable = true;
    ReturnToPool = true;
    Streakable = true;
}

void Coin::OnEnable()
{
    // A coin reused from the pool still carries the flag of its last flight; left set, it would
    // keep Update from ever testing for the player.
    IsFlying = false;
    Magnet* magnet = Magnet::get_Instance();
    // Chosen once per enable, so a magnet that appears or goes later does not change the reach of
    // a coin already enabled.
    ActiveRadius = magnet != nullptr && Attractable ? magnet->PickupRadius : TouchRadius;
}

void Coin::Update()
{
    Player* player = Player::get_Current();
    if (IsFlying || !QE::Object::op_Implicit(player))
        return;
    // With a TouchRadius of 1 and a body radius of 0.5 the reach is 1.5; a player at exactly 1.5
    // is still outside.
    const float reach = ActiveRadius + Checked(Player::CallGetBody(player))->get_Radius();
    if (PlanarDistance(player->get_transform()->get_position(), get_transform()->get_position()) >= reach)
        return;
    Magnet* magnet = Magnet::get_Instance();
    // The magnet is looked up afresh, so a coin enabled under a magnet that has since gone is
    // collected directly.
    if (Attractable && magnet != nullptr)
    {
        magnet->Add(this);
        IsFlying = true;
    }
    else
        Collect(player);
}

void Coin::Collect(Player* player)
{
    Checked(GameController::get_Instance())->AddCoins(Value);
    if (CelebrateOnCollect)
        Checked(player)->Celebrate();
    // Listeners run after the coins are credited and before the object is switched off, so they
    // receive a coin that is still in place.
    Player::Raise(Statics().Collected, player, player, this);
    QE::Transform* pose = get_transform();
    if (QE::Object::op_Implicit(PickupEffect))
        ObjectPool::Spawn(PickupEffect, pose->get_position(), pose->get_rotation());
    if (ReturnToPool)
        ObjectPool::Despawn(get_gameObject());
    else
        get_gameObject()->SetActive(false);
}

void Coin::OnDrawGizmos()
{
    QE::Gizmos::set_color(QE::Color(1.0f, 0.92f, 0.016f, 1.0f));
    // Shows the coin's own radius, not the wider or narrower one a magnet may put in use.
    QE::Gizmos::DrawWireSphere(get_transform()->get_position(), TouchRadius);
}

MRT_CLASS(CoinCollectedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "CoinCollectedHandler")
{
    c.Method<&CoinCollectedHandler::Invoke>("Invoke",
                                            mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(Player*, Coin*)>(c);
}

MRT_CLASS(Coin, QE::MonoBehaviour, GameLiterals::kImage, "", "Coin")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Value", &Coin::Value);
    c.Field("TouchRadius", &Coin::TouchRadius);
    c.Field("Name", &Coin::Name);
    c.Field("Attractable", &Coin::Attractable);
    c.Field("ReturnToPool", &Coin::ReturnToPool);
    c.Field("Streakable", &Coin::Streakable);
    c.Field("CelebrateOnCollect", &Coin::CelebrateOnCollect);
    c.Field("PickupEffect", &Coin::PickupEffect);
    c.Field("ActiveRadius", &Coin::ActiveRadius, kState);
    c.Field("IsFlying", &Coin::IsFlying, kState);
    c.StaticField("Collected", &CoinStatics::Collected);
    c.Method<&Coin::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Coin::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&Coin::Update>("Update", mrt::kMethodPrivate);
    c.Method<&Coin::Collect>("Collect");
    c.Method<&Coin::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}
} // namespace Game
