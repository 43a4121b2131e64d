/*
 * Keeps a limited set of pooled objects on the ground around the player. Update first returns
 * objects that are too far behind or already destroyed, then walks forward from LastX in random
 * steps, spawning where the surface angle fits, until the array is full or the far limit is
 * reached. Items holds live objects in slots below Count, and LastX remembers how far the ground
 * has been tried. Awake has to create the array before Update runs.
 */
#include "game/gameplay/world/SlopeScatter.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Vector3;

void SlopeScatter::Constructor()
{
    MaxCount = 20;
    DespawnBehind = 100.0f;
    AheadMin = 20.0f;
    AheadMax = 100.0f;
    MinStep = 20.0f;
    MaxStep = 40.0f;
    MinAngle = 30.0f;
    MaxAngle = 90.0f;
    AlignToSurface = true;
}

void SlopeScatter::Awake()
{
    // The capacity is fixed here, so a later change to MaxCount has no effect; a negative count
    // gives an empty array.
    Items = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), Mathf::Max(MaxCount, 0));
}

void SlopeScatter::Update()
{
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
        return;
    const float px = player->get_transform()->get_position().x;
    QE::GameObject** items = Checked(Items)->Items();
    const int32_t capacity = int32_t(Items->Length());
    Count = Mathf::Min(Count, capacity);

    // The index advances only past kept objects, because a removal moves the last object into the
    // current slot and that one needs checking too. With A, B, C and A too far behind, slot 0
    // becomes C, Count drops to 2, and C is tested next.
    for (int32_t i = 0; i < Count;)
    {
        QE::GameObject* item = items[i];
        if (QE::Object::op_Implicit(item) && px - item->get_transform()->get_position().x <= DespawnBehind)
        {
            ++i;
            continue;
        }
        // Objects destroyed by others are dropped without a return.
        if (QE::Object::op_Implicit(item))
            ObjectPool::Despawn(item);
        items[i] = items[--Count];
        // Clearing the freed slot keeps the array from holding on to an object it no longer
        // tracks.
        items[Count] = nullptr;
    }

    Slope* slope = Slope::StoredSlope(this, "SlopeIndex", SlopeIndex);
    if (!QE::Object::op_Implicit(slope) || Count >= capacity)
        return;
    const int32_t prefabCount = Prefabs != nullptr ? int32_t(Prefabs->Length()) : 0;
    if (prefabCount == 0)
        return;
    const float lo = px + AheadMin;
    const float hi = px + AheadMax;
    const float z = slope->get_transform()->get_position().z;
    while (Count < capacity)
    {
        // With the player at 0, a step of 30 from 40 tries 70. From 90 it is cut to the far limit
        // of 100, which ends this frame's work until the player moves on. If the player is at 500
        // and LastX at 100, the near limit lifts x to 520.
        const float x = Mathf::Clamp(LastX + QE::Random::Range(MinStep, MaxStep), lo, hi);
        // Steps that do not move on would try the same x for ever.
        if (x >= hi || x <= LastX)
            return;
        Vector3 point, normal;
        if (slope->FindSurface(x, true, point, normal))
        {
            const float angle = SlopeObjectPlacer::SignedAngle(normal);
            // The lower bound is excluded and the upper included: with the defaults 30 is refused
            // and 90 accepted.
            if (MinAngle < angle && angle <= MaxAngle)
            {
                QE::GameObject* prefab = Prefabs->Items()[QE::Random::Range(0, prefabCount)];
                const QE::Quaternion rotation = AlignToSurface
                                                    ? QE::Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), normal)
                                                    : QE::Quaternion::get_identity();
                // A failed spawn takes no slot, so the live range has no gaps.
                if (QE::GameObject* spawned = ObjectPool::Spawn(prefab, Vector3(x, point.y + HeightOffset, z), rotation))
                    items[Count++] = spawned;
            }
        }
        // Recorded even when nothing was spawned, so an unsuitable spot is passed over and the
        // loop keeps moving towards the far limit.
        LastX = x;
    }
}

MRT_CLASS(SlopeScatter, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SlopeScatter")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("SlopeIndex", &SlopeScatter::SlopeIndex);
    c.Field("Prefabs", &SlopeScatter::Prefabs);
    c.Field("MaxCount", &SlopeScatter::MaxCount);
    c.Field("DespawnBehind", &SlopeScatter::DespawnBehind);
    c.Field("AheadMin", &SlopeScatter::AheadMin);
    c.Field("AheadMax", &SlopeScatter::AheadMax);
    c.Field("MinStep", &SlopeScatter::MinStep);
    c.Field("MaxStep", &SlopeScatter::MaxStep);
    c.Field("MinAngle", &SlopeScatter::MinAngle);
    c.Field("MaxAngle", &SlopeScatter::MaxAngle);
    c.Field("AlignToSurface", &SlopeScatter::AlignToSurface);
    c.Field("HeightOffset", &SlopeScatter::HeightOffset);
    c.Field("Items", &SlopeScatter::Items, kRunTime);
    c.Field("Count", &SlopeScatter::Count, kRunTime);
    c.Field("LastX", &SlopeScatter::LastX, kRunTime);
    c.Method<&SlopeScatter::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SlopeScatter::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SlopeScatter::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
