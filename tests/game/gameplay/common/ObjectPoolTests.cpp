// The object pool over frames of the behaviour harness: spawning, despawning
// and recycling at the next update, preloading, weak handles, prefab
// redirection, rigid bodies and pooled particle effects.
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/gameplay/common/ObjectPool.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "platform/runtime/MrtNullGuard.h"
#include "particles/ParticleAnimator.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include "tests/game/gameplay/GameplayFrameSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace Game;
namespace QE = QuarnEngine;
using QE::Quaternion;
using QE::Vector3;

// A managed object can outlive its native one, and its pointer then stays non-null. This
// conversion asks whether the native object still exists, which a comparison with nullptr would
// miss.
bool Alive(QE::Object* object) { return QE::Object::op_Implicit(object); }

// Gives each test one live pool and a Crate object that serves as a prefab. Objects the test makes
// are tracked by id, while the instances the pool makes are found through the pool's own lists, so
// TearDown clears the two groups separately.
class ObjectPoolTest : public gameplaytest::GameplayFrameTest
{
protected:
    void SetUp() override
    {
        GameplayFrameTest::SetUp();
        // Cleared before the pool is added, so that the new one registers itself as the instance,
        // as the assertion below confirms.
        ObjectPool::Statics().Instance = nullptr;
        m_PoolBehaviour = AddScript(Track(NewGameObject("Pool")), mrt::GetClass<ObjectPool>());
        m_Pool = static_cast<ObjectPool*>(m_PoolBehaviour->GetInstance());
        ASSERT_EQ(ObjectPool::get_Instance(), m_Pool);
        m_Crate = Prefab("Crate");
        // Messages from building the fixture are dropped, so tests see only their own.
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // The pool's own object is tracked too and goes in this loop. The managed m_Pool and its
        // lists can still be read afterwards, which the next step relies on.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (auto* object = static_cast<Quarn::GameObject*>(FindObjectInInstanceIDMap(*it)))
                DestroyNow(*object);
        // Null when a test has destroyed the pool itself and already cleared its instances.
        if (m_Pool != nullptr)
            DestroyPoolInstances();
        ObjectPool::Statics().Instance = nullptr;
        GameplayFrameTest::TearDown();
    }
    // Instances the pool made live outside the tracked objects.
    void DestroyPoolInstances()
    {
        for (int32_t p = 0; p < ListCount(m_Pool->pools); ++p)
        {
            PrefabPool* pool = ListAt(m_Pool->pools, p);
            // A despawned instance waits in pending while it still counts as spawned, so it may be
            // met twice. Native returns null once it is destroyed, which keeps it from being
            // destroyed again.
            for (GameObjectList* list : {pool->spawned, pool->available, pool->pending})
                for (int32_t i = 0; i < ListCount(list); ++i)
                    if (Quarn::GameObject* native = Native(ListAt(list, i)))
                        DestroyNow(*native);
        }
    }

    // Returns its argument so that it can wrap a creation call. The id is kept rather than the
    // address because a test may destroy the object before TearDown.
    Quarn::GameObject& Track(Quarn::GameObject& object)
    {
        m_Objects.push_back(object.GetInstanceID());
        return object;
    }
    static Quarn::GameObject* Native(QE::GameObject* object)
    {
        // The native pointer is read only after the object is known to exist.
        return Alive(object) ? static_cast<Quarn::GameObject*>(object->m_CachedPtr) : nullptr;
    }
    // An object that already has its managed counterpart gets that same one back, so wrapped
    // objects can be compared by pointer.
    static QE::GameObject* Wrap(Quarn::GameObject& object)
    {
        return static_cast<QE::GameObject*>(GetOrCreateScriptingObject(&object));
    }
    QE::GameObject* Prefab(const char* name) { return Wrap(Track(NewGameObject(name))); }

    // The pool switches itself off at the end of an update that left no work, so this shows
    // whether the update ran through.
    bool PoolEnabled() const { return m_PoolBehaviour->GetEnabled(); }
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        // Taking the log empties it, so a later call starts from nothing.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }

    MonoBehaviour* m_PoolBehaviour = nullptr;
    ObjectPool* m_Pool = nullptr;
    QE::GameObject* m_Crate = nullptr;
    std::vector<int> m_Objects;
};

TEST_F(ObjectPoolTest, ADespawnedInstanceReturnsAtTheNextUpdateSoASpawnInTheSameFrameGetsAFreshOne)
{
    QE::GameObject* first = ObjectPool::Spawn(m_Crate, Vector3(1, 2, 3), Quaternion::get_identity());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->get_activeInHierarchy());
    EXPECT_EQ(stt::Utf8(first->get_name()), "Crate") << "no clone suffix";
    EXPECT_EQ(first->get_transform()->get_position().y, 2.0f);
    EXPECT_TRUE(PoolEnabled());
    Frame();
    EXPECT_FALSE(PoolEnabled()) << "the update disables the pool when its work is done";

    ObjectPool::Despawn(first);
    EXPECT_FALSE(first->get_activeInHierarchy());
    // The flags are 1 while an instance is out of use and 0 again once it is spawned, as checked
    // further down.
    EXPECT_EQ(Native(first)->GetHideFlags(), 1);
    EXPECT_FALSE(m_Pool->GetRecord(first)->active);
    QE::GameObject* second = ObjectPool::Spawn(m_Crate, Vector3(0, 0, 0), Quaternion::get_identity());
    EXPECT_NE(second, first);
    // The first instance still counts as spawned while it waits for the update, so together with
    // the second the count is 2.
    EXPECT_EQ(m_Pool->CountSpawned(m_Crate), 2);

    // The update moves the first instance from pending to available. That leaves one spawned, the
    // second, and one ready for the next spawn.
    Frame();
    PrefabPool* pool = ObjectPool::GetPool(m_Crate);
    EXPECT_EQ(pool->get_SpawnedCount(), 1);
    EXPECT_EQ(pool->get_AvailableCount(), 1);
    QE::GameObject* third = ObjectPool::Spawn(m_Crate, Vector3(7, 0, 0), Quaternion::get_identity());
    EXPECT_EQ(third, first) << "the recycled instance is re-used";
    EXPECT_TRUE(third->get_activeInHierarchy());
    EXPECT_EQ(Native(third)->GetHideFlags(), 0);
    EXPECT_EQ(third->get_transform()->get_position().x, 7.0f);
    EXPECT_TRUE(m_Pool->GetRecord(third)->active);
    // Despawning twice before the update is ignored.
    ObjectPool::Despawn(third);
    ObjectPool::Despawn(third);
    // A second entry could put the same instance into the available list twice, and two later
    // spawns would then share it.
    EXPECT_EQ(ListCount(pool->pending), 1);
}

// A null reference read in the game's code (here a pool entry that damaged
// data could leave empty, read without a check) raises NullReferenceException
// at the read, not a crash: it is reported with the script's stack, which
// names the behaviour's method, and the next frame runs (the update reports
// it again, never having got to switch itself off).
TEST_F(ObjectPoolTest, ANullReferenceReadInTheGameCodeIsReportedAndTheNextFrameRuns)
{
#if defined(__clang__)
    GTEST_SKIP() << "only GCC's build of the game registers its code for implicit null checks";
#endif
    // Without the registration the null read below would bring down the whole test process, so the
    // test stops here instead.
    ASSERT_TRUE(mrt::NullGuardActive()) << "the game's code is registered for implicit null checks";
    // A real pool comes first in the list, so the update has a valid entry before it meets the
    // null one.
    ASSERT_NE(ObjectPool::Spawn(m_Crate, Vector3(0, 0, 0), Quaternion::get_identity()), nullptr);
    ListAdd<PrefabPool>(m_Pool->pools, nullptr);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        // Each frame is judged by its own report only.
        scenetest::ClearLog();
        Frame();
        const std::vector<std::string> messages = Messages();
        ASSERT_FALSE(messages.empty());
        for (const std::string& message : messages)
            EXPECT_EQ(message, "Unhandled Exception: System.NullReferenceException: Object reference not set to an "
                               "instance of an object.\n  at ObjectPool.Update()");
        EXPECT_TRUE(PoolEnabled()) << "the update stopped at the null entry";
    }
    // Takes out the null entry, which was added last. It must be gone before TearDown too, since
    // DestroyPoolInstances reads the lists of each entry.
    ListRemoveAt(m_Pool->pools, ListCount(m_Pool->pools) - 1);
    Frame();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(PoolEnabled()) << "with the entry gone the update runs to its end";
}

