/*
 * Tests tree billboards from the tree asset to the geometry that is drawn. A test makes a tree,
 * acquires an instance for it from the global manager and lets that instance join a batch, either
 * directly or through a camera render. The render is also where changed tree data, idle instances
 * and camera vectors are dealt with, so many tests change something, render and look at what
 * moved. The manager is shared by all the fixture's tests, so teardown has to empty it. The last
 * two tests call the batch geometry writer alone, with hand-made records and no manager.
 */
#include "TreeTestSupport.h"
#include "core/utility/GlobalCallbacks.h"
#include "render/camera/CullResults.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/camera/QualitySettings.h"
#include "render/mesh/Mesh.h"
#include "render/trees/BillboardBatchManager.h"
#include <cmath>
#include <cstring>

namespace treetest
{
namespace
{
// Gives each test the global manager and one shared material. Trees made with that material can
// share a batch, because batches are formed by material hash.
class BillboardTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        manager = GetBillboardBatchManager();
        ASSERT_NE(manager, nullptr);
        material = MakeMaterial("leaves");
    }
    void TearDown() override
    {
        // The manager outlives the test: every instance goes before the
        // object registry is made anew.
        std::vector<int> trees;
        // The use counts are forced to zero because tests leave instances acquired, and the
        // manager removes only idle ones.
        for (const auto& entry : manager->GetInstances())
            trees.push_back(entry.first);
        for (int tree : trees)
            manager->FindInstance(tree)->inUseCount = 0;
        manager->RemoveIdleInstances();
        // A test may have installed the fixture's own device, so the global pointer is cleared
        // before the fixture goes away.
        SetGfxDevice(nullptr);
        TreeTest::TearDown();
    }

    // Acquires the instance, which counts as a use, and tries to batch it. The result of batching
    // is not reported, so a caller that depends on it checks instance.batch. Tests hold the
    // returned reference across later calls and rely on instances keeping their address.
    BillboardInstance& Add(TestTree* tree)
    {
        BillboardInstance& instance = manager->AcquireInstance(tree->GetInstanceID());
        manager->AddToBatch(instance);
        return instance;
    }
    static Mesh* MeshOf(const BillboardInstance& instance) { return instance.mesh.Dereference(); }
    // The alpha byte of the mesh's first colour: the instance's slot.
    static int SlotInMesh(const BillboardInstance& instance)
    {
        const VertexData& data = MeshOf(instance)->GetVertexData();
        return data.MakeChannelIterator(kShaderChannelColor, 0).pointer[3];
    }
    // The three axes must be of unit length and at right angles, as they are used directly as a
    // rotation.
    static Camera& Facing(Camera& camera, const Vector3f& right, const Vector3f& up, const Vector3f& forward)
    {
        // The rows of the world-to-camera rotation are the camera's axes.
        camera.SetWorldToCameraMatrix(Matrix4x4f().SetBasisRows(right, up, forward));
        return camera;
    }
    // Returns the four floats of a property in the manager's block, or null when it has not been
    // set, so callers test the pointer before they read it.
    const float* Vector(const char* name) const
    {
        FastPropertyName property;
        property.Init(name);
        return manager->GetPropertyBlock().GetVector(property);
    }

    BillboardBatchManager* manager = nullptr;
    Quarn::Material* material = nullptr;
    NullGfxDevice m_Device;
};

TEST_F(BillboardTest, ImageLimitOf32PerTree)
{
    TestTree* fits = MakeTree("fits", 32, material);
    TestTree* big = MakeTree("big", 33, material);
    TestTree* bare = MakeTree("bare", 0, material);
    // Clears earlier messages so that the log holds only what batching writes.
    scenetest::ClearLog();

    // 32 images are accepted, 33 are refused with an error, and a tree with none is refused
    // silently, which is why one log entry is expected.
    EXPECT_TRUE(manager->AddToBatch(manager->AcquireInstance(fits->GetInstanceID())));
    EXPECT_FALSE(manager->AddToBatch(manager->AcquireInstance(big->GetInstanceID())));
    EXPECT_FALSE(manager->AddToBatch(manager->AcquireInstance(bare->GetInstanceID())));

    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Tree 'big' have too many billboard images (max 32).");
    EXPECT_EQ(log[0].instanceID, big->GetInstanceID());
    // The refused trees must not leave an empty batch behind.
    EXPECT_EQ(manager->GetBatches().size(), 1u);
    EXPECT_EQ(manager->FindInstance(big->GetInstanceID())->batch, nullptr);
}

