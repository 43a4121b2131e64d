/*
 * Pulls listed coins to the current player and collects them on arrival. Add puts a coin on the
 * InFlight list; each Update then drops the stale ones, moves the rest and hands those that arrive
 * to their own Collect. Without a current player, or when the magnet is disabled, the list is
 * emptied and nothing is collected.
 */
#include "game/gameplay/world/Magnet.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/world/Coin.h"
#include "scriptapi/particles/ParticleBindings.h"
#include "platform/runtime/MrtRegistry.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;

MagnetStatics& Magnet::Statics() { return *mrt::StaticFields<MagnetStatics>(mrt::GetClass<Magnet>()); }

Magnet* Magnet::get_Instance()
{
    Magnet* magnet = Statics().Instance;
    // The static may still point to a destroyed magnet, which is turned into a plain null here so
    // that callers can compare with nullptr.
    return QE::Object::op_Implicit(magnet) ? magnet : nullptr;
}

void Magnet::Constructor()
{
    PickupRadius = 15.0f;
    PullSpeed = 20.0f;
    InFlight = NewList<Coin>();
}

void Magnet::Add(Coin* coin)
{
    // A coin listed twice would be moved twice a frame.
    if (ListIndexOf(InFlight, coin) < 0)
        ListAdd(InFlight, coin);
}

void Magnet::OnDisable() { ListClear(InFlight); }

void Magnet::Update()
{
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
    {
        ListClear(InFlight);
        return;
    }
    const QE::Vector3 target = player->get_transform()->get_position();
    const QE::Vector3 velocity = Checked(Player::CallGetBody(player))->velocity;
    get_transform()->set_position(target);
    const float frameTime = QE::Time::get_deltaTime();
    // The index advances only past a coin that stays; a removal shifts the next coin into the same
    // place.
    for (int32_t i = 0; i < ListCount(InFlight);)
    {
        Coin* coin = ListAt(InFlight, i);
        if (!QE::Object::op_Implicit(coin) || !coin->IsFlying || !coin->get_gameObject()->get_activeInHierarchy())
        {
            ListRemoveAt(InFlight, i);
            continue;
        }
        QE::Transform* pose = coin->get_transform();
        const QE::Vector3 offset = target - pose->get_position();
        float distance = offset.get_magnitude();
        // A coin exactly on the target has no direction, and the division would fail; it goes
        // straight to the arrival test.
        if (distance > 0.0f)
        {
            const QE::Vector3 direction = offset / distance;
            // Only player speed away from the coin is added, so a player coming closer does not
            // slow the pull. Fleeing at 12 with a PullSpeed of 20 and a frame of 0.02 s gives a
            // step of 0.64.
            const float step = (std::max(0.0f, QE::Vector3::Dot(direction, velocity)) + PullSpeed) * frameTime;
            pose->set_position(pose->get_position() + direction * step);
            // A step longer than the distance makes this negative, which still counts as an
            // arrival below.
            distance -= step;
        }
        if (distance <= coin->TouchRadius)
        {
            // The coin leaves the list before Collect runs, so the index is no longer needed if
            // collecting changes the list.
            ListRemoveAt(InFlight, i);
            coin->Collect(player);
        }
        else
            ++i;
    }
    if (QE::Object::op_Implicit(Emitter))
        Emitter->set_emit(ListCount(InFlight) > 0);
}

MRT_LIST_INSTANCE(Game::Coin*)

MRT_CLASS(Magnet, QE::MonoBehaviour, GameLiterals::kImage, "", "Magnet")
{
    c.Field("Emitter", &Magnet::Emitter);
    c.Field("PickupRadius", &Magnet::PickupRadius);
    c.Field("PullSpeed", &Magnet::PullSpeed);
    c.Field("InFlight", &Magnet::InFlight, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &MagnetStatics::Instance);
    c.Method<&Magnet::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Magnet::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Magnet::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&Magnet::Add>("Add");
    c.Method<&Magnet::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&Magnet::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
