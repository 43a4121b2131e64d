/*
 * Takes a mesh through its life: creation and ID assignment, edits, index ranges for drawing,
 * notices to its users, instancing for an owner and teardown. Vertices and indices sit in a
 * reference-counted record, and much here turns on that count: an edit writes in place when the
 * mesh is the sole holder and moves to a copy otherwise. Where order matters, listeners and
 * recording doubles write to one event log, which the test compares whole.
 */
#include "MeshTestSupport.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "scene/ClassRegistry.h"
#include <atomic>
#include <chrono>
#include <thread>

using namespace meshtest;
using scenetest::TakeLog;

namespace
{
TEST_F(MeshTest, NewMeshStateAndMeshIDFromAfterLoad)
{
    Mesh* mesh = Produce<Mesh>();
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMeshRecord(0).topology, -1);
    EXPECT_EQ(mesh->GetSubMeshRecord(0).indexCount, 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), 1);
    EXPECT_TRUE(mesh->GetIsReadable());
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_TRUE(mesh->AreIndicesDirty());
    EXPECT_EQ(mesh->GetInternalMeshID(), 0u);
    EXPECT_EQ(mesh->GetSubMeshIndices16(0), nullptr);
    // The ID is 0 until AfterLoad assigns one. A repeated call must keep it, as a mesh that is
    // loaded again would otherwise use up a second ID.
    mesh->AfterLoad(0);
    EXPECT_NE(mesh->GetInternalMeshID(), 0u);
    const uint32_t id = mesh->GetInternalMeshID();
    mesh->AfterLoad(0);
    EXPECT_EQ(mesh->GetInternalMeshID(), id);
}

TEST_F(MeshTest, CreateMeshFromCodeGivesARegisteredMeshWithAnID)
{
    Mesh* mesh = MakeMesh();
    EXPECT_LT(mesh->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectInInstanceIDMap(mesh->GetInstanceID()), mesh);
    EXPECT_EQ(mesh->GetMemoryLabel(), kMemBaseObject);
    EXPECT_NE(mesh->GetInternalMeshID(), 0u);
    // The four mesh messages have dispatch indices from start-up.
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh, &kDidModifyMeshValidity})
        EXPECT_GE(message->messageID, 0) << message->messageName;
}

TEST_F(MeshTest, MeshIDPoolStartsAtOneAndReusesTheLastReturnedID)
{
    MeshIDPool pool;
    EXPECT_EQ(pool.AllocateIndex(), 1u);
    EXPECT_EQ(pool.AllocateIndex(), 2u);

    Mesh* a = MakeMesh();
    Mesh* b = MakeMesh();
    const uint32_t idA = a->GetInternalMeshID();
    EXPECT_NE(b->GetInternalMeshID(), idA);
    // The mesh destroyed last gives its ID back last, so the next mesh must get idA and not the ID
    // of b.
    Destroy(b);
    Destroy(a);
    EXPECT_EQ(MakeMesh()->GetInternalMeshID(), idA);
}

TEST_F(MeshTest, CopyOnWriteCopiesOnceAndTheHolderKeepsItsSnapshot)
{
    Mesh* mesh = MakeMesh(Line(4), {0, 1, 2});
    // The extra reference takes the count from 1 to 2, which forces the next edit to leave this
    // record and work on a copy.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_EQ(held->GetRefCount(), 2);

    mesh->SetVertices(Line(6).data(), 6);
    const SharedMeshData* afterFirst = &mesh->GetSharedMeshData();
    EXPECT_NE(afterFirst, held);
    mesh->SetTriangles(std::vector<uint32_t>{3, 4, 5}.data(), 3, 0);
    EXPECT_EQ(&mesh->GetSharedMeshData(), afterFirst); // the second edit found a count of 1

    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->m_VertexData.GetVertexCount(), 4u);
    // The index buffer is counted in bytes: three 16-bit indices make 6. The cast below reads them
    // as 16-bit values again.
    ASSERT_EQ(held->m_IndexBuffer.size(), 6u);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(held->m_IndexBuffer.data())[2], 2);
    EXPECT_EQ(IndicesOf(*mesh, 0), (std::vector<uint16_t>{3, 4, 5}));
    // The mesh moved to its own record at the first edit, so this is the last reference and the
    // test has to give it up.
    held->Release(kMemVertexData);
}