TEST_F(ObjectPoolTest, PreloadingToACountAlreadyHeldCreatesNothing)
{
    m_Pool->Preload(m_Crate, 3);
    PrefabPool* pool = ObjectPool::GetPool(m_Crate);
    ASSERT_EQ(pool->get_AvailableCount(), 3);
    QE::GameObject* ready = ListAt(pool->available, 0);
    EXPECT_FALSE(ready->get_activeInHierarchy());
    EXPECT_EQ(Native(ready)->GetHideFlags(), 1);

    QE::GameObject* spawned = ObjectPool::Spawn(m_Crate);
    EXPECT_EQ(spawned, ready) << "the oldest available instance comes first";
    // The count asked for covers instances in use as well: one spawned and two available already
    // make 3.
    m_Pool->Preload(m_Crate, 3);
    EXPECT_EQ(pool->get_SpawnedCount() + pool->get_AvailableCount(), 3);
    // Asking for fewer does not shrink the pool, so both available instances remain.
    m_Pool->Preload(m_Crate, 1);
    EXPECT_EQ(pool->get_AvailableCount(), 2);
    // Five in all with one in use means four available, so two new ones are made.
    m_Pool->Preload(m_Crate, 5);
    EXPECT_EQ(pool->get_AvailableCount(), 4);
}

TEST_F(ObjectPoolTest, PreloadEntriesAreMadeWhenThePoolWakes)
{
    // The fixture's pool gives up its place, so that the second one can become the instance when
    // it wakes.
    ObjectPool::Statics().Instance = nullptr;
    Quarn::GameObject& holder = Track(NewGameObject("Second pool"));
    // An inactive holder keeps the pool from waking when the script is added. The preload list
    // must be filled first, because it is read at wake-up.
    Wrap(holder)->SetActive(false);
    auto* pool = static_cast<ObjectPool*>(AddScript(holder, mrt::GetClass<ObjectPool>())->GetInstance());
    auto* entry = static_cast<PreloadEntry*>(mrt::ObjectNew(mrt::GetClass<PreloadEntry>()));
    entry->prefab = m_Crate;
    entry->count = 2;
    ListAdd(pool->preload, entry);
    // Activating the holder wakes the pool, which now finds the entry and makes its two crates.
    Wrap(holder)->SetActive(true);
    ASSERT_EQ(ObjectPool::get_Instance(), pool);
    EXPECT_EQ(ObjectPool::GetPool(m_Crate)->get_AvailableCount(), 2);
    // Clears the first pool's instances while m_Pool still points to it. After the switch TearDown
    // reaches only those of the second pool.
    DestroyPoolInstances();
    m_Pool = pool;
}

TEST_F(ObjectPoolTest, OnlyThePreloadListIsStored)
{
    // The game's image among the loaded assemblies, as in the player: its
    // serializable classes are stored inside the behaviours that hold them.
    MonoManager& scripting = *GetMonoManager();
    scripting.m_AssemblyNames.push_back(GameLiterals::kImage);
    // The image name must be in the list before the load, and the class table is rebuilt last so
    // that it takes in the classes just loaded.
    scripting.LoadAssemblies();
    scripting.RebuildClassIDToScriptingClass();
    TypeTree tree;
    GenerateTypeTreeForObject(*m_PoolBehaviour, tree, 0);
    std::vector<std::string> fields;
    bool after = false;
    TypeTreeCursor preload;
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
    {
        if (after)
        {
            fields.push_back(std::string(child.Name()) + " " + child.Type());
            preload = child;
        }
        // Set only after the current child was handled, so collecting begins with the field that
        // follows m_Name. The fields before it belong to every behaviour and are not of interest
        // here.
        after = after || std::string(child.Name()) == "m_Name";
    }
    // One entry only: the pool's working lists, such as pools, must not end up in stored data.
    ASSERT_EQ(fields, std::vector<std::string>{"preload PreloadEntry"});
    // The list > Array > (size, data) > the entry's fields.
    TypeTreeCursor entry = preload.FirstChild().FirstChild().Next();
    std::vector<std::string> entryFields;
    for (TypeTreeCursor field = entry.FirstChild(); field.IsValid(); field = field.Next())
        entryFields.push_back(std::string(field.Name()) + " " + field.Type());
    EXPECT_EQ(entryFields, (std::vector<std::string>{"prefab PPtr<$GameObject>", "count int"}));
}

