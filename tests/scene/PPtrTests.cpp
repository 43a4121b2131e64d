#include "SceneTestSupport.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include "serialize/PersistentManager.h"
#include <cstddef>

using namespace scenetest;

namespace
{
class PPtrTest : public SceneTest
{
protected:
    void TearDown() override
    {
        CleanupPersistentManager();
        SceneTest::TearDown();
    }
};

TEST_F(PPtrTest, NullReferenceDereferencesToNull)
{
    PPtr<Transform> none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Dereference(), nullptr);
    EXPECT_EQ(PPtr<Transform>(static_cast<Transform*>(nullptr)).GetInstanceID(), 0);
    // Also before the registry exists: no map is touched.
    CleanupObjectRegistry();
    EXPECT_EQ(none.Dereference(), nullptr);
    InitializeObjectRegistry();
}

TEST_F(PPtrTest, DereferenceFindsLiveObjectsOnly)
{
    Transform* transform = Produce<Transform>();
    PPtr<Transform> reference(transform);
    EXPECT_EQ(reference.GetInstanceID(), transform->GetInstanceID());
    EXPECT_FALSE(reference.IsNull());
    EXPECT_EQ(reference.Dereference(), transform);
    EXPECT_EQ(static_cast<Transform*>(reference), transform);

    Destroy(transform);
    CreatePersistentManager();
    // A destroyed run-time object stays gone on every later dereference.
    EXPECT_FALSE(reference.IsNull());
    EXPECT_EQ(reference.Dereference(), nullptr);
    EXPECT_EQ(reference.Dereference(), nullptr);

    // A file ID that no file holds cannot be loaded.
    EXPECT_EQ(PPtr<Transform>(2).Dereference(), nullptr);
    CleanupPersistentManager();
    EXPECT_EQ(PPtr<Transform>(2).Dereference(), nullptr);

    Quarn::GameObject* go = Produce<Quarn::GameObject>();
    EXPECT_EQ(PPtr<Object>(go->GetInstanceID()).Dereference(), go);
    EXPECT_EQ(PPtr<Transform>(go->GetInstanceID()), PPtr<Transform>(go->GetInstanceID()));

    // The checked dereference gives null for an object of another class and
    // the object itself for its own class or a base.
    EXPECT_EQ(PPtr<Transform>(go->GetInstanceID()).DereferenceChecked(), nullptr);
    EXPECT_EQ(PPtr<Quarn::GameObject>(go->GetInstanceID()).DereferenceChecked(), go);
    EXPECT_EQ(PPtr<Object>(go->GetInstanceID()).DereferenceChecked(), go);
    EXPECT_EQ(PPtr<Transform>(0).DereferenceChecked(), nullptr);
}

TEST_F(PPtrTest, StoredFormIsFileIDThenPathIDInTwelveBytes)
{
    EXPECT_EQ(PPtr<Transform>::GetTypeString(), "PPtr<Transform>");
    EXPECT_EQ(PPtr<Quarn::GameObject>::GetTypeString(), "PPtr<GameObject>");
    EXPECT_EQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");

    EXPECT_EQ(sizeof(SerializedPPtr), 12u);
    EXPECT_EQ(offsetof(SerializedPPtr, m_FileID), 0u);
    EXPECT_EQ(offsetof(SerializedPPtr, m_PathID), 4u);

    Transform* transform = Produce<Transform>();
    const int id = transform->GetInstanceID();

    // In-memory form: the instance ID in m_FileID, 0 in m_PathID.
    SerializedPPtr memoryForm = InstanceIDToSerializedPPtr(id, 0);
    const int32_t fileID = memoryForm.m_FileID;
    const int64_t pathID = memoryForm.m_PathID;
    EXPECT_EQ(fileID, id);
    EXPECT_EQ(pathID, 0);
    memoryForm.m_PathID = 77;  // ignored on reading
    EXPECT_EQ(SerializedPPtrToInstanceID(memoryForm, 0), id);

    // File form goes through the persistent manager: a run-time object has
    // no place in a file, and no file is being read.
    CreatePersistentManager();
    const SerializedPPtr fileForm = InstanceIDToSerializedPPtr(id, kTransferSerializedFile);
    const int32_t storedFileID = fileForm.m_FileID;
    const int64_t storedPathID = fileForm.m_PathID;
    EXPECT_EQ(storedFileID, 0);
    EXPECT_EQ(storedPathID, 0);
    EXPECT_EQ(SerializedPPtrToInstanceID(SerializedPPtr{0, 0}, kTransferSerializedFile), 0);
    EXPECT_EQ(SerializedPPtrToInstanceID(SerializedPPtr{0, 5}, kTransferSerializedFile), 0);
}

class ReplaceFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, uint32_t metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        return instanceID == from ? to : instanceID;
    }
    int from = 0;
    int to = 0;
    std::vector<int> seen;
    std::vector<uint32_t> flags;
};

TEST_F(PPtrTest, RemapReplacesIDsOnlyWithWriteBack)
{
    ReplaceFunctor functor;
    functor.from = -12;
    functor.to = -40;
    PPtr<Transform> reference(-12);
    RemapPPtr(reference, functor, 0x41, false);
    EXPECT_EQ(reference.GetInstanceID(), -12);
    RemapPPtr(reference, functor, 0x41, true);
    EXPECT_EQ(reference.GetInstanceID(), -40);
    EXPECT_EQ(functor.seen, (std::vector<int>{-12, -12}));
    EXPECT_EQ(functor.flags, (std::vector<uint32_t>{0x41, 0x41}));
}
} // namespace
