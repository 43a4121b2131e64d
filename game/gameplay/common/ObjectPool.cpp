/*
 * Keeps clones of prefabs for reuse and tracks which are in use. ObjectPool routes a spawn to the
 * PrefabPool of its key prefab and stores a fresh SpawnRecord for the instance; a despawn marks
 * that record inactive and queues the instance as pending, and ObjectPool::Update later makes it
 * available. PooledRef reads the same records to tell whether its target is still in the use it
 * was taken for. PooledParticles takes over the self-destruction of particle effects and calls
 * ObjectPool::Despawn instead. ObjectPool disables itself after an update, so code that queues a
 * despawn must enable it again.
 */
#include "game/gameplay/common/ObjectPool.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/physics/PhysicsBindings.h"
#include <string>

namespace Game
{
using QuarnEngine::GameObject;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
// Hide flags of a pooled instance that is not in use: hidden in the hierarchy.
constexpr int32_t kHideInHierarchy = 1;
// SendMessage option: no receiver required.
constexpr int32_t kDontRequireReceiver = 1;

// The pool of the scene; a destroyed one counts as none.
ObjectPool* LiveInstance()
{
    ObjectPool* instance = ObjectPool::get_Instance();
    return Exists(instance) ? instance : nullptr;
}

// The texts joined into one string.
mrt::String* Join(std::initializer_list<mrt::Object*> parts)
{
    // Indexed by the number of parts, so four parts pick "{0}{1}{2}{3}". Five is the most the
    // table covers; a longer join needs another row first.
    static const char* const kFormats[] = {"", "{0}", "{0}{1}", "{0}{1}{2}", "{0}{1}{2}{3}", "{0}{1}{2}{3}{4}"};
    auto* arguments = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), int64_t(parts.size()));
    int32_t i = 0;
    for (mrt::Object* part : parts)
        arguments->Items()[i++] = part;
    return mrt::StringFormat(mrt::StringNew(kFormats[parts.size()]), arguments);
}