TEST_F(ObjectPoolTest, APooledRefReadsNullAfterDespawnAndStaysNullWhenTheInstanceComesBack)
{
    QE::GameObject* instance = ObjectPool::Spawn(m_Crate);
    PooledRef* handle = PooledRef::op_Implicit(instance);
    // The copy follows the same spawn as the original, so both turn null at the despawn.
    PooledRef* copy = PooledRef::Copy(handle);
    EXPECT_EQ(PooledRef::ToGameObject(handle), instance);
    EXPECT_TRUE(PooledRef::ToBool(copy));

    ObjectPool::Despawn(instance);
    // Null at once, without waiting for the update.
    EXPECT_EQ(PooledRef::ToGameObject(handle), nullptr);
    Frame();
    // The same object returns, but under a new record. The old handle stays with the record it was
    // made for, so its holder cannot mistake someone else's use of the instance for its own.
    ASSERT_EQ(ObjectPool::Spawn(m_Crate), instance);
    EXPECT_EQ(PooledRef::ToGameObject(handle), nullptr);
    EXPECT_FALSE(PooledRef::ToBool(copy));
    EXPECT_EQ(PooledRef::ToGameObject(PooledRef::New(instance)), instance) << "a new handle takes the new record";

    // An object the pool never spawned is its own target until destroyed.
    Quarn::GameObject& plain = NewGameObject("Plain");
    // With no record to follow, the handle depends only on whether the object still exists.
    PooledRef* plainHandle = PooledRef::New(Wrap(plain));
    EXPECT_EQ(PooledRef::ToGameObject(plainHandle), Wrap(plain));
    DestroyNow(plain);
    EXPECT_FALSE(PooledRef::ToBool(plainHandle));
}

TEST_F(ObjectPoolTest, RedirectingAKeyToAnotherPrefabAndBack)
{
    QE::GameObject* crate = ObjectPool::Spawn(m_Crate);
    // To the prefab it already serves: nothing changes.
    ObjectPool::ReplacePrefab(m_Crate, m_Crate);
    EXPECT_TRUE(m_Pool->GetRecord(crate)->active);
    EXPECT_EQ(ListCount(m_Pool->pools), 1);
    // Nothing was retired, so the key is still served by its own pool.
    EXPECT_EQ(m_Pool->retiredPools->get_Count(), 0);

    QE::GameObject* barrel = Prefab("Barrel");
    // The key stays the same while the prefab behind it changes. The crate is despawned, and since
    // the old pool held one instance the barrel's pool is filled with one.
    ObjectPool::ReplacePrefab(m_Crate, barrel);
    EXPECT_FALSE(crate->get_activeInHierarchy()) << "the old pool's instances are despawned";
    PrefabPool* served = ObjectPool::GetPool(m_Crate);
    EXPECT_EQ(served->get_Prefab(), barrel);
    EXPECT_EQ(served->get_AvailableCount(), 1) << "preloaded to the old pool's size";
    QE::GameObject* spawned = ObjectPool::Spawn(m_Crate);
    EXPECT_EQ(stt::Utf8(spawned->get_name()), "Barrel");
    // Counting by key follows the redirection, so this one is the barrel.
    EXPECT_EQ(m_Pool->CountSpawned(m_Crate), 1);

    // Lets the crate move from pending to available. Without this frame the spawn after the
    // restore would make a new crate.
    Frame();
    ObjectPool::RestorePrefab(m_Crate);
    EXPECT_FALSE(spawned->get_activeInHierarchy());
    EXPECT_EQ(ObjectPool::GetPool(m_Crate)->get_Prefab(), m_Crate);
    EXPECT_EQ(ObjectPool::Spawn(m_Crate), crate) << "the key's own pool is back with its instances";
    // The pools of both prefabs remain listed. Restoring changes which one serves the key and
    // drops neither.
    EXPECT_EQ(ListCount(m_Pool->pools), 2);

    // A key without a pool is reported and ignored.
    scenetest::ClearLog();
    // Rock was never spawned or preloaded, so it has no pool to redirect.
    ObjectPool::ReplacePrefab(Prefab("Rock"), barrel);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(GameLiterals::kPoolNoPoolForKeyA) + "Rock" + GameLiterals::kPoolNoPoolForKeyB + "Barrel");
}