TEST_F(BillboardTest, WithoutTreeOrMaterialNothingIsBatched)
{
    TestTree* bare = MakeTree("no material", 4, nullptr);
    EXPECT_FALSE(manager->AddToBatch(manager->AcquireInstance(bare->GetInstanceID())));
    // This ID belongs to no object, so the instance exists but has no tree to read.
    EXPECT_FALSE(manager->AddToBatch(manager->AcquireInstance(-987654)));
    EXPECT_TRUE(manager->GetBatches().empty());
}

TEST_F(BillboardTest, BatchesHoldFourTreesAnd32Images)
{
    std::vector<BillboardInstance*> four;
    // Four trees of 2 images make only 8, so the fifth tree below is turned away by the limit on
    // trees, not the one on images.
    for (int i = 0; i < 4; ++i)
        four.push_back(&Add(MakeTree("t" + std::to_string(i), 2, material)));
    ASSERT_EQ(manager->GetBatches().size(), 1u);
    BillboardBatch* first = four[0]->batch;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(four[i]->batch, first);
        // Slots are handed out in the order of joining.
        EXPECT_EQ(first->GetSlot(four[i]), i);
    }

    // A fifth tree of the same material opens a second batch.
    BillboardInstance& fifth = Add(MakeTree("fifth", 2, material));
    ASSERT_NE(fifth.batch, nullptr);
    EXPECT_NE(fifth.batch, first);
    EXPECT_EQ(manager->GetBatches().size(), 2u);

    // So does a tree whose images would take the second batch above 32
    // (2 + 31); one that just fits (2 + 30) joins it.
    BillboardInstance& many = Add(MakeTree("many", 31, material));
    EXPECT_NE(many.batch, fifth.batch);
    EXPECT_NE(many.batch, first);
    EXPECT_EQ(manager->GetBatches().size(), 3u);
    BillboardInstance& fitting = Add(MakeTree("fitting", 1, material));
    // Both open batches have room and either choice is accepted: 2 + 1 = 3 images beside the fifth
    // tree, or 31 + 1 = 32 beside the large one.
    EXPECT_EQ(fitting.batch->GetImageCount(), fitting.batch == fifth.batch ? 3u : 32u);

    // A material with other values never shares a batch; one with the same
    // values does.
    BillboardInstance& other = Add(MakeTree("other", 1, MakeMaterial("bark", 0.5f)));
    for (BillboardInstance* instance : {&fifth, &many, &fitting})
        EXPECT_NE(other.batch, instance->batch);
    // This material differs from the shared one in name only, and the name does not count.
    BillboardInstance& twin = Add(MakeTree("twin", 1, MakeMaterial("leaves copy")));
    EXPECT_TRUE(twin.batch == fifth.batch || twin.batch == many.batch);
}

TEST_F(BillboardTest, RemovedMemberLeavesSlotForTheNextTree)
{
    BillboardInstance& a = Add(MakeTree("a", 1, material));
    BillboardInstance& b = Add(MakeTree("b", 1, material));
    BillboardInstance& c = Add(MakeTree("c", 1, material));
    BillboardBatch* batch = a.batch;
    const int meshA = a.mesh.GetInstanceID();
    const int meshC = c.mesh.GetInstanceID();
    EXPECT_EQ(SlotInMesh(c), 2);
    // The flags are cleared first so that the check after the removal sees only what the removal
    // set.
    batch->drawObjects[0].dirty = batch->drawObjects[1].dirty = false;

    manager->RemoveFromBatch(b);
    EXPECT_EQ(b.batch, nullptr);
    EXPECT_TRUE(b.mesh.IsNull());
    // The freed slot stays as a null entry instead of closing up. Moving c down to slot 1 would
    // make the slot number stored in its mesh wrong.
    ASSERT_EQ(batch->members.size(), 3u);
    EXPECT_EQ(batch->members[1], nullptr);
    EXPECT_TRUE(batch->drawObjects[0].dirty && batch->drawObjects[1].dirty);

    // The new tree takes the gap at slot 1 rather than a fourth place, and its mesh is built with
    // that number.
    BillboardInstance& d = Add(MakeTree("d", 1, material));
    EXPECT_EQ(d.batch, batch);
    EXPECT_EQ(batch->GetSlot(&d), 1);
    EXPECT_EQ(SlotInMesh(d), 1);
    EXPECT_EQ(batch->GetSlot(&a), 0);
    EXPECT_EQ(batch->GetSlot(&c), 2);
    // The neighbours keep their meshes, since their slots did not change.
    EXPECT_EQ(a.mesh.GetInstanceID(), meshA);
    EXPECT_EQ(c.mesh.GetInstanceID(), meshC);

    // The last member out takes the batch with it.
    for (BillboardInstance* instance : {&a, &c, &d})
        manager->RemoveFromBatch(*instance);
    EXPECT_TRUE(manager->GetBatches().empty());
}

