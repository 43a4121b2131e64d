/*
 * Keeps a limited number of decoration objects around the moving player. Each Update first returns
 * distant objects to the pool, then fills the free slots further along x. Items and Count describe
 * the live objects, and LastPosition remembers where the row of objects ended. Awake must have
 * made the array before the first Update.
 */
#include "game/gameplay/world/AmbientSpawner.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Vector3;

void AmbientSpawner::Constructor()
{
    MaxCount = 20;
    DespawnDistance = QE::Vector2(100.0f, 100.0f);
    MinOffset = Vector3(20.0f, 0.0f, 50.0f);
    MaxOffset = Vector3(50.0f, 0.0f, 100.0f);
    MinStep = Vector3(5.0f, -10.0f, -10.0f);
    MaxStep = Vector3(15.0f, 10.0f, 10.0f);
}

void AmbientSpawner::Awake()
{
    // A negative MaxCount gives an empty array. The capacity is fixed here, so changing MaxCount
    // later has no effect.
    Items = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), Mathf::Max(MaxCount, 0));
}

void AmbientSpawner::Update()
{
    // Runs before spawning so freed slots can be filled in the same frame, and also while there is
    // no player.
    DespawnFar();
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
        return;
    const Vector3 p = player->get_transform()->get_position();
    // With the default offsets and a player at x 10, the box runs from x 30 to 60. Both y offsets
    // are 0, so objects are placed at the player's own height.
    SpawnInArea(p + MinOffset, p + MaxOffset);
}

void AmbientSpawner::DespawnFar()
{
    QE::GameObject** items = Checked(Items)->Items();
    Count = Mathf::Min(Count, int32_t(Items->Length()));
    if (Count == 0)
        return;
    const Vector3 c = Checked(QE::Camera::get_main())->get_transform()->get_position();
    // The index moves on only past a kept object, because a removal puts the last object into this
    // slot and that one must be tested too.
    for (int32_t i = 0; i < Count;)
    {
        QE::GameObject* item = items[i];
        if (QE::Object::op_Implicit(item))
        {
            const Vector3 d = c - item->get_transform()->get_position();
            // Only objects behind the camera fail the x test: with the camera at 150 and a limit
            // of 100, an object at 40 goes and one at 300 stays. Height counts both ways and depth
            // not at all.
            if (d.x <= DespawnDistance.x && Mathf::Abs(d.y) <= DespawnDistance.y)
            {
                ++i;
                continue;
            }
            ObjectPool::Despawn(item);
        }
        items[i] = items[--Count];
        items[Count] = nullptr;
    }
}

void AmbientSpawner::SpawnInArea(Vector3 lo, Vector3 hi)
{
    QE::GameObject** items = Checked(Items)->Items();
    const int32_t capacity = int32_t(Items->Length());
    const int32_t prefabCount = Prefabs != nullptr ? int32_t(Prefabs->Length()) : 0;
    if (prefabCount == 0)
        return;
    while (Count < capacity)
    {
        // From LastPosition 42 with the far edge at 50, a step of 10 is clamped to 50 and ends the
        // loop. LastPosition stays at 42, so a later frame tries again once the box has moved on.
        const float x = Mathf::Clamp(LastPosition.x + QE::Random::Range(MinStep.x, MaxStep.x), lo.x, hi.x);
        // Steps that do not move on along x would fill the box for ever.
        if (x >= hi.x || x <= LastPosition.x)
            return;
        const float y = Mathf::Clamp(LastPosition.y + QE::Random::Range(MinStep.y, MaxStep.y), lo.y, hi.y);
        const float z = Mathf::Clamp(LastPosition.z + QE::Random::Range(MinStep.z, MaxStep.z), lo.z, hi.z);
        QE::GameObject* prefab = Prefabs->Items()[QE::Random::Range(0, prefabCount)];
        if (QE::GameObject* spawned = ObjectPool::Spawn(prefab, Vector3(x, y, z), QE::Quaternion::get_identity()))
            items[Count++] = spawned;
        // Moves on even when the pool gave no object, so the loop still reaches the far edge.
        LastPosition = Vector3(x, y, z);
    }
}

MRT_CLASS(AmbientSpawner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AmbientSpawner")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Prefabs", &AmbientSpawner::Prefabs);
    c.Field("MaxCount", &AmbientSpawner::MaxCount);
    c.Field("DespawnDistance", &AmbientSpawner::DespawnDistance);
    c.Field("MinOffset", &AmbientSpawner::MinOffset);
    c.Field("MaxOffset", &AmbientSpawner::MaxOffset);
    c.Field("MinStep", &AmbientSpawner::MinStep);
    c.Field("MaxStep", &AmbientSpawner::MaxStep);
    c.Field("Items", &AmbientSpawner::Items, kRunTime);
    c.Field("Count", &AmbientSpawner::Count, kRunTime);
    c.Field("LastPosition", &AmbientSpawner::LastPosition, kRunTime);
    c.Method<&AmbientSpawner::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&AmbientSpawner::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&AmbientSpawner::Update>("Update", mrt::kMethodPrivate);
    c.Method<&AmbientSpawner::DespawnFar>("DespawnFar");
    c.Method<&AmbientSpawner::SpawnInArea>("SpawnInArea");
}
} // namespace Game