TEST_F(ObjectPoolTest, ADespawnedBodyHasNoVelocityAfterTheNextUpdate)
{
    Quarn::GameObject& prefab = Track(NewGameObject("Ball"));
    AddComponentByName(prefab, "Rigidbody", nullptr);
    QE::GameObject* ball = ObjectPool::Spawn(Wrap(prefab));
    // Taken from the instance and not from the prefab, as it is the instance's motion that must
    // not carry over.
    auto* body = static_cast<Rigidbody*>(Native(ball)->QueryComponentByClass(ClassID::Rigidbody));
    ASSERT_NE(body, nullptr);
    body->SetVelocity(Vector3f(3, -4, 0));
    body->SetAngularVelocity(Vector3f(0, 0, 2));
    ObjectPool::Despawn(ball);
    EXPECT_EQ(body->GetVelocity().x, 3.0f) << "motion is cleared at the update, not at despawn";
    Frame();
    // Both kinds of motion are cleared before the instance becomes available, so the next spawn
    // does not start with the old one.
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 0, 0));
}

TEST_F(ObjectPoolTest, WhatThePoolDidNotSpawnIsDestroyedAndWithoutAPoolNothingHappens)
{
    // Not tracked, since the despawn is expected to destroy it.
    QE::GameObject* stray = Wrap(NewGameObject("Stray"));
    ObjectPool::Despawn(stray);
    // The object is gone once the frame has run, so it is checked after the frame and not right
    // after the call.
    Frame();
    EXPECT_FALSE(Alive(stray));

    // The pool object still exists here. Taking away the static reference is enough to make
    // spawning return null and despawning do nothing.
    ObjectPool::Statics().Instance = nullptr;
    QE::GameObject* kept = Wrap(Track(NewGameObject("Kept")));
    ObjectPool::Despawn(kept);
    Frame();
    EXPECT_TRUE(Alive(kept));
    EXPECT_TRUE(kept->get_activeInHierarchy());
    EXPECT_EQ(ObjectPool::Spawn(m_Crate), nullptr);
    EXPECT_EQ(ObjectPool::GetPool(m_Crate), nullptr);
    // Put back for the second half, which loses the pool by destroying it.
    ObjectPool::Statics().Instance = m_Pool;

    // A destroyed pool is no pool.
    QE::GameObject* crate = ObjectPool::Spawn(m_Crate);
    // Done while the pool's lists can still be reached through m_Pool, which is cleared two steps
    // later so that TearDown does not walk them again.
    DestroyPoolInstances();
    DestroyNow(*static_cast<Quarn::GameObject*>(m_PoolBehaviour->GetGameObjectPtr()));
    m_Pool = nullptr;
    EXPECT_FALSE(Alive(crate));
    EXPECT_EQ(ObjectPool::Spawn(m_Crate), nullptr);
    ObjectPool::Despawn(kept);
    EXPECT_TRUE(kept->get_activeInHierarchy());
}