TEST_F(BillboardTest, BillboardMeshLayout)
{
    TestTree* tree = MakeTree("quad", 3, material);
    // The second argument is the batch slot, here 5, which must turn up in the alpha of every
    // vertex.
    Mesh* mesh = CreateBillboardMesh(tree->data, 5);
    // No instance owns this mesh, so the fixture has to track it for clean-up.
    Track(mesh);
    EXPECT_EQ(mesh->GetHideFlags(), 61);
    const VertexData& data = mesh->GetVertexData();
    const ChannelFormat* formats = GetBillboardVertexFormats();
    // The mask is compared as a whole, so an extra channel fails the test just as a missing one
    // does.
    EXPECT_EQ(data.GetChannelMask(), 1u << kShaderChannelVertex | 1u << kShaderChannelColor |
                                         1u << kShaderChannelTexCoord0 | 1u << kShaderChannelTexCoord1);
    for (int channel : {int(kShaderChannelVertex), int(kShaderChannelColor), int(kShaderChannelTexCoord0),
                        int(kShaderChannelTexCoord1)})
    {
        EXPECT_EQ(data.GetChannel(channel).format, formats[channel].format) << channel;
        EXPECT_EQ(data.GetChannel(channel).dimension, formats[channel].dimension) << channel;
    }
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    for (uint32_t v = 0; v < 4; ++v)
    {
        float position[3], corner[2], extra[4];
        std::memcpy(position, data.MakeChannelIterator(kShaderChannelVertex, v).pointer, sizeof(position));
        std::memcpy(corner, data.MakeChannelIterator(kShaderChannelTexCoord0, v).pointer, sizeof(corner));
        std::memcpy(extra, data.MakeChannelIterator(kShaderChannelTexCoord1, v).pointer, sizeof(extra));
        const uint8_t* colour = data.MakeChannelIterator(kShaderChannelColor, v).pointer;
        // The position is left at zero; a vertex's corner is carried by the first texture
        // coordinate instead.
        EXPECT_EQ(position[0] == 0 && position[1] == 0 && position[2] == 0, true);
        EXPECT_EQ(corner[0], tree->data.vertices[v].x);
        EXPECT_EQ(corner[1], tree->data.vertices[v].y);
        EXPECT_TRUE(extra[0] == 0 && extra[1] == 0 && extra[2] == 0 && extra[3] == 0);
        EXPECT_TRUE(colour[0] == 0 && colour[1] == 0 && colour[2] == 0 && colour[3] == 5);
    }
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMeshRecord(0).topology, int(kPrimitiveTriangles));
    const uint16_t* indices = mesh->GetSubMeshIndices16(0);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), std::vector<uint16_t>({0, 1, 2, 0, 2, 3}));
}

