/*
 * Runs a scripted line of large objects past the camera, one Update at a time. Each step measures
 * the camera's visible x range at slope 0's depth, returns objects left too far behind to the
 * pool, then places at most one new entry ahead of the view. NextEntry and NextSpawnX carry the
 * progress between frames, and Spawned holds what is still out. The sequence can end only after
 * the last entry is placed and Spawned has run empty.
 */
#include "game/gameplay/world/ViewSpawner.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Vector3;

// By default the tilt is sampled over 20 units of x and half the surface angle is applied.
void ViewSpawnerEntry::Constructor()
{
    Width = 20;
    TiltFactor = 0.5f;
}

ViewSpawnerStatics& ViewSpawner::Statics() { return *mrt::StaticFields<ViewSpawnerStatics>(mrt::GetClass<ViewSpawner>()); }

// The list is created here because Update and OnDisable use it without a null check.
void ViewSpawner::Constructor()
{
    SpawnAhead = 100;
    DespawnDistance = 100;
    HeightOffset = 20.0f;
    DepthOffset = -10.0f;
    Spawned = NewList<QE::GameObject>();
}

void ViewSpawner::OnDisable()
{
    // Objects destroyed elsewhere are skipped; the list is cleared only after the walk, so indices
    // stay valid.
    for (int32_t i = 0; i < ListCount(Spawned); ++i)
        if (QE::GameObject* spawned = ListAt(Spawned, i); Exists(spawned))
            ObjectPool::Despawn(spawned);
    ListClear(Spawned);
}

void ViewSpawner::Update()
{
    if (!IsActive || !Exists(Player::get_Current()))
        return;
    // On the title screen the sequence pauses: nothing is cleared or placed, and the progress is
    // kept.
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller) || controller->get_IsAtTitle())
        return;
    Slope* slope = Slope::GetSlope(0);
    if (!Exists(slope))
        return;

    QE::Camera* camera = Checked(QE::Camera::get_main());
    const float slopeZ = slope->get_transform()->get_position().z;
    // The view edges depend on depth, so they are measured at the z distance between camera and
    // slope. Rounding goes outward: edges at -3.2 and 41.1 give -4 and 42.
    const float c = Mathf::Abs(slopeZ - camera->get_transform()->get_position().z);
    const int32_t trailing = Mathf::FloorToInt(camera->ViewportToWorldPoint(Vector3(0.0f, 0.0f, c)).x);
    const int32_t leading = Mathf::CeilToInt(camera->ViewportToWorldPoint(Vector3(1.0f, 0.0f, c)).x);

    // The index moves on only past a kept object, since removal brings the next one to the same
    // index.
    for (int32_t i = 0; i < ListCount(Spawned);)
    {
        QE::GameObject* spawned = ListAt(Spawned, i);
        // With trailing at 250 and a distance of 100, an object at x 150 stays (100) and one at
        // 149.5 goes (101).
        if (Exists(spawned) &&
            trailing - Mathf::FloorToInt(spawned->get_transform()->get_position().x) <= DespawnDistance)
        {
            ++i;
            continue;
        }
        if (Exists(spawned))
            ObjectPool::Despawn(spawned);
        // Destroyed objects leave the list too; otherwise it would never run empty and the
        // sequence could not end.
        ListRemoveAt(Spawned, i);
    }

    const int32_t entryCount = Entries != nullptr ? int32_t(Entries->Length()) : 0;
    if (NextEntry < entryCount)
    {
        // With leading at 60 and SpawnAhead at 100 the candidate x is 160. While it is short of
        // NextSpawnX or inside a section, the step returns and tries again next frame.
        const int32_t u = leading + SpawnAhead;
        if (u < NextSpawnX || slope->IsInSection(u))
            return;
        ViewSpawnerEntry* entry = Checked(Entries->Items()[NextEntry]);
        // The far sample must exist, or the entry waits for a later frame; a missing near sample
        // counts as height 0.
        float far = 0.0f;
        if (!slope->TryGetSurfaceHeight(float(u + entry->Width), far))
            return;
        float near = 0.0f;
        if (!slope->TryGetSurfaceHeight(float(u), near))
            near = 0.0f;
        // A drop of 10 over a width of 20 is about -26.6 degrees; a factor of 0.5 turns the object
        // by about -13.3.
        const float angle = Mathf::Atan2(far - near, float(entry->Width));
        const QE::Quaternion rotation =
            QE::Quaternion::AngleAxis(angle * entry->TiltFactor * 57.29578f, Vector3(0.0f, 0.0f, 1.0f));
        // The higher sample is the base, so a downhill tilt does not lower the object: heights 5
        // and -5 with offset 20 give y 25.
        const Vector3 position(float(u), Mathf::Max(near, far) + HeightOffset, slopeZ + DepthOffset);
        // Without a pool nothing is spawned, and the entry still counts.
        if (QE::GameObject* spawned = ObjectPool::Spawn(entry->Prefab, position, rotation))
            ListAdd(Spawned, spawned);
        ++NextEntry;
        // The gap counts from where this entry was really placed, not from where it was due:
        // placed at 160, a gap of 50 makes the next due at 210.
        if (NextEntry < entryCount)
            NextSpawnX = u + Checked(Entries->Items()[NextEntry])->Gap;
        return;
    }
    if (ListCount(Spawned) == 0)
    {
        // NextEntry stays at the end, so switching the sequence active again replays nothing until
        // OnEnable resets it.
        IsActive = false;
        controller->ShowPanels(controller->playPanels);
    }
}

MRT_CLASS(ViewSpawnerEntry, mrt::Object, GameLiterals::kImage, "", "ViewSpawnerEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Prefab", &ViewSpawnerEntry::Prefab);
    c.Field("Gap", &ViewSpawnerEntry::Gap);
    c.Field("Width", &ViewSpawnerEntry::Width);
    c.Field("TiltFactor", &ViewSpawnerEntry::TiltFactor);
    c.Method<&ViewSpawnerEntry::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(ViewSpawner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ViewSpawner")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    // Progress is kept out of the serialized data, unlike the settings registered without these
    // flags.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Entries", &ViewSpawner::Entries);
    c.Field("SpawnAhead", &ViewSpawner::SpawnAhead);
    c.Field("DespawnDistance", &ViewSpawner::DespawnDistance);
    c.Field("HeightOffset", &ViewSpawner::HeightOffset);
    c.Field("DepthOffset", &ViewSpawner::DepthOffset);
    c.Field("IsActive", &ViewSpawner::IsActive, kRunTime);
    c.Field("NextEntry", &ViewSpawner::NextEntry, kRunTime);
    c.Field("NextSpawnX", &ViewSpawner::NextSpawnX, kRunTime);
    c.Field("Spawned", &ViewSpawner::Spawned, kRunTime);
    c.StaticField("Instance", &ViewSpawnerStatics::Instance);
    c.Method<&ViewSpawner::Constructor>(".ctor", kGetter);
    c.Method<&ViewSpawner::get_Instance>("get_Instance", kGetter);
    c.Method<&ViewSpawner::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ViewSpawner::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ViewSpawner::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&ViewSpawner::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ViewSpawner::get_IsActive>("get_IsActive", kGetter);
    c.Method<&ViewSpawner::set_IsActive>("set_IsActive", kGetter);
}
} // namespace Game