TEST_F(ObjectPoolTest, AChildIsDetachedFromAnActiveParentAndLeftUnderAnInactiveOneWithAWarning)
{
    QE::GameObject* parent = Wrap(Track(NewGameObject("Sled")));
    QE::GameObject* rider = ObjectPool::Spawn(m_Crate);
    rider->get_transform()->set_parent(parent->get_transform());
    ObjectPool::Despawn(rider);
    // Detached in the call itself, so the rider no longer depends on what happens to the sled.
    EXPECT_EQ(rider->get_transform()->get_parent(), nullptr);
    EXPECT_TRUE(Messages().empty());

    Frame();
    QE::GameObject* again = ObjectPool::Spawn(m_Crate);
    again->get_transform()->set_parent(parent->get_transform());
    parent->SetActive(false);
    ObjectPool::Despawn(again);
    EXPECT_EQ(again->get_transform()->get_parent(), parent->get_transform());
    // The warning does not stop the despawn: the instance is queued for the next update like any
    // other.
    EXPECT_EQ(ListCount(ObjectPool::GetPool(m_Crate)->pending), 1);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(GameLiterals::kPoolChildOfInactiveA) + "Crate" + GameLiterals::kPoolChildOfInactiveB +
                               "Sled" + GameLiterals::kPoolChildOfInactiveC);
}

TEST_F(ObjectPoolTest, DespawnAllReturnsEverySpawnedInstance)
{
    QE::GameObject* barrel = Prefab("Barrel");
    std::vector<QE::GameObject*> spawned = {ObjectPool::Spawn(m_Crate), ObjectPool::Spawn(m_Crate), ObjectPool::Spawn(barrel)};
    Frame();
    // One crate is already waiting when DespawnAll runs and must not be queued again. After the
    // update there are two crates available, not three.
    ObjectPool::Despawn(spawned[0]);
    ObjectPool::DespawnAll();
    for (QE::GameObject* instance : spawned)
        EXPECT_FALSE(instance->get_activeInHierarchy());
    Frame();
    EXPECT_EQ(m_Pool->CountSpawned(m_Crate), 0);
    EXPECT_EQ(ObjectPool::GetPool(m_Crate)->get_AvailableCount(), 2);
    EXPECT_EQ(ObjectPool::GetPool(barrel)->get_AvailableCount(), 1);
}

TEST_F(ObjectPoolTest, AnInstanceDestroyedWhileWaitingIsNeverHandedOut)
{
    QE::GameObject* first = ObjectPool::Spawn(m_Crate);
    ObjectPool::Despawn(first);
    Quarn::GameObject* native = Native(first);
    // Only the native object goes. The pool's lists still hold its managed counterpart, which the
    // update has to recognise as dead.
    DestroyNow(*native);
    Frame();
    // The update drops the dead instance instead of making it available, so the next spawn has to
    // create one.
    EXPECT_EQ(ObjectPool::GetPool(m_Crate)->get_AvailableCount(), 0);
    QE::GameObject* next = ObjectPool::Spawn(m_Crate);
    EXPECT_TRUE(Alive(next));
    EXPECT_NE(next, first);
}

// Pooled particle effects: an emitter with an auto-destructing animator on
// the effect's root.
class PooledParticlesTest : public ObjectPoolTest
{
protected:
    QE::GameObject* EffectPrefab(float energy)
    {
        Quarn::GameObject& effect =
            Track(CreateGameObjectWithComponents("Puff", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr));
        effect.Activate();
        auto* emitter = static_cast<::ParticleEmitter*>(effect.QueryComponentByClass(ClassID::ParticleEmitter));
        // Nothing is emitted by itself, so the particles in a test are the ones it asks for
        // through EmitFromScript.
        emitter->m_Emit = false;
        // Equal limits give the particles the same energy, so they all run out together and the
        // effect has one clear end.
        emitter->m_MinEnergy = energy;
        emitter->m_MaxEnergy = energy;
        // Set on the prefab, as an effect used without a pool would have it. The pool turns it off
        // on its instances, because a destroyed effect could not be used again.
        static_cast<::ParticleAnimator*>(effect.QueryComponentByClass(ClassID::ParticleAnimator))->SetAutodestruct(true);
        return Wrap(effect);
    }
    static ::ParticleEmitter* Emitter(QE::GameObject* instance)
    {
        return static_cast<::ParticleEmitter*>(Native(instance)->QueryComponentByClass(ClassID::ParticleEmitter));
    }
};