TEST_F(BillboardTest, MaterialHashIgnoresThePerInstanceValues)
{
    Quarn::Material* other = MakeMaterial("leaves 2");
    const BillboardShaderNames& names = GetBillboardShaderNames();
    FastPropertyName tint;
    tint.Init("_Tint");
    // Both materials get the same entries with the same values first, so the later differences are
    // in values and not in which properties exist.
    for (Quarn::Material* m : {material, other})
        for (FastPropertyName name : {names.instanceData, names.treeInfo[2], names.treeSize[3], names.imageTexCoords[31], tint})
            m->GetSavedProperties().m_Colors[name] = Quarn::QuarnSavedColor();
    other->GetSavedProperties().m_Colors[names.instanceData] = Quarn::QuarnSavedColor(1, 2, 3, 4);
    other->GetSavedProperties().m_Colors[names.treeInfo[2]] = Quarn::QuarnSavedColor(5, 6, 7, 8);
    other->GetSavedProperties().m_Colors[names.imageTexCoords[31]] = Quarn::QuarnSavedColor(0.5f, 0.5f, 0.5f, 0.5f);
    // Shows that the edits are real: the full CRC sees them, while the billboard hash leaves those
    // properties out.
    EXPECT_NE(material->ComputeCRC(), other->ComputeCRC());
    EXPECT_EQ(ComputeBillboardMaterialHash(*material), ComputeBillboardMaterialHash(*other));

    // An ordinary property must still change the hash, or trees that look different would share a
    // batch.
    other->GetSavedProperties().m_Colors[tint] = Quarn::QuarnSavedColor(1, 0, 0, 1);
    EXPECT_NE(ComputeBillboardMaterialHash(*material), ComputeBillboardMaterialHash(*other));
}

TEST_F(BillboardTest, CameraVectors)
{
    // (camera forward, expected "_CameraXZAngle" = atan2(-t.x, t.z), plus 2 pi when negative)
    struct Case
    {
        Vector3f forward;
        float angle;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {Vector3f(0, 0, 1), 0.5f * pi},         // t = (-1, 0, 0)
        {Vector3f(0.8f, 0, 0.6f), std::atan2(0.6f, 0.8f)},  // t = (-0.6, 0, 0.8)
        {Vector3f(0, 0, -1), 1.5f * pi},        // t = (1, 0, 0): atan2 gives -pi/2
        {Vector3f(-1, 0, 0), pi},               // t = (0, 0, -1)
        {Vector3f(0.6f, 0, -0.8f), 2.0f * pi - std::atan2(0.8f, 0.6f)},
    };
    Camera& camera = MakeCamera();
    for (const Case& c : cases)
    {
        // For a level camera this right axis is (f.z, 0, -f.x), the exact opposite of the tangent
        // expected below. The tangent is therefore not simply the camera's right.
        const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), c.forward));
        Facing(camera, right, Cross(c.forward, right), c.forward);
        manager->OnBeforeCameraRender(camera);
        // Traced for forward (0.6, 0, -0.8): t = (0.8, 0, 0.6), atan2(-0.8, 0.6) is about -0.927,
        // and adding 2 pi gives about 5.356.
        const Vector3f t(-c.forward.z, 0.0f, c.forward.x);
        const float* tangent = Vector("_BillboardTangent");
        const float* normal = Vector("_BillboardNormal");
        ASSERT_NE(tangent, nullptr);
        ASSERT_NE(normal, nullptr);
        EXPECT_NEAR(tangent[0], t.x, 1e-5f);
        EXPECT_NEAR(tangent[2], t.z, 1e-5f);
        EXPECT_EQ(tangent[3], 0.0f);
        // With t = (-f.z, 0, f.x) this normal is (f.x, 0, f.z), the camera's forward direction in
        // the ground plane.
        EXPECT_NEAR(normal[0], t.z, 1e-5f);
        EXPECT_NEAR(normal[2], -t.x, 1e-5f);
        FastPropertyName angleName;
        angleName.Init("_CameraXZAngle");
        const float* angle = manager->GetPropertyBlock().GetFloat(angleName);
        ASSERT_NE(angle, nullptr);
        EXPECT_NEAR(*angle, c.angle, 1e-5f);
        EXPECT_GE(*angle, 0.0f);
    }

    // Looking straight down, the tangent is the camera's right axis.
    const Vector3f right(0.6f, 0.0f, 0.8f);
    // Here forward has no horizontal part, so the formula used above would give a tangent of zero
    // length.
    const Vector3f down(0, -1, 0);
    Facing(camera, right, Cross(down, right), down);
    manager->OnBeforeCameraRender(camera);
    const float* tangent = Vector("_BillboardTangent");
    ASSERT_NE(tangent, nullptr);
    EXPECT_NEAR(tangent[0], right.x, 1e-5f);
    EXPECT_NEAR(tangent[1], right.y, 1e-5f);
    EXPECT_NEAR(tangent[2], right.z, 1e-5f);
    // Tangent, normal and angle: repeated renders overwrite these three properties and add no
    // further ones.
    EXPECT_EQ(manager->GetPropertyBlock().GetProperties().size(), 3u);
}