// A reader on another thread drops the record while the main thread edits:
// the edit that finds itself the only holder writes in place, ordered after
// the reader's last read (checked under the thread sanitizer).
TEST_F(MeshTest, HolderReleasesOnASecondThread)
{
    Mesh* mesh = MakeMesh(Line(4), {0, 1, 2});
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    std::atomic<float> sum{0};
    std::thread reader([&] {
        Vector3f positions[4];
        // Reads four positions as one 48-byte block, which holds because this mesh stores nothing
        // but positions. Byte 4 of the indices is the low byte of the third one, 2, so the sum is
        // 3 + 2.
        std::memcpy(positions, held->m_VertexData.GetDataPtr(), sizeof(positions));
        sum = positions[3].x + float(held->m_IndexBuffer[4]);
        held->Release(kMemVertexData);
    });
    // Wait (bounded) with a relaxed read: only the edit's own check orders it.
    for (int i = 0; i < 20000 && mesh->GetSharedMeshData().GetRefCount() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    const SharedMeshData* before = &mesh->GetSharedMeshData();
    // Sampled before the edit. If the bounded wait ran out, the reader still holds the record, the
    // edit rightly copies, and the pointer check below does not apply.
    const bool alone = before->GetRefCount() == 1;
    mesh->SetVertices(Line(4).data(), 4);
    if (alone)
    {
        EXPECT_EQ(&mesh->GetSharedMeshData(), before);
    }
    // The reader captured held by reference, so it must have finished before held is assigned
    // again below.
    reader.join();
    EXPECT_EQ(sum.load(), 3.0f + 2.0f);

    // An edit copies away from a held record; the holder's release on another
    // thread frees it.
    held = mesh->AcquireSharedMeshData();
    mesh->SetVertices(Line(5).data(), 5);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemVertexData);
    // Counted after the edit has allocated its copy, so the release is the one change between the
    // two counts.
    const int liveBefore = allocator->GetNumberOfAllocations();
    std::thread releaser([held] { held->Release(kMemVertexData); });
    releaser.join();
    EXPECT_LT(allocator->GetNumberOfAllocations(), liveBefore);
}

TEST_F(MeshTest, GetSubMeshConvertsStripsOrQuadsByTheFlag)
{
    Mesh* mesh = MakeMesh(Line(8));
    mesh->SetSubMeshCount(2, false);
    ASSERT_TRUE(mesh->SetIndices(std::vector<uint32_t>{0, 1, 2, 3, 4}.data(), 5, 0, kPrimitiveTriangleStrip, 0));
    ASSERT_TRUE(mesh->SetIndices(std::vector<uint32_t>{0, 1, 2, 3}.data(), 4, 1, kPrimitiveQuads, 0));
    // The upload stores where the triangle-list forms lie.
    SubMesh& strip = const_cast<SubMesh&>(mesh->GetSubMeshRecord(0));
    strip.convertedFirstByte = 100, strip.convertedIndexCount = 9;
    SubMesh& quads = const_cast<SubMesh&>(mesh->GetSubMeshRecord(1));
    quads.convertedFirstByte = 200, quads.convertedIndexCount = 6;

    struct Case { int subMesh; bool stripsAsTriangles; int topology; uint32_t firstByte, indexCount; };
    // The flag picks one form for both kinds: false keeps strips and converts quads, true converts
    // strips and keeps quads. An unconverted range starts where its indices lie: the strip's five
    // 16-bit indices fill bytes 0 to 9, so the quads start at 10.
    const Case cases[] = {
        {0, false, kPrimitiveTriangleStrip, 0, 5}, {0, true, kPrimitiveTriangles, 100, 9},
        {1, false, kPrimitiveTriangles, 200, 6}, {1, true, kPrimitiveQuads, 10, 4},
    };
    for (const Case& c : cases)
    {
        const DrawBuffersRange range = mesh->GetSubMesh(c.subMesh, c.stripsAsTriangles);
        EXPECT_EQ(range.topology, c.topology) << c.subMesh << c.stripsAsTriangles;
        EXPECT_EQ(range.firstIndexByte, c.firstByte);
        EXPECT_EQ(range.indexCount, c.indexCount);
        EXPECT_EQ(range.firstVertex, 0u);
        // The vertex range follows the indices used, not the mesh's eight vertices: 0 to 4 gives
        // 5, 0 to 3 gives 4.
        EXPECT_EQ(range.vertexCount, c.subMesh == 0 ? 5u : 4u);
    }
}