TEST_F(PooledParticlesTest, AnEffectWithoutParticlesReturnsOnTheThirdFrame)
{
    QE::GameObject* puff = ObjectPool::Spawn(EffectPrefab(1.0f));
    auto* animator = static_cast<::ParticleAnimator*>(Native(puff)->QueryComponentByClass(ClassID::ParticleAnimator));
    EXPECT_FALSE(animator->GetAutodestruct()) << "the pool keeps the engine from destroying its effect";
    // An effect with no particle yet is left alone for two frames and returned on the third, so
    // one that starts late is not taken back at once.
    for (int frame = 1; frame <= 2; ++frame)
    {
        Frame();
        EXPECT_TRUE(puff->get_activeInHierarchy()) << frame;
    }
    Frame();
    EXPECT_FALSE(puff->get_activeInHierarchy());
    // The effect was returned through the pool and not merely deactivated, so its record is closed
    // too.
    EXPECT_FALSE(m_Pool->GetRecord(puff)->active);
}

TEST_F(PooledParticlesTest, AnEffectReturnsOnTheFirstFrameItsRootEmitterHasNoParticle)
{
    QE::GameObject* prefab = EffectPrefab(0.13f);
    QE::GameObject* puff = ObjectPool::Spawn(prefab);
    ::ParticleEmitter* emitter = Emitter(puff);
    emitter->EmitFromScript(4);
    // Zero means not yet. Frames are counted from 1, so a real frame number cannot be confused
    // with it.
    int returnedAt = 0, firstEmptyAt = 0;
    for (int frame = 1; frame <= 20 && returnedAt == 0; ++frame)
    {
        // What the effect's update sees in this frame.
        if (firstEmptyAt == 0 && emitter->GetParticleCount() == 0)
            firstEmptyAt = frame;
        // The particle count is read just before this call, because the effect's own update
        // decides from the count at the start of the frame.
        Frame();
        if (!puff->get_activeInHierarchy())
            returnedAt = frame;
    }
    // The particles must outlast the first frames. Otherwise the return could come from the
    // initial wait and not from the emitter running empty.
    ASSERT_GT(firstEmptyAt, 3) << "the particles outlive the first frames";
    EXPECT_EQ(returnedAt, firstEmptyAt);
    EXPECT_FALSE(emitter->GetEmit());

    // Spawned again, it waits its first frames anew and its particles were
    // cleared when it left.
    Frame();
    ASSERT_EQ(ObjectPool::Spawn(prefab), puff);
    emitter->EmitFromScript(4);
    Frame();
    EXPECT_TRUE(puff->get_activeInHierarchy());
    ObjectPool::Despawn(puff);
    // Particles are cleared during the despawn itself, unlike a body's velocity, which waits for
    // the update.
    EXPECT_EQ(emitter->GetParticleCount(), 0);
}

TEST_F(PooledParticlesTest, EmittersThatWereEmittingAtSetUpStartAgainAtEverySpawn)
{
    QE::GameObject* prefab = EffectPrefab(1.0f);
    auto* prefabEmitter = static_cast<::ParticleEmitter*>(Native(prefab)->QueryComponentByClass(ClassID::ParticleEmitter));
    // Changed before the spawn, because the emitters to restart are noted when the instance is set
    // up.
    prefabEmitter->m_Emit = true;
    QE::GameObject* puff = ObjectPool::Spawn(prefab);
    // The prefab has no such component. The pool adds it to the instance.
    PooledParticles* pooled = puff->GetComponent<PooledParticles>();
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(ListCount(pooled->startEmitters), 1);
    EXPECT_TRUE(pooled->rootDies);
    ObjectPool::Despawn(puff);
    // Switched off by hand after the despawn, so that only the next spawn can be what turns it on
    // again.
    Emitter(puff)->SetEmit(false);
    Frame();
    ASSERT_EQ(ObjectPool::Spawn(prefab), puff);
    EXPECT_TRUE(Emitter(puff)->GetEmit());
}
} // namespace