TEST_F(BillboardTest, TopLayerOnlyCameraRefreshesNothing)
{
    TestTree* tree = MakeTree("tree", 2, material);
    TestTree* idle = MakeTree("idle", 2, material);
    // This tree is in use but not yet batched, while the other is batched and then released. A
    // refresh would change both, so each shows whether one ran.
    manager->AcquireInstance(tree->GetInstanceID());
    Add(idle);
    manager->ReleaseInstance(idle->GetInstanceID());

    Camera& camera = MakeCamera();
    // Only bit 31 is set. Such a camera still gets its vectors, but instances are neither batched
    // nor freed for it.
    camera.SetCullingMask(0x80000000u);
    manager->OnBeforeCameraRender(camera);
    EXPECT_EQ(manager->FindInstance(tree->GetInstanceID())->batch, nullptr);
    EXPECT_NE(manager->FindInstance(idle->GetInstanceID()), nullptr);
    EXPECT_NE(Vector("_BillboardTangent"), nullptr);
    EXPECT_NE(Vector("_BillboardNormal"), nullptr);

    // Any other mask frees the idle instance and batches the used one, once
    // the manager hears of the render through the callback list.
    camera.SetCullingMask(0x80000001u);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(static_cast<void*>(&camera), 0.0f, 0.0f, 0.0f);
    EXPECT_NE(manager->FindInstance(tree->GetInstanceID())->batch, nullptr);
    EXPECT_EQ(manager->FindInstance(idle->GetInstanceID()), nullptr);
    EXPECT_EQ(manager->GetBatches().size(), 1u);
}

TEST_F(BillboardTest, ChangedTreeDataIsPickedUp)
{
    // Records each fence wait, so the test can tell when a mesh was replaced and when it was kept.
    FenceDevice device;
    SetGfxDevice(&device);
    Camera& camera = MakeCamera();
    TestTree* tree = MakeTree("tree", 2, material);
    BillboardInstance& instance = Add(tree);
    BillboardBatch* batch = instance.batch;
    const uint32_t geometryCRC = instance.geometryCRC;
    const int firstMesh = instance.mesh.GetInstanceID();
    // Clears both draw objects' flags so that each step below sees only the changes it caused
    // itself.
    auto settle = [&] {
        batch->drawObjects[0].dirty = batch->drawObjects[1].dirty = false;
    };

    // Nothing changed: nothing is dirty and the mesh stays.
    settle();
    manager->OnBeforeCameraRender(camera);
    EXPECT_FALSE(batch->drawObjects[0].dirty || batch->drawObjects[1].dirty);
    EXPECT_EQ(instance.mesh.GetInstanceID(), firstMesh);

    // A changed size: the data CRC changes, the batch is dirty, the mesh stays.
    tree->data.width = 7.0f;
    manager->OnBeforeCameraRender(camera);
    EXPECT_TRUE(batch->drawObjects[0].dirty && batch->drawObjects[1].dirty);
    EXPECT_EQ(instance.dataCRC, ComputeBillboardDataCRC(tree->data));
    EXPECT_EQ(instance.data.width, 7.0f);
    EXPECT_EQ(instance.geometryCRC, geometryCRC);
    EXPECT_EQ(instance.mesh.GetInstanceID(), firstMesh);
    EXPECT_TRUE(device.waited.empty());

    // Changed corners: the old mesh goes after the render thread passed its
    // fence, and the new one carries the new corners.
    settle();
    // Stands for a mesh that the render thread may still be using; the value only has to be
    // recognisable in the list of waits.
    instance.fence = 41;
    tree->data.vertices[2] = Vector2f(4.0f, 5.0f);
    manager->OnBeforeCameraRender(camera);
    EXPECT_EQ(device.waited, std::vector<uint32_t>({41}));
    // Zero means there is nothing to wait for, so the new mesh does not inherit the old fence.
    EXPECT_EQ(instance.fence, 0u);
    // New corners change the mesh alone and leave the batch's draw data valid, the reverse of the
    // width change.
    EXPECT_FALSE(batch->drawObjects[0].dirty);
    EXPECT_NE(instance.geometryCRC, geometryCRC);
    EXPECT_EQ(FindObjectInInstanceIDMap(firstMesh), nullptr);
    Mesh* mesh = instance.mesh.Dereference();
    ASSERT_NE(mesh, nullptr);
    float corner[2];
    std::memcpy(corner, mesh->GetVertexData().MakeChannelIterator(kShaderChannelTexCoord0, 2).pointer, sizeof(corner));
    EXPECT_EQ(corner[0], 4.0f);
    EXPECT_EQ(corner[1], 5.0f);

    // A tree that is gone leaves its batch.
    Destroy(tree);
    manager->OnBeforeCameraRender(camera);
    EXPECT_EQ(instance.batch, nullptr);
    EXPECT_TRUE(manager->GetBatches().empty());
}