TEST_F(MeshTest, UserThatUnlinksItselfWhileToldDoesNotBreakTheWalk)
{
    Mesh* mesh = MakeMesh();
    AddUser(*mesh, "a");
    scenetest::ProbeComponent* b = AddUser(*mesh, "b");
    AddUser(*mesh, "c");
    // Users are numbered in the order they were added, so node 1 belongs to b.
    ListNode<Object>* leaving = &NodeOf(1);
    OnMessage() = [&](scenetest::ProbeComponent* receiver) {
        if (receiver == b)
            leaving->RemoveFromList();
    };
    mesh->SetChannelsDirty(0, false);
    mesh->SetChannelsDirty(0, false);
    // In the first round c is still reached although b left the list during its own call; in the
    // second b is no longer told.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMesh a", "OnDidModifyMesh b", "OnDidModifyMesh c",
                                                  "OnDidModifyMesh a", "OnDidModifyMesh c"}));
}

TEST_F(MeshTest, InstantiateMeshForOwner)
{
    scenetest::ProbeComponent* owner = AddProbe(MakeGameObject("Owner"), "owner");
    Mesh* shared = MakeMesh(Line(3), {0, 1, 2});
    shared->SetName("Slope");

    Mesh* copy = InstantiateMeshForOwner(shared, *owner);
    Track(copy);
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Slope Instance");
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner->GetInstanceID());
    EXPECT_NE(copy->GetInternalMeshID(), 0u);
    // The copy already carries this owner's ID, so asking again returns it and does not stack up
    // copies.
    EXPECT_EQ(InstantiateMeshForOwner(copy, *owner), copy);

    // A mesh without vertex data is taken over, not copied.
    Mesh* empty = MakeMesh();
    EXPECT_EQ(InstantiateMeshForOwner(empty, *owner), empty);
    // The name comes from the game object, "Owner", not from the component, "owner".
    EXPECT_STREQ(empty->GetName(), "Owner");
    EXPECT_EQ(empty->GetOwnerInstanceID(), owner->GetInstanceID());

    Mesh* fresh = InstantiateMeshForOwner(nullptr, *owner);
    Track(fresh);
    EXPECT_STREQ(fresh->GetName(), "Owner");
    EXPECT_NE(fresh->GetInternalMeshID(), 0u);
    EXPECT_TRUE(TakeLog().empty()); // the player is always in play mode
}

TEST_F(MeshTest, ReleaseBeforeDeleteTellsUnlinksReleasesInOrder)
{
    RecordingPhysics physics;
    SetIPhysics(&physics);
    Mesh* mesh = MakeMesh(Line(3));
    mesh->SetMeshUsageFlags(kMeshUsageConvexCollision | kMeshUsageTriangleCollision);
    mesh->AfterLoadOnWorker();
    AddUser(*mesh, "a");
    RecordingIntermediate intermediate;
    mesh->AddIntermediateUser(intermediate.GetMeshUserNode());
    const uint32_t id = mesh->GetInternalMeshID();
    // Drops what the set-up logged, so that the comparison below sees the events of the deletion
    // alone.
    Events().clear();

    Destroy(mesh);
    // Users hear of the deletion first and the collision data goes last, triangle before convex.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMeshDelete a", "intermediate deleted", "release triangle",
                                                  "release convex"}));
    // Both nodes must be out of the mesh's lists by now, or they would stay linked to a mesh that
    // is gone.
    EXPECT_FALSE(NodeOf(0).IsInList());
    EXPECT_FALSE(intermediate.GetMeshUserNode().IsInList());
    EXPECT_EQ(MakeMesh()->GetInternalMeshID(), id);
}
} // namespace