// Removes the first occurrence; false when absent.
template<class T>
bool ListRemove(mrt::corlib::List<T*>* list, T* item)
{
    const int32_t index = ListIndexOf(list, item);
    if (index < 0)
        return false;
    ListRemoveAt(list, index);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// PrefabPool

PrefabPool* PrefabPool::New(GameObject* prefab)
{
    // The lists must exist before the pool is handed out, because Spawn, Despawn, Preload and
    // Recycle use them without a null test.
    auto* pool = static_cast<PrefabPool*>(mrt::ObjectNew(mrt::GetClass<PrefabPool>()));
    pool->spawned = NewList<GameObject>();
    pool->available = NewList<GameObject>();
    pool->pending = NewList<GameObject>();
    pool->set_Prefab(prefab);
    return pool;
}

void PrefabPool::set_Prefab(GameObject* value)
{
    // For a null prefab on a new pool this returns at once, and the name stays null as well.
    if (prefab == value)
        return;
    prefab = value;
    // The name is a copy taken at this moment, while Instantiate asks the prefab for its name
    // again for a new clone.
    name = value != nullptr ? value->get_name() : nullptr;
}

GameObject* PrefabPool::Instantiate(Vector3 position, Quaternion rotation)
{
    auto* instance = static_cast<GameObject*>(
        mrt::CastClass(QuarnEngine::Object::Instantiate(prefab, position, rotation), mrt::GetClass<GameObject>()));
    if (instance == nullptr)
        mrt::RaiseNullReference();
    // Gives the clone the prefab's own name in place of the one it got on creation.
    instance->set_name(prefab->get_name());
    mrt::ArrayOf<QuarnEngine::ParticleEmitter*>* emitters = instance->GetComponentsInChildren<QuarnEngine::ParticleEmitter>();
    if (emitters != nullptr && emitters->Length() > 0)
        PooledParticles::SetUp(instance);
    return instance;
}

// Takes the instance that has waited longest, from the front of the list, and clones the prefab
// only when none is left. With a destroyed A and a live B waiting, A is dropped and B is reused,
// so no clone is made.
GameObject* PrefabPool::Spawn(Vector3 position, Quaternion rotation)
{
    GameObject* instance = nullptr;
    // An instance destroyed while it waited (a scene change, a script) is
    // dropped, never handed out.
    while (instance == nullptr && ListCount(available) > 0)
    {
        GameObject* candidate = ListAt(available, 0);
        ListRemoveAt(available, 0);
        if (!Exists(candidate))
            continue;
        instance = candidate;
        QuarnEngine::Transform* transform = instance->get_transform();
        // The pose is set before activation, so scripts that run on being enabled already see the
        // new place.
        transform->set_position(position);
        transform->set_rotation(rotation);
        instance->SetActiveRecursively(true);
        instance->set_hideFlags(0);
    }
    if (instance == nullptr)
        instance = Instantiate(position, rotation);
    // Reused and newly cloned instances both enter the list here; they stay in it until Recycle,
    // even after a despawn.
    ListAdd(spawned, instance);
    return instance;
}

// Only switches the instance off and queues it. It stays in spawned until Recycle runs, so it
// can't be handed out again in the middle of the frame that despawned it.
void PrefabPool::Despawn(GameObject* instance)
{
    // A second call before the next Recycle ends here, so the message is not sent again and the
    // instance is not queued twice.
    if (ListIndexOf(pending, instance) >= 0)
        return;
    if (!Exists(instance))
        return;
    // Sent while the instance is still active and still under its parent, so receivers can act on
    // it as it was in use. Deactivating first would change what they see.
    instance->SendMessage(mrt::StringNew(GameLiterals::kPoolDespawnMessage), nullptr, kDontRequireReceiver);
    QuarnEngine::Transform* transform = instance->get_transform();
    if (QuarnEngine::Transform* parent = transform->get_parent(); Exists(parent))
    {
        // Detached only from an active parent; under an inactive one the instance keeps its parent
        // and a warning names both. It is deactivated and queued in either case.
        if (parent->get_gameObject()->get_activeInHierarchy())
            transform->set_parent(nullptr);
        else
            QuarnEngine::Debug::LogWarning(Join({mrt::StringNew(GameLiterals::kPoolChildOfInactiveA), instance->get_name(),
                                                 mrt::StringNew(GameLiterals::kPoolChildOfInactiveB), parent->get_name(),
                                                 mrt::StringNew(GameLiterals::kPoolChildOfInactiveC)}));
    }
    instance->SetActiveRecursively(false);
    instance->set_hideFlags(kHideInHierarchy);
    ListAdd(pending, instance);
}

// Tops the pool up to count and never shrinks it. With count 5, two spawned and one available, two
// clones are made; if the pool already holds enough, the loop does not run. Pending instances need
// no term of their own, because they are still in spawned until Recycle.
void PrefabPool::Preload(int32_t count)
{
    for (int32_t n = count - ListCount(spawned) - ListCount(available); n >= 1; --n)
    {
        GameObject* instance = Instantiate(Vector3::get_zero(), Quaternion::get_identity());
        // Instantiate returns an active clone, so it is switched off, detached and hidden here to
        // wait as a despawned one does.
        instance->SetActive(false);
        instance->get_transform()->set_parent(nullptr);
        instance->set_hideFlags(kHideInHierarchy);
        ListAdd(available, instance);
    }
}

// Second half of a despawn, run for each pool by ObjectPool::Update: drains pending, takes the
// instances out of spawned and makes them available to Spawn.
void PrefabPool::Recycle()
{
    while (ListCount(pending) > 0)
    {
        GameObject* instance = ListAt(pending, 0);
        ListRemoveAt(pending, 0);
        // Done before the existence test, so that an instance destroyed while pending is taken out
        // of the spawned list too.
        ListRemove(spawned, instance);
        // Destroyed while pending: it leaves the pool.
        if (!Exists(instance))
            continue;
        if (QuarnEngine::Rigidbody* body = instance->GetComponent<QuarnEngine::Rigidbody>(); Exists(body))
        {
            // Without this, a reused body would start with the speed and spin it had when it was
            // despawned.
            body->set_velocity(Vector3::get_zero());
            body->set_angularVelocity(Vector3::get_zero());
        }
        ListAdd(available, instance);
    }
}

// ---------------------------------------------------------------------------
// SpawnRecord and PooledRef

SpawnRecord* SpawnRecord::New(GameObject* instance, bool active, PrefabPool* pool)
{
    auto* record = static_cast<SpawnRecord*>(mrt::ObjectNew(mrt::GetClass<SpawnRecord>()));
    record->instance = instance;
    record->active = active;
    record->pool = pool;
    return record;
}

PooledRef* PooledRef::New(GameObject* target)
{
    auto* handle = static_cast<PooledRef*>(mrt::ObjectNew(mrt::GetClass<PooledRef>()));
    handle->target = target;
    handle->pool = LiveInstance();
    // With no pool or no record the handle is still made; get_Target tries the lookup again later.
    if (handle->pool != nullptr && Exists(target))
        handle->record = handle->pool->GetRecord(target);
    return handle;
}

// Takes over the record instead of looking it up by target. If the instance has been despawned and
// spawned again, a copy of the old handle stays null, while New on the same object would pick up
// the present record.
PooledRef* PooledRef::Copy(PooledRef* other)
{
    if (other == nullptr)
        mrt::RaiseNullReference();
    auto* handle = static_cast<PooledRef*>(mrt::ObjectNew(mrt::GetClass<PooledRef>()));
    handle->target = other->target;
    handle->pool = other->pool;
    handle->record = other->record;
    return handle;
}

// Example: a handle holds record 1 of an instance. The despawn sets record 1 inactive, so the
// handle reads null. The next spawn stores record 2 in the pool, but the handle still holds record
// 1 and goes on reading null.
GameObject* PooledRef::get_Target()
{
    // Binds late, for a handle made before its target had a record or while there was no pool.
    // Once a record is bound it is not replaced.
    if (record == nullptr && Exists(target) && Exists(pool))
        record = pool->GetRecord(target);
    // An object the pool has no record of is passed through as it is, without an existence test,
    // so the handle also works for unpooled objects. ToBool adds that test.
    if (record == nullptr)
        return target;
    if (!Exists(record->instance) || !record->active)
        return nullptr;
    return record->instance;
}

GameObject* PooledRef::ToGameObject(PooledRef* handle)
{
    // A null handle raises here, also for ToBool; it does not count as false.
    if (handle == nullptr)
        mrt::RaiseNullReference();
    return handle->get_Target();
}

bool PooledRef::ToBool(PooledRef* handle)
{
    return Exists(ToGameObject(handle));
}

// ---------------------------------------------------------------------------
// ObjectPool

ObjectPoolStatics& ObjectPool::Statics()
{
    return *mrt::StaticFields<ObjectPoolStatics>(mrt::GetClass<ObjectPool>());
}

// The pools list and the three maps are registered as not serialized, so they have to be created
// here before Awake or a spawn uses them.
void ObjectPool::Constructor()
{
    preload = NewList<PreloadEntry>();
    pools = NewList<PrefabPool>();
    poolByKey = InstanceMap::New();
    retiredPools = InstanceMap::New();
    records = InstanceMap::New();
}

void ObjectPool::Awake()
{
    // Set before the preload loop, so that static calls made by scripts on the new clones already
    // find this pool. A pool that awakes later takes the place of this one.
    Statics().Instance = this;
    if (preload == nullptr)
        return;
    for (int32_t i = 0; i < ListCount(preload); ++i)
    {
        PreloadEntry* entry = ListAt(preload, i);
        if (entry == nullptr)
            mrt::RaiseNullReference();
        // Names the checked value by its index: the third entry gives "preload.Array[2].count".
        const std::string field = "preload.Array[" + std::to_string(i) + "].count";
        CheckStoredSize(this, field.c_str(), entry->count, PreloadEntry::kMaxCount, 1);
        Preload(entry->prefab, entry->count);
    }
}

// Runs only while the component is enabled. The list also holds pools set aside by ReplacePrefab,
// so the instances they still have pending are recycled too.
void ObjectPool::Update()
{
    for (int32_t i = 0; i < ListCount(pools); ++i)
        ListAt(pools, i)->Recycle();
    // With pending drained there is nothing left to do, so updates stop until a spawn or despawn
    // enables the component again.
    set_enabled(false);
}

// Finds the pool by key prefab, not by the prefab it clones: after ReplacePrefab(A, B), key A
// leads to the pool that clones B. The pool is created on first use, and a null key raises in the
// map.
PrefabPool* ObjectPool::PoolFor(GameObject* prefab)
{
    mrt::Object* found = nullptr;
    if (poolByKey->TryGetValue(prefab, found))
        return static_cast<PrefabPool*>(found);
    PrefabPool* pool = PrefabPool::New(prefab);
    poolByKey->set_Item(prefab, pool);
    ListAdd(pools, pool);
    return pool;
}

// Also creates the pool when the prefab has none yet, so null means only that there is no live
// ObjectPool.
PrefabPool* ObjectPool::GetPool(GameObject* prefab)
{
    ObjectPool* instance = LiveInstance();
    return instance != nullptr ? instance->PoolFor(prefab) : nullptr;
}

GameObject* ObjectPool::Spawn(GameObject* prefab, Vector3 position, Quaternion rotation)
{
    ObjectPool* self = LiveInstance();
    if (self == nullptr)
        return nullptr;
    self->set_enabled(true);
    PrefabPool* pool = self->PoolFor(prefab);
    GameObject* instance = pool->Spawn(position, rotation);
    // Overwrites the record of an earlier use of the same instance; handles that hold the old
    // record keep seeing it as inactive.
    self->records->set_Item(instance, SpawnRecord::New(instance, true, pool));
    return instance;
}

GameObject* ObjectPool::Spawn(GameObject* prefab)
{
    return Spawn(prefab, Vector3::get_zero(), Quaternion::get_identity());
}

void ObjectPool::DespawnInstance(GameObject* instance)
{
    mrt::Object* found = nullptr;
    records->TryGetValue(instance, found);
    auto* record = static_cast<SpawnRecord*>(found);
    // Nothing spawned through the pool leads here, only objects it has no record or no pool for.
    // They are destroyed, so callers can despawn an object without knowing where it came from.
    if (record == nullptr || record->pool == nullptr)
    {
        QuarnEngine::Object::Destroy(instance);
        return;
    }
    // Marked before the pool sends its despawn message, so handles to the instance already read
    // null in the code that receives it.
    record->active = false;
    record->pool->Despawn(instance);
    // The pending instance waits for Update, which does not run while the component is disabled.
    set_enabled(true);
}

void ObjectPool::Despawn(GameObject* instance)
{
    if (ObjectPool* self = LiveInstance())
        self->DespawnInstance(instance);
}

void ObjectPool::DespawnRecorded(PrefabPool* only)
{
    for (int32_t entry = 0; entry < records->get_Used(); ++entry)
    {
        if (!records->IsLive(entry))
            continue;
        auto* record = static_cast<SpawnRecord*>(records->ValueAt(entry));
        if (record == nullptr || record->pool == nullptr || (only != nullptr && record->pool != only))
            continue;
        record->active = false;
        record->pool->Despawn(static_cast<GameObject*>(records->KeyAt(entry)));
    }
    // Update has to run to recycle what was queued above.
    set_enabled(true);
}

void ObjectPool::DespawnAll()
{
    ObjectPool* self = LiveInstance();
    if (self == nullptr)
        return;
    self->DespawnRecorded(nullptr);
}

// Example: ReplacePrefab(A, B) sets A's pool aside under A and puts a pool of B under key A.
// RestorePrefab(A) then calls this with A twice: B's pool is set aside under B and A's first pool
// comes back with its instances. The key must already have a pool, from a spawn, a preload or
// GetPool; otherwise an error is logged and nothing changes.
void ObjectPool::ReplacePrefab(GameObject* key, GameObject* prefab)
{
    ObjectPool* self = LiveInstance();
    if (self == nullptr)
        return;
    mrt::Object* found = nullptr;
    if (!self->poolByKey->TryGetValue(key, found))
    {
        if (key == nullptr || prefab == nullptr)
            mrt::RaiseNullReference();
        QuarnEngine::Debug::LogError(Join({mrt::StringNew(GameLiterals::kPoolNoPoolForKeyA), key->get_name(),
                                           mrt::StringNew(GameLiterals::kPoolNoPoolForKeyB), prefab->get_name()}));
        return;
    }
    // Read out now, because the lookup in retiredPools below writes to the same variable.
    auto* old = static_cast<PrefabPool*>(found);
    // The key already leads to this prefab, so its instances are left in play.
    if (old->prefab == prefab)
        return;
    self->DespawnRecorded(old);

    PrefabPool* replacement = nullptr;
    if (self->retiredPools->TryGetValue(prefab, found))
    {
        replacement = static_cast<PrefabPool*>(found);
        // Taken out because the pool is in use again; retiredPools is for those set aside.
        self->retiredPools->Remove(prefab);
    }
    else
    {
        replacement = PrefabPool::New(prefab);
        ListAdd(self->pools, replacement);
        // Readies as many clones as the old pool held, so the switch does not push the cloning
        // into later spawns: three spawned and two available give five. The instances just
        // despawned still count as spawned here.
        replacement->Preload(ListCount(old->spawned) + ListCount(old->available));
    }
    self->retiredPools->set_Item(old->prefab, old);
    self->poolByKey->set_Item(key, replacement);
}

void ObjectPool::Preload(GameObject* prefab, int32_t count)
{
    PoolFor(prefab)->Preload(count);
}

// Only looks and does not create a pool. Instances despawned since the last update are still
// included, as they leave the spawned list in Recycle.
int32_t ObjectPool::CountSpawned(GameObject* prefab)
{
    mrt::Object* found = nullptr;
    if (!poolByKey->TryGetValue(prefab, found))
        return 0;
    return ListCount(static_cast<PrefabPool*>(found)->spawned);
}

SpawnRecord* ObjectPool::GetRecord(GameObject* instance)
{
    mrt::Object* found = nullptr;
    // TryGetValue writes null when there is no entry, so an instance the pool did not spawn gives
    // null.
    records->TryGetValue(instance, found);
    return static_cast<SpawnRecord*>(found);
}

// ---------------------------------------------------------------------------
// PooledParticles

void PooledParticles::SetUp(GameObject* instance)
{
    // Called by PrefabPool::Instantiate for clones with emitters, so a reused instance already has
    // its component.
    PooledParticles* self = instance->AddComponent<PooledParticles>();
    if (self == nullptr)
        mrt::RaiseNullReference();
    QuarnEngine::Transform* root = instance->get_transform();
    mrt::ArrayOf<QuarnEngine::ParticleAnimator*>* all = instance->GetComponentsInChildren<QuarnEngine::ParticleAnimator>();
    for (int64_t i = 0; all != nullptr && i < all->Length(); ++i)
    {
        QuarnEngine::ParticleAnimator* animator = all->Items()[i];
        QuarnEngine::ParticleEmitter* emitter = animator->get_gameObject()->GetComponent<QuarnEngine::ParticleEmitter>();
        if (!Exists(emitter))
            continue;
        // Remembers which emitters were emitting on the fresh clone, so OnEnable can start them
        // again on reuse. The index test keeps an emitter from being listed twice.
        if (emitter->get_emit() && ListIndexOf(self->startEmitters, emitter) < 0)
            ListAdd(self->startEmitters, emitter);
        if (animator->get_autodestruct())
        {
            // Only an autodestruct animator on the root object itself makes the whole instance
            // return to the pool; one on a child just gets its emitter stopped.
            if (QuarnEngine::Object::CompareObjects(animator->get_transform(), root))
                self->rootDies = true;
            // Left on, the effect would destroy its object when it ran out, and the pool would
            // have nothing to reuse.
            animator->set_autodestruct(false);
            if (ListIndexOf(self->dyingEmitters, emitter) < 0)
                ListAdd(self->dyingEmitters, emitter);
        }
    }
}

void PooledParticles::Constructor()
{
    startEmitters = NewList<QuarnEngine::ParticleEmitter>();
    dyingEmitters = NewList<QuarnEngine::ParticleEmitter>();
}

// TakeOver goes through this array on enable and in updates, which spares a component search each
// time.
void PooledParticles::Awake()
{
    animators = get_gameObject()->GetComponentsInChildren<QuarnEngine::ParticleAnimator>();
}

// Does the autodestruct part of SetUp again, for animators that have it switched on at the time of
// the call. One already taken over fails the test below, so repeated calls add nothing.
void PooledParticles::TakeOver()
{
    if (animators == nullptr)
        return;
    QuarnEngine::Transform* root = get_transform();
    for (int64_t i = 0; i < animators->Length(); ++i)
    {
        QuarnEngine::ParticleAnimator* animator = animators->Items()[i];
        if (!Exists(animator) || !animator->get_autodestruct())
            continue;
        QuarnEngine::ParticleEmitter* emitter = animator->get_gameObject()->GetComponent<QuarnEngine::ParticleEmitter>();
        if (!Exists(emitter))
            continue;
        animator->set_autodestruct(false);
        if (ListIndexOf(dyingEmitters, emitter) < 0)
            ListAdd(dyingEmitters, emitter);
        if (QuarnEngine::Object::CompareObjects(animator->get_transform(), root))
            rootDies = true;
    }
}

// Runs for each reuse. Update may have switched emitters off when they ran out, so those that
// emitted at first are started again, and the frame count starts over.
void PooledParticles::OnEnable()
{
    TakeOver();
    for (int32_t i = 0; i < ListCount(startEmitters); ++i)
        ListAt(startEmitters, i)->set_emit(true);
    frames = 0;
}

void PooledParticles::Update()
{
    // The first two updates after enabling do nothing and the third is the first to look at
    // particle counts. An emitter that has just started may still have none, and would otherwise
    // be taken for finished and despawned at once.
    if (++frames <= 2)
        return;
    TakeOver();
    QuarnEngine::Transform* root = get_transform();
    for (int32_t i = 0; i < ListCount(dyingEmitters); ++i)
    {
        QuarnEngine::ParticleEmitter* emitter = ListAt(dyingEmitters, i);
        if (emitter->get_particleCount() != 0)
            continue;
        // Stops an emitter that has run out, so it does not start up again while the rest of the
        // effect is still playing.
        if (emitter->get_emit())
            emitter->set_emit(false);
        // The whole object goes back when the root's emitter is empty, even if child emitters
        // still have particles; OnDespawn clears those.
        if (rootDies && QuarnEngine::Object::CompareObjects(emitter->get_transform(), root))
            ObjectPool::Despawn(get_gameObject());
    }
}

// Removes what is left of the particles, so that the next use does not begin with those of the
// last one.
void PooledParticles::OnDespawn()
{
    mrt::ArrayOf<QuarnEngine::ParticleEmitter*>* emitters =
        get_gameObject()->GetComponentsInChildren<QuarnEngine::ParticleEmitter>(true);
    for (int64_t i = 0; emitters != nullptr && i < emitters->Length(); ++i)
        emitters->Items()[i]->ClearParticles();
}

// ---------------------------------------------------------------------------
// Registration

MRT_LIST_INSTANCE(QuarnEngine::GameObject*)
MRT_LIST_INSTANCE(Game::PreloadEntry*)
MRT_LIST_INSTANCE(Game::PrefabPool*)
MRT_LIST_INSTANCE(QuarnEngine::ParticleEmitter*)

MRT_CLASS(PreloadEntry, mrt::Object, GameLiterals::kImage, "", "PreloadEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("prefab", &PreloadEntry::prefab, mrt::kFieldPublic, kNeeded);
    c.Field("count", &PreloadEntry::count);
}

MRT_CLASS(PrefabPool, mrt::Object, GameLiterals::kImage, "", "PrefabPool")
{
    c.Field("name", &PrefabPool::name, mrt::kFieldPrivate);
    c.Field("prefab", &PrefabPool::prefab, mrt::kFieldPrivate);
    c.Field("spawned", &PrefabPool::spawned);
    c.Field("available", &PrefabPool::available);
    c.Field("pending", &PrefabPool::pending);
    c.Method<&PrefabPool::New>("New");
    c.Method<&PrefabPool::Instantiate>("Instantiate");
    c.Method<&PrefabPool::Spawn>("Spawn");
    c.Method<&PrefabPool::Despawn>("Despawn");
    c.Method<&PrefabPool::Preload>("Preload");
    c.Method<&PrefabPool::Recycle>("Recycle");
    c.Method<&PrefabPool::get_SpawnedCount>("get_SpawnedCount");
    c.Method<&PrefabPool::get_AvailableCount>("get_AvailableCount");
    c.Method<&PrefabPool::get_Spawned>("get_Spawned");
    c.Method<&PrefabPool::get_Prefab>("get_Prefab");
    c.Method<&PrefabPool::set_Prefab>("set_Prefab");
    c.Method<&PrefabPool::get_Name>("get_Name");
}

MRT_CLASS(SpawnRecord, mrt::Object, GameLiterals::kImage, "", "SpawnRecord")
{
    c.Field("instance", &SpawnRecord::instance);
    c.Field("active", &SpawnRecord::active);
    c.Field("pool", &SpawnRecord::pool);
    c.Method<&SpawnRecord::New>("New");
}

MRT_CLASS(PooledRef, mrt::Object, GameLiterals::kImage, "", "PooledRef")
{
    c.Field("target", &PooledRef::target, mrt::kFieldPrivate);
    c.Field("pool", &PooledRef::pool, mrt::kFieldPrivate);
    c.Field("record", &PooledRef::record, mrt::kFieldPrivate);
    c.Method<&PooledRef::New>("New");
    c.Method<&PooledRef::Copy>("Copy");
    c.Method<&PooledRef::get_Target>("get_Target");
    // Three conversions share this registered name and differ in their signatures: object to
    // handle, handle to object and handle to bool.
    c.Method<static_cast<PooledRef* (*)(GameObject*)>(&PooledRef::op_Implicit)>("op_Implicit");
    c.Method<&PooledRef::ToGameObject>("op_Implicit");
    c.Method<&PooledRef::ToBool>("op_Implicit");
}

MRT_CLASS(ObjectPool, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ObjectPool")
{
    c.Field("preload", &ObjectPool::preload);
    // Preload is the only instance field registered without this flag, as it is the setting made
    // in advance; the others are built while the game runs.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("pools", &ObjectPool::pools, kRunTime);
    c.Field("poolByKey", &ObjectPool::poolByKey, kRunTime);
    c.Field("retiredPools", &ObjectPool::retiredPools, kRunTime);
    c.Field("records", &ObjectPool::records, kRunTime);
    c.StaticField("Instance", &ObjectPoolStatics::Instance);
    c.Method<&ObjectPool::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ObjectPool::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ObjectPool::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ObjectPool::get_Instance>("get_Instance");
    c.Method<static_cast<GameObject* (*)(GameObject*, Vector3, Quaternion)>(&ObjectPool::Spawn)>("Spawn");
    c.Method<static_cast<GameObject* (*)(GameObject*)>(&ObjectPool::Spawn)>("Spawn");
    c.Method<&ObjectPool::Despawn>("Despawn");
    c.Method<&ObjectPool::GetPool>("GetPool");
    c.Method<&ObjectPool::DespawnAll>("DespawnAll");
    c.Method<&ObjectPool::ReplacePrefab>("ReplacePrefab");
    c.Method<&ObjectPool::RestorePrefab>("RestorePrefab");
    c.Method<&ObjectPool::Preload>("Preload");
    c.Method<&ObjectPool::CountSpawned>("CountSpawned");
    c.Method<&ObjectPool::GetRecord>("GetRecord");
}

MRT_CLASS(PooledParticles, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PooledParticles")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("startEmitters", &PooledParticles::startEmitters, kRunTime);
    c.Field("dyingEmitters", &PooledParticles::dyingEmitters, kRunTime);
    c.Field("rootDies", &PooledParticles::rootDies, kRunTime);
    c.Field("animators", &PooledParticles::animators, kRunTime);
    c.Field("frames", &PooledParticles::frames, kRunTime);
    c.Method<&PooledParticles::SetUp>("SetUp");
    c.Method<&PooledParticles::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PooledParticles::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&PooledParticles::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&PooledParticles::Update>("Update", mrt::kMethodPrivate);
    c.Method<&PooledParticles::OnDespawn>("OnDespawn", mrt::kMethodPrivate);
}
} // namespace Game