TEST_F(BillboardTest, MaterialChangeMovesSharedMembersOnly)
{
    Camera& camera = MakeCamera();
    // A tint of 0.25 keeps this tree in a batch of its own, apart from the two trees that share
    // the default material.
    BillboardInstance& alone = Add(MakeTree("alone", 1, MakeMaterial("solo", 0.25f)));
    TestTree* moving = MakeTree("moving", 1, material);
    BillboardInstance& shared = Add(moving);
    BillboardInstance& stays = Add(MakeTree("stays", 1, material));
    BillboardBatch* aloneBatch = alone.batch;
    BillboardBatch* sharedBatch = shared.batch;
    ASSERT_EQ(sharedBatch, stays.batch);

    // The lone member's batch takes the new hash; a member that shares its
    // batch moves to one of its new material.
    FastPropertyName tint;
    tint.Init("_Tint");
    Quarn::Material* solo = alone.data.material.Dereference();
    // The two changes are of different kinds: this one edits a material in place, while the moving
    // tree is pointed at another material. Both must be noticed during the render.
    solo->GetSavedProperties().m_Colors[tint] = Quarn::QuarnSavedColor(1, 0, 0, 1);
    Quarn::Material* red = MakeMaterial("red");
    red->GetSavedProperties().m_Colors[tint] = Quarn::QuarnSavedColor(0, 1, 0, 1);
    moving->data.material = PPtr<Quarn::Material>(red);
    manager->OnBeforeCameraRender(camera);

    // With nobody else in the batch, changing its hash is enough and the member need not move.
    EXPECT_EQ(alone.batch, aloneBatch);
    EXPECT_EQ(aloneBatch->materialHash, ComputeBillboardMaterialHash(*solo));
    EXPECT_NE(shared.batch, sharedBatch);
    EXPECT_EQ(shared.batch->materialHash, ComputeBillboardMaterialHash(*red));
    EXPECT_EQ(stays.batch, sharedBatch);
    // The moved tree leaves a gap at slot 0, and the tree that stays keeps slot 1.
    EXPECT_EQ(sharedBatch->members[0], nullptr);
}

TEST_F(BillboardTest, GrowingImageCountLeavesAFullBatch)
{
    Camera& camera = MakeCamera();
    TestTree* growing = MakeTree("growing", 10, material);
    BillboardInstance& instance = Add(growing);
    BillboardInstance& other = Add(MakeTree("other", 20, material));
    BillboardBatch* batch = instance.batch;
    ASSERT_EQ(other.batch, batch);

    // 12 images still fit beside the 20 of the other tree; 13 do not.
    growing->SetImages(12);
    manager->OnBeforeCameraRender(camera);
    EXPECT_EQ(instance.batch, batch);
    EXPECT_EQ(batch->GetImageCount(), 32u);
    growing->SetImages(13);
    manager->OnBeforeCameraRender(camera);
    EXPECT_NE(instance.batch, batch);
    EXPECT_EQ(instance.data.GetImageCount(), 13u);
    // The old batch's count must drop to the remaining tree's 20, without the images of the tree
    // that left.
    EXPECT_EQ(batch->GetImageCount(), 20u);
}

