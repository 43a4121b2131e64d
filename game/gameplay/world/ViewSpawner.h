#pragma once
// The start-of-run sequence: while active during a run, each entry in turn is
// placed just beyond the leading edge of the main camera's view, above slope
// 0 and tilted with its surface; objects that fall behind the view go back to
// the object pool. Once every entry has been spawned and cleared the sequence
// ends and the controller's play panels show. The controller enables it with
// the world, switches it active when a run starts, and shows its alternative
// play panels while it is active.
#include "game/gameplay/common/ObjectPool.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
// One step of the sequence: the object, its x distance from the previous
// entry, the x distance between the two surface samples that set its tilt,
// and the share of the surface angle applied as its rotation.
struct ViewSpawnerEntry : mrt::Object
{
    QuarnEngine::GameObject* Prefab;
    int32_t Gap;
    int32_t Width;
    float TiltFactor;

    void Constructor();
};

struct ViewSpawner;
struct ViewSpawnerStatics
{
    ViewSpawner* Instance;
};

struct ViewSpawner : QuarnEngine::MonoBehaviour
{
    // Settings.
    mrt::ArrayOf<ViewSpawnerEntry*>* Entries;
    int32_t SpawnAhead;
    int32_t DespawnDistance;
    float HeightOffset;
    float DepthOffset;

    // Run-time state.
    bool IsActive;
    int32_t NextEntry;
    int32_t NextSpawnX;
    GameObjectList* Spawned;

    static ViewSpawnerStatics& Statics();
    static ViewSpawner* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }
    // Restarts the sequence at its first entry.
    void OnEnable() { NextEntry = 0; }
    // Returns every spawned object that still exists to the pool.
    void OnDisable();
    bool get_IsActive() { return IsActive; }
    void set_IsActive(bool value) { IsActive = value; }
    // The sequence step: clears what fell behind the view, spawns the next
    // entry once its x is reached, and ends the sequence when nothing is
    // left to spawn or to clear.
    void Update();
};
} // namespace Game
