/*
 * Exercises loading, ID translation and destruction of scene objects against two pieces of shared
 * state: the instance ID map and the persistent manager. Tests that need the manager create it
 * themselves, and the fixture cleans it up before the base tear-down, so it does not carry over
 * into the next test. Destruction is observed through an event callback that copies the object's
 * state just before it goes, since the object cannot be asked afterwards.
 */
#include "SceneTestSupport.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include "serialize/PersistentManager.h"

using namespace scenetest;

namespace
{
class ObjectDeletionTest : public SceneTest
{
protected:
    void TearDown() override
    {
        CleanupPersistentManager();
        SceneTest::TearDown();
    }
};

struct DestroyWitness
{
    int calls = 0;
    // Starts as true, so EXPECT_FALSE passes only if the callback ran and found the flag already
    // cleared.
    bool wasPersistent = true;
};

void WitnessDestroy(void* userData, Object* sender, int event)
{
    DestroyWitness* witness = static_cast<DestroyWitness*>(userData);
    // Other events are ignored, so calls counts destruction notices alone.
    if (event != kObjectEventWillDestroy)
        return;
    ++witness->calls;
    witness->wasPersistent = sender->IsPersistent();
}

TEST_F(ObjectDeletionTest, LoadingByInstanceIDNeverLoadsRunTimeIDs)
{
    // The pass without a manager has to come first: nothing in the loop removes the manager once
    // it is created.
    for (bool withManager : {false, true})
    {
        if (withManager)
            CreatePersistentManager();
        EXPECT_EQ(LoadPersistentObject(0), nullptr);
        EXPECT_EQ(LoadPersistentObject(-12), nullptr);
        // A manager without files cannot load anything either.
        EXPECT_EQ(LoadPersistentObject(2), nullptr);
    }
}

TEST_F(ObjectDeletionTest, TranslatesIDsThroughThePersistentManager)
{
    Transform* transform = Produce<Transform>();
    for (bool withManager : {false, true})
    {
        if (withManager)
            CreatePersistentManager();
        // Seeded with 7 so that the zeros below prove the call wrote both outputs, even for an ID
        // it cannot translate.
        int fileID = 7;
        int64_t pathID = 7;
        InstanceIDToFileAndPathID(transform->GetInstanceID(), fileID, pathID);
        EXPECT_EQ(fileID, 0);
        EXPECT_EQ(pathID, 0);
        InstanceIDToFileAndPathID(4, fileID, pathID);
        EXPECT_EQ(fileID, 0);
        EXPECT_EQ(pathID, 0);

        // Non-zero for the same reason: a failed translation must store 0, not leave the old
        // value.
        int instanceID = 9;
        FileAndPathIDToInstanceID(0, 5, instanceID);
        EXPECT_EQ(instanceID, 0);
        FileAndPathIDToInstanceID(0, 0, instanceID);
        EXPECT_EQ(instanceID, 0);

        EXPECT_EQ(InstanceIDToObjectForRemap(transform->GetInstanceID(), false), transform);
        EXPECT_EQ(InstanceIDToObjectForRemap(transform->GetInstanceID(), true), transform);
        EXPECT_EQ(InstanceIDToObjectForRemap(40, true), nullptr);
        EXPECT_EQ(InstanceIDToObjectForRemap(0, false), nullptr);
    }
}

TEST_F(ObjectDeletionTest, DestroyingAPersistentObjectDetachesItFirst)
{
    CreatePersistentManager();
    Transform* persistent = Produce<Transform>(2);
    persistent->SetPersistentFlag(true);
    DestroyWitness witness;
    persistent->AddEventCallback(&WitnessDestroy, &witness);
    Destroy(persistent);
    EXPECT_EQ(witness.calls, 1);
    EXPECT_FALSE(witness.wasPersistent);
    EXPECT_EQ(FindObjectInInstanceIDMap(2), nullptr);

    // A run-time object goes without the manager.
    Transform* runTime = Produce<Transform>();
    DestroyWitness second;
    runTime->AddEventCallback(&WitnessDestroy, &second);
    Destroy(runTime);
    EXPECT_EQ(second.calls, 1);

    // Null is accepted; the test only needs this call to return.
    DestroySingleObject(nullptr);
}

TEST_F(ObjectDeletionTest, PersistentObjectsCanBeDestroyedBeforeThereIsAManager)
{
    // Here only the flag marks the object as persistent. Destruction must still finish and clear
    // the map entry, although there is no manager to detach from.
    Transform* persistent = Produce<Transform>(4);
    persistent->SetPersistentFlag(true);
    Destroy(persistent);
    EXPECT_EQ(FindObjectInInstanceIDMap(4), nullptr);
}

TEST_F(ObjectDeletionTest, DestroyByInstanceIDDeletesOnlyWhatTheMapHolds)
{
    CreatePersistentManager();
    Transform* kept = Produce<Transform>();
    DestroyObjectByInstanceID(88);  // unknown: only the (empty) detach
    DestroyObjectByInstanceID(0);
    EXPECT_EQ(FindObjectInInstanceIDMap(kept->GetInstanceID()), kept);
    // Neither the unknown ID nor 0 removed or added an entry, so the map holds just the kept
    // object.
    EXPECT_EQ(GetInstanceIDMapSize(), 1u);

    Transform* doomed = Produce<Transform>(6);
    doomed->SetPersistentFlag(true);
    DestroyWitness witness;
    doomed->AddEventCallback(&WitnessDestroy, &witness);
    Forget(doomed);
    DestroyObjectByInstanceID(6);
    EXPECT_EQ(witness.calls, 1);
    EXPECT_FALSE(witness.wasPersistent);
    EXPECT_EQ(FindObjectInInstanceIDMap(6), nullptr);
    EXPECT_EQ(GetInstanceIDMapSize(), 1u);
}

TEST_F(ObjectDeletionTest, RegistryContainersLiveFromStartUpToCleanUp)
{
    EXPECT_NE(GetInstanceIDToObjectMap(), nullptr);
    CleanupObjectRegistry();
    // Without the containers, lookups must answer with a plain failure value (null, -1 or false),
    // including for IDs and classes that were valid before.
    EXPECT_EQ(GetInstanceIDToObjectMap(), nullptr);
    EXPECT_EQ(ClassIDOfName("Transform"), -1);
    EXPECT_EQ(LookupClassInfo(4), nullptr);
    EXPECT_FALSE(IsDerivedFromClassID(4, 2));
    EXPECT_EQ(FindObjectInInstanceIDMap(-12), nullptr);
    EXPECT_EQ(ProduceObject(4, 0, kMemBaseObject, kCreateObjectDefault), nullptr);

    InitializeObjectRegistry();
    EXPECT_NE(GetInstanceIDToObjectMap(), nullptr);
    // The counter starts over at -10, so the next run-time object would get -12 again.
    EXPECT_EQ(GetRunTimeInstanceIDCounter(), -10);
}
} // namespace