// What the before-render list was called with.
std::vector<void*> g_BeforeRenderCameras;
void RecordBeforeRender(void* camera, float, float, float) { g_BeforeRenderCameras.push_back(camera); }

// A camera render (not a hand-raised list) reaches the manager: the tree in
// use is batched and the camera vectors are in the manager's block; the
// before-render list runs once per render, with the camera.
TEST_F(BillboardTest, CameraRenderBatchesTheTreesInUse)
{
    SetGfxDevice(&m_Device);
    TestTree* tree = MakeTree("tree", 2, material);
    manager->AcquireInstance(tree->GetInstanceID());
    EXPECT_EQ(manager->FindInstance(tree->GetInstanceID())->batch, nullptr);
    Camera& camera = MakeCamera();
    // The list outlives a single run of the test, so older entries are removed first.
    g_BeforeRenderCameras.clear();
    ASSERT_TRUE(GlobalCallbacks::Get().beforeCameraRender.Register(&RecordBeforeRender));
    for (int render = 1; render <= 2; ++render)
    {
        CullResults results;
        results.isCulled = true;
        camera.Render(results, GetGlobalShaderProperties(), 0);
        // After render n the list must hold the camera n times, which catches both a missed and a
        // doubled call. A failure here does not end the test, so the callback is still
        // unregistered below.
        EXPECT_EQ(g_BeforeRenderCameras, std::vector<void*>(size_t(render), &camera));
    }
    // The callback list is global; an entry left in it would go on recording in later tests.
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&RecordBeforeRender);

    const BillboardInstance* instance = manager->FindInstance(tree->GetInstanceID());
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->batch, nullptr);
    EXPECT_EQ(manager->GetBatches().size(), 1u);
    EXPECT_NE(Vector("_BillboardTangent"), nullptr);
    EXPECT_NE(Vector("_BillboardNormal"), nullptr);
}

TEST_F(BillboardTest, ManagerIsInTheBeforeCameraRenderList)
{
    bool found = false;
    // Any slot will do, as the position depends on what else was registered.
    for (int i = 0; i < CallbackArray<CameraRenderCallback>::kSlotCount; ++i)
        found = found || GlobalCallbacks::Get().beforeCameraRender.GetSlot(i) == &BillboardBatchManager::BeforeCameraRenderCallback;
    EXPECT_TRUE(found);
}

