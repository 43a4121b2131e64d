#pragma once
// Re-usable instances of prefabs: objects spawned many times in a run are
// activated and deactivated instead of created and destroyed. One pool
// component in the scene, reached through its static instance; every static
// operation does nothing (or answers null) while there is none. A despawned
// instance is deactivated at once and becomes available again at the pool's
// next update, its rigid-body motion cleared. A key prefab can be redirected
// to another prefab; the first pool waits aside for the switch back. Pooled
// particle effects return to the pool when their particles have died.
#include "game/gameplay/common/InstanceMap.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
using GameObjectList = mrt::corlib::List<QuarnEngine::GameObject*>;

// One preload setting: the prefab and how many instances to hold.
struct PreloadEntry : mrt::Object
{
    QuarnEngine::GameObject* prefab;
    int32_t count;
    // The most instances of a prefab a pool holds ready from the start.
    static constexpr int32_t kMaxCount = 100;
};
using PreloadEntryList = mrt::corlib::List<PreloadEntry*>;

// The instances of one prefab: in use, ready, and despawned this frame.
struct PrefabPool : mrt::Object
{
    mrt::String* name;
    QuarnEngine::GameObject* prefab;
    GameObjectList* spawned;
    GameObjectList* available;
    GameObjectList* pending;

    static PrefabPool* New(QuarnEngine::GameObject* prefab);
    // A new active clone at the pose, named as the prefab; clones with
    // particle emitters get their pooled-particles component.
    QuarnEngine::GameObject* Instantiate(QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation);
    QuarnEngine::GameObject* Spawn(QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation);
    void Despawn(QuarnEngine::GameObject* instance);
    void Preload(int32_t count);
    void Recycle();
    int32_t get_SpawnedCount() { return spawned->size; }
    int32_t get_AvailableCount() { return available->size; }
    GameObjectList* get_Spawned() { return spawned; }
    QuarnEngine::GameObject* get_Prefab() { return prefab; }
    void set_Prefab(QuarnEngine::GameObject* value);
    mrt::String* get_Name() { return name; }
};
using PrefabPoolList = mrt::corlib::List<PrefabPool*>;

// What the pool knows of an instance it spawned.
struct SpawnRecord : mrt::Object
{
    QuarnEngine::GameObject* instance;
    bool active;
    PrefabPool* pool;

    static SpawnRecord* New(QuarnEngine::GameObject* instance, bool active, PrefabPool* pool);
};

struct ObjectPoolStatics
{
    struct ObjectPool* Instance;
};

struct ObjectPool : QuarnEngine::MonoBehaviour
{
    PreloadEntryList* preload;
    PrefabPoolList* pools;
    InstanceMap* poolByKey;    // key prefab -> PrefabPool
    InstanceMap* retiredPools; // own prefab -> PrefabPool
    InstanceMap* records;      // instance -> SpawnRecord

    static ObjectPoolStatics& Statics();
    static ObjectPool* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake();
    void Update();

    static QuarnEngine::GameObject* Spawn(QuarnEngine::GameObject* prefab, QuarnEngine::Vector3 position,
                                          QuarnEngine::Quaternion rotation);
    static QuarnEngine::GameObject* Spawn(QuarnEngine::GameObject* prefab);
    static void Despawn(QuarnEngine::GameObject* instance);
    static PrefabPool* GetPool(QuarnEngine::GameObject* prefab);
    static void DespawnAll();
    static void ReplacePrefab(QuarnEngine::GameObject* key, QuarnEngine::GameObject* prefab);
    static void RestorePrefab(QuarnEngine::GameObject* key) { ReplacePrefab(key, key); }

    void Preload(QuarnEngine::GameObject* prefab, int32_t count);
    int32_t CountSpawned(QuarnEngine::GameObject* prefab);
    SpawnRecord* GetRecord(QuarnEngine::GameObject* instance);

    PrefabPool* PoolFor(QuarnEngine::GameObject* prefab);
    void DespawnInstance(QuarnEngine::GameObject* instance);
    // Marks inactive and despawns every recorded instance (of one pool, or
    // of all when null); records already inactive are despawned again and
    // ignored by the pool.
    void DespawnRecorded(PrefabPool* only);
};

// A weak handle to a pooled instance: it reads null once the instance was
// despawned or destroyed, and stays null after the instance is spawned again
// (that spawn makes a new record).
struct PooledRef : mrt::Object
{
    QuarnEngine::GameObject* target;
    ObjectPool* pool;
    SpawnRecord* record;

    static PooledRef* New(QuarnEngine::GameObject* target);
    static PooledRef* Copy(PooledRef* other);
    QuarnEngine::GameObject* get_Target();
    static PooledRef* op_Implicit(QuarnEngine::GameObject* target) { return New(target); }
    static QuarnEngine::GameObject* ToGameObject(PooledRef* handle);
    static bool ToBool(PooledRef* handle);
};

using ParticleEmitterList = mrt::corlib::List<QuarnEngine::ParticleEmitter*>;

// Keeps a pooled effect's emitters from destroying it and despawns it once
// its root emitter has no particle left.
struct PooledParticles : QuarnEngine::MonoBehaviour
{
    ParticleEmitterList* startEmitters;
    ParticleEmitterList* dyingEmitters;
    bool rootDies;
    mrt::ArrayOf<QuarnEngine::ParticleAnimator*>* animators;
    int32_t frames;

    static void SetUp(QuarnEngine::GameObject* instance);
    void Constructor();
    void Awake();
    void OnEnable();
    void Update();
    void OnDespawn();
    void TakeOver();
};
} // namespace Game