TEST(BillboardBatchGeometry, RecordsExpandIntoRebasedIndicesAnd40ByteVertices)
{
    const Vector2f quad[4] = {Vector2f(-1, 0), Vector2f(1, 0), Vector2f(1, 2), Vector2f(-1, 2)};
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    const Vector2f card[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const uint16_t cardIndices[6] = {0, 1, 2, 2, 1, 0};
    // The first entry has 4 corners and the second 3, so each record's index base depends on the
    // sizes of those before it.
    const BillboardGeometry geometry[2] = {{quad, 4, quadIndices, 6}, {card, 3, cardIndices, 6}};
    // The top byte of the packed word picks the geometry: 0x01000022 uses entry 1. The last record
    // asks for entry 5 of 2, so it must produce no output yet still count as processed.
    const BillboardInstanceRecord records[4] = {
        {{1, 2, 3}, 0x00000011u, {0.1f, 0.2f, 0.3f, 0.4f}},
        {{4, 5, 6}, 0x01000022u, {0.5f, 0.6f, 0.7f, 0.8f}},
        {{7, 8, 9}, 0x00000033u, {0.9f, 1.0f, 1.1f, 1.2f}},
        {{0, 0, 0}, 0x05000044u, {0, 0, 0, 0}},  // names no geometry entry
    };
    // Room for 4 + 3 + 4 = 11 vertices of 10 words each, plus one word that must survive to show
    // that nothing is written past the end. The index array has 6 + 6 + 6 = 18 entries and one
    // guard likewise.
    uint32_t vertexWords[11 * 10 + 1] = {};
    uint16_t indices[19] = {};
    vertexWords[110] = 0xDEADBEEFu;
    indices[18] = 0xBEEF;
    uint32_t vertices = 0, indexCount = 0;
    // 32 words: the four records; a count that is not a multiple of 8 drops
    // the partial record.
    const BillboardBatchGeometryResult result =
        WriteBillboardBatchGeometry(vertexWords, indices, 100, geometry, 2, records, 32 + 7, vertices, indexCount);

    EXPECT_EQ(result.recordsProcessed, 4u);
    EXPECT_EQ(vertices, 11u);
    EXPECT_EQ(indexCount, 18u);
    // The second record starts at 100 + 4 = 104 and the third at 104 + 3 = 107.
    EXPECT_EQ(result.indexEnd, indices + 18);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 19),
              std::vector<uint16_t>({100, 101, 102, 100, 102, 103, 104, 105, 106, 106, 105, 104, 107, 108, 109, 107, 109,
                                     110, 0xBEEF}));
    // Each index pair is the packed pair moved by (base | base << 16).
    uint32_t pair;
    std::memcpy(&pair, indices + 6, 4);
    // The second record's first pair (0, 1) becomes (104, 105); neither half carries into the
    // other.
    EXPECT_EQ(pair, ((uint32_t(1) << 16) | 0u) + (104u | 104u << 16));

    struct Expected
    {
        int record;
        Vector2f corner;
    };
    const Expected expected[11] = {{0, quad[0]}, {0, quad[1]}, {0, quad[2]}, {0, quad[3]}, {1, card[0]}, {1, card[1]},
                                   {1, card[2]}, {2, quad[0]}, {2, quad[1]}, {2, quad[2]}, {2, quad[3]}};
    for (int v = 0; v < 11; ++v)
    {
        const BillboardInstanceRecord& r = records[expected[v].record];
        // The 10 words are position in 0 to 2, the packed word in 3, the corner in 4 and 5, and
        // the instance data in 6 to 9.
        uint32_t want[10];
        std::memcpy(want, r.position, 12);
        want[3] = r.packed;
        std::memcpy(want + 4, &expected[v].corner, 8);
        std::memcpy(want + 6, r.instanceData, 16);
        EXPECT_EQ(std::memcmp(vertexWords + v * 10, want, 40), 0) << "vertex " << v;
    }
    EXPECT_EQ(vertexWords[110], 0xDEADBEEFu);
}
// Indices are rebased one by one: an odd count keeps its last index and an
// empty list takes no output, so the reported count matches what was written.
TEST(BillboardBatchGeometry, OddAndEmptyIndexListsKeepTheCount)
{
    const Vector2f corners[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const uint16_t triangle[3] = {0, 1, 2};
    // The second entry has two corners but no indices, so it yields vertices without any index
    // output.
    const BillboardGeometry geometry[2] = {{corners, 3, triangle, 3}, {corners, 2, nullptr, 0}};
    const BillboardInstanceRecord records[3] = {
        {{0, 0, 0}, 0x00000000u, {0, 0, 0, 0}},
        {{0, 0, 0}, 0x01000000u, {0, 0, 0, 0}},
        {{0, 0, 0}, 0x00000000u, {0, 0, 0, 0}},
    };
    uint32_t vertexWords[8 * 10] = {};
    uint16_t indices[8];
    // Entries left unwritten will read 0xFFFF, which is no index this test expects.
    std::memset(indices, 0xFF, sizeof(indices));
    uint32_t vertices = 0, indexCount = 0;
    const BillboardBatchGeometryResult result =
        WriteBillboardBatchGeometry(vertexWords, indices, 0, geometry, 2, records, 24, vertices, indexCount);
    EXPECT_EQ(result.recordsProcessed, 3u);
    EXPECT_EQ(vertices, 8u);
    EXPECT_EQ(indexCount, 6u);
    EXPECT_EQ(result.indexEnd, indices + 6);
    // The last record's indices start at 3 + 2 = 5, since the two corners without indices still
    // take up vertex numbers.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 8), std::vector<uint16_t>({0, 1, 2, 5, 6, 7, 0xFFFF, 0xFFFF}));
}
} // namespace
} // namespace treetest
