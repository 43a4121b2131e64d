// Collision data of meshes, the cooking stream, cooking into kit meshes and
// the checked reader of cooked bytes.
#include "tests/physics/SimulationSupport.h"
#include "tests/physics/CollisionMeshFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include "core/math/Random.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/CapsuleCollider.h"
#include "physics/CollisionMeshCooking.h"
#include "physics/IPhysics.h"
#include "physics/PhysXRaycast.h"
#include "physics/PhysicsModule.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshCollisionData.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/StreamReadVisitor.h"
#include <cmath>
#include <cstring>
#include <limits>

using namespace physicstest;
using namespace physx;

namespace
{
// Used by GetClassID, the registration and AddMeshCollider, which have to name the same class.
enum { kMeshColliderClass = 64 };

// A static triangle-mesh collider over a kit mesh the test hands it.
class MeshTestCollider : public Collider
{
public:
    MeshTestCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}
    int GetClassID() const override { return kMeshColliderClass; }
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    // Drops the old shape first, so a repeated call does not leave two. Without a kit mesh or an
    // SDK the collider simply stays without a shape.
    void CreateShape(Rigidbody*) override
    {
        DetachShape();
        if (kitMesh == nullptr || GetDynamicsSDK() == nullptr)
            return;
        Transform* transform = GetGameObject().GetTransformPtr();
        // The actor takes the transform's position and rotation but not its scale, so a test that
        // scales the object would not see that in the shape.
        PxRigidStatic* actor = GetDynamicsSDK()->createRigidStatic(PxTransform(ToPx(transform->GetPosition()), ToPx(transform->GetRotation())));
        GetDynamicsScene()->addActor(*actor);
        PxShape* shape = actor->createShape(PxTriangleMeshGeometry(kitMesh), *GetKitDefaultMaterial());
        AdoptShape(shape, nullptr);
        actor->userData = this;
    }
    void TransformChanged(int) override {}
    void AfterLoad(int mode) override
    {
        Collider::AfterLoad(mode);
        // The pointer test has to come first, because GetGameObject is used to ask for the active
        // state. An unattached, inactive or disabled collider gets no shape.
        if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled())
            CreateShape(nullptr);
    }
    void Deactivate(Quarn::DeactivateOperation) override { DetachShape(); }

    // Not owned. The fixture keeps the kit mesh in m_KitObjects and releases it at tear-down.
    PxTriangleMesh* kitMesh = nullptr;
};

Object* ProduceMeshCollider(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(MeshTestCollider), 16, label, 0, "", __LINE__);
    return new (storage) MeshTestCollider(label, mode);
}

// A capsule collider of the tests: a kit capsule on a static actor of its own.
class TestCapsule : public CapsuleCollider
{
public:
    TestCapsule(MemLabelIdentifier label, ObjectCreationMode mode) : CapsuleCollider(label, mode) {}
    // The literal 136 appears again in RegisterHandlers and AddCapsule; a change has to be made in
    // all three places.
    int GetClassID() const override { return 136; }
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    void CreateShape(Rigidbody*) override {}
    void TransformChanged(int) override {}
    // Stands in for CreateShape, which is empty, so a capsule has a shape just when a test asks
    // for one. The geometry is computed at this moment, so radius, height, direction and scale
    // must be set beforehand.
    void MakeShape()
    {
        physx::PxRigidStatic* actor = GetDynamicsSDK()->createRigidStatic(physx::PxTransform());
        GetDynamicsScene()->addActor(*actor);
        AdoptShape(actor->createShape(ComputeCapsuleGeometry(), *GetKitDefaultMaterial()), nullptr);
    }
};

Object* ProduceCapsule(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(TestCapsule), 16, label, 0, "", __LINE__);
    return new (storage) TestCapsule(label, mode);
}

// The module hands out kit objects as void pointers to PxBase. Casting back to PxBase first and
// then down to the mesh type lets the compiler adjust the address; a direct cast from void would
// skip that step.
PxTriangleMesh* AsTriangleMesh(void* kitObject) { return static_cast<PxTriangleMesh*>(static_cast<PxBase*>(kitObject)); }
PxConvexMesh* AsConvexMesh(void* kitObject) { return static_cast<PxConvexMesh*>(static_cast<PxBase*>(kitObject)); }

class CollisionMeshTest : public PhysicsSceneTest
{
protected:
    void RegisterHandlers() override
    {
        RegisterEngineClass(kMeshColliderClass, ClassID::Collider, "MeshCollider", int(sizeof(MeshTestCollider)),
                            &ProduceMeshCollider, false);
        RegisterEngineClass(136, ClassID::Collider, "CapsuleCollider", int(sizeof(TestCapsule)), &ProduceCapsule, false);
        PhysicsSceneTest::RegisterHandlers();
    }
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        SetIPhysics(&m_Module);
    }
    // Kit objects are released through the module, then it is uninstalled, then the base fixture
    // disposes of tracked objects. A mesh that holds kit meshes of its own must therefore be
    // destroyed inside its test, before the module goes.
    void TearDown() override
    {
        for (void* kitObject : m_KitObjects)
            m_Module.ReleaseKitObject(kitObject);
        SetIPhysics(nullptr);
        PhysicsSceneTest::TearDown();
    }
    // Registers a kit object for release and passes it through, so it can wrap a creation call.
    // Null passes too and is left for the caller to check. Keep the same pointer once only, since
    // TearDown releases each entry.
    void* Keep(void* kitObject)
    {
        if (kitObject != nullptr)
            m_KitObjects.push_back(kitObject);
        return kitObject;
    }
    // Makes a tracked mesh with vertices and no triangles yet. An empty position list is allowed;
    // the extraction test uses one.
    Mesh* MakeMesh(const std::string& name, const std::vector<Vector3f>& positions)
    {
        Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
        Track(mesh);
        mesh->SetName(name.c_str());
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        return mesh;
    }
    // Each pair holds a primitive type and its 16-bit indices. The count is set before the
    // indices, so that each sub-mesh exists when it is filled. A failed assertion leaves this
    // helper but not the calling test.
    void SetSubMeshes(Mesh& mesh, const std::vector<std::pair<int, std::vector<uint16_t>>>& subMeshes)
    {
        mesh.SetSubMeshCount(int(subMeshes.size()), false);
        for (size_t i = 0; i < subMeshes.size(); ++i)
            ASSERT_TRUE(mesh.SetIndices(subMeshes[i].second.data(), uint32_t(subMeshes[i].second.size()), int(i),
                                        subMeshes[i].first, kMeshIndices16Bit));
    }
    // A 2 x 2 grid of quads in the z = 0 plane (9 vertices, 8 triangles) with
    // a degenerate triangle first, so kit and source triangles differ.
    Mesh* MakeGrid()
    {
        std::vector<Vector3f> positions;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                positions.push_back(Vector3f(float(x), float(y), 0));
        Mesh* mesh = MakeMesh("grid", positions);
        std::vector<uint16_t> triangles = {0, 0, 1};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                // Example y = 1, x = 0: a = 3, b = 4, c = 6, d = 7, giving {3, 6, 4} and {4, 6,
                // 7}. These are source triangles 5 and 6, because the degenerate one occupies
                // place 0.
                const uint16_t a = uint16_t(y * 3 + x), b = uint16_t(a + 1), c = uint16_t(a + 3), d = uint16_t(a + 4);
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        SetSubMeshes(*mesh, {{kPrimitiveTriangles, triangles}});
        return mesh;
    }
    static Matrix4x4f Identity()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    // CreateShape reads both the kit mesh and the transform, so the two are set before the object
    // is activated.
    MeshTestCollider* AddMeshCollider(const std::string& name, const Vector3f& position, PxTriangleMesh* kitMesh)
    {
        Quarn::GameObject* go = MakeGameObject(name, nullptr, false);
        go->GetTransformPtr()->SetPosition(position);
        MeshTestCollider* collider =
            static_cast<MeshTestCollider*>(ProduceObject(kMeshColliderClass, 0, kMemBaseObject, kCreateObjectDefault));
        Track(collider);
        collider->kitMesh = kitMesh;
        go->AttachComponent(*collider);
        go->Activate();
        return collider;
    }
    // Returns the texts of the error entries and drops the rest. The log is emptied by this, so
    // consecutive calls in one test each see the messages since the previous call.
    static std::vector<std::string> ErrorMessages()
    {
        std::vector<std::string> out;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            if ((entry.mode & LogModeError) != 0)
                out.push_back(entry.message);
        return out;
    }

    PhysicsModule m_Module;
    std::vector<void*> m_KitObjects;

    // The capsule has no kit shape until the test calls MakeShape.
    TestCapsule* AddCapsule(Quarn::GameObject* go)
    {
        TestCapsule* capsule = static_cast<TestCapsule*>(ProduceObject(136, 0, kMemBaseObject, kCreateObjectDefault));
        Track(capsule);
        go->AttachComponent(*capsule);
        return capsule;
    }
};

// Checks the growth rule of the stream byte by byte. Reading keeps its own position, so it starts
// at the first byte although three writes came before.
TEST(CookingStream, GrowsByPagesOrTwiceTheWriteAndReadsWhatWasWritten)
{
    physics::MemoryStream stream(0u);
    std::vector<uint8_t> bytes(5000);
    // The pattern wraps at 256 and differs between neighbouring bytes, so shifted or repeated data
    // would show in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    EXPECT_EQ(stream.write(bytes.data(), 5000), 5000u);
    EXPECT_EQ(stream.GetCapacity(), 10000u) << "one growth by twice the count";
    EXPECT_EQ(stream.write(bytes.data(), 100), 100u);
    EXPECT_EQ(stream.GetCapacity(), 10000u);
    // 5,000 + 100 + 4,900 is exactly the capacity of 10,000. Growth is triggered by reaching it,
    // not just by passing it, and adds twice the write: 10,000 + 2 * 4,900 = 19,800.
    EXPECT_EQ(stream.write(bytes.data(), 4900), 4900u) << "10000 written reaches the capacity";
    EXPECT_EQ(stream.GetCapacity(), 19800u) << "reaching the capacity grows too";
    EXPECT_EQ(stream.GetSize(), 10000u);

    std::vector<uint8_t> back(6000);
    EXPECT_EQ(stream.read(back.data(), 5000), 5000u);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 5000), bytes);
    // 10,000 bytes were written and 5,000 already read, so a request for 6,000 gets the remaining
    // 5,000. The next read gets 0.
    EXPECT_EQ(stream.read(back.data(), 6000), 5000u) << "fewer at the end";
    EXPECT_EQ(stream.read(back.data(), 10), 0u);

    // Built over the caller's bytes, the stream has their size as its capacity. A write is refused
    // with 0, and a read of 32 stops at 16.
    physics::MemoryStream borrowed(bytes.data(), 16);
    EXPECT_EQ(borrowed.GetCapacity(), 16u);
    EXPECT_EQ(borrowed.write(bytes.data(), 4), 0u) << "caller bytes are read only";
    EXPECT_EQ(borrowed.read(back.data(), 32), 16u);
}

// Five meshes that cannot be extracted, each for a different reason. All but the last must explain
// themselves with a message ending in the same context, which names the owner object and the mesh.
TEST_F(CollisionMeshTest, ExtractionRefusesWhatItCannotTriangulateWithTheMeshContext)
{
    Quarn::GameObject* owner = MakeObject("owner", Vector3f(0, 0, 0));
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    const std::string context = " Scene hierarchy path \"owner\", Mesh asset path \"\" Mesh name \"m\"";
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);

    Mesh* quads = MakeMesh("m", square);
    // The owner's ID is what puts the hierarchy path "owner" into the context.
    quads->SetOwnerInstanceID(owner->GetInstanceID());
    SetSubMeshes(*quads, {{kPrimitiveQuads, {0, 1, 2, 3}}});
    scenetest::ClearLog();
    EXPECT_FALSE(ExtractCollisionData(*quads, vertices, indices, remap));
    EXPECT_EQ(m_Module.CreateCollisionMesh(*quads, false, Identity(), 0), nullptr);
    std::vector<std::string> errors = ErrorMessages();
    // Two errors, because extraction fails once when called directly and once more inside
    // CreateCollisionMesh.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use "
                         "either \"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on "
                         "your model's Import Settings." + context);

    Mesh* lines = MakeMesh("m", square);
    lines->SetOwnerInstanceID(owner->GetInstanceID());
    // Sub-mesh 0 is valid here, so the message has to name index 1. Lines also get the shorter
    // text, without the advice about quads.
    SetSubMeshes(*lines, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveLines, {0, 1}}});
    EXPECT_FALSE(ExtractCollisionData(*lines, vertices, indices, remap));
    errors = ErrorMessages();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Lines\". Please use "
                         "either \"TriangleStrip\" or \"Triangles\"." + context);

    Mesh* hidden = MakeMesh("m", square);
    hidden->SetOwnerInstanceID(owner->GetInstanceID());
    SetSubMeshes(*hidden, {{kPrimitiveTriangles, {0, 1, 2}}});
    hidden->SetIsReadable(false);
    EXPECT_FALSE(ExtractCollisionData(*hidden, vertices, indices, remap));
    // The raw entries are taken instead of the texts, because the instance ID attached to the
    // message is checked too.
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible." + context);
    EXPECT_EQ(log[0].instanceID, hidden->GetInstanceID());

    Mesh* noIndices = MakeMesh("m", square);
    noIndices->SetOwnerInstanceID(owner->GetInstanceID());
    SetSubMeshes(*noIndices, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Raising the count to 2 adds a sub-mesh that has no indices, while sub-mesh 0 keeps its
    // triangle.
    noIndices->SetSubMeshCount(2, false);
    EXPECT_FALSE(ExtractCollisionData(*noIndices, vertices, indices, remap));
    errors = ErrorMessages();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Failed getting triangles. Submesh 1 has no indices." + context);

    EXPECT_FALSE(ExtractCollisionData(*MakeMesh("empty", {}), vertices, indices, remap));
    EXPECT_TRUE(ErrorMessages().empty()) << "no vertices: false without a message";
}

// Extraction has to turn both primitive types into one list and merge equal positions. The arrays
// are checked first, then the counts of the kit mesh cooked from the same source.
TEST_F(CollisionMeshTest, AListAndAStripCookAsOneWeldedTriangleList)
{
    // Two sub-meshes over the same corners: a list triangle and a strip of
    // two; the duplicate corner vertices 4..7 weld onto 0..3.
    Mesh* mesh = MakeMesh("mixed", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                     Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)});
    SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0, 2, 1}}, {kPrimitiveTriangleStrip, {4, 5, 6, 7}}});
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 4u);
    // The strip 4, 5, 6, 7 gives (4, 5, 6) and (6, 5, 7); its second triangle swaps two corners to
    // keep the winding. After welding they become (0, 1, 2) and (2, 1, 3), behind the list
    // triangle (0, 2, 1).
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 2, 1, 0, 1, 2, 2, 1, 3}));
    // One entry per source vertex, naming its welded vertex: source vertex 6 maps to 2, for
    // example.
    EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), (std::vector<uint16_t>{0, 1, 2, 3, 0, 1, 2, 3}));

    PxTriangleMesh* kit = AsTriangleMesh(Keep(m_Module.CreateCollisionMesh(*mesh, false, Identity(), 0)));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getNbVertices(), 4u);
    // The first two triangles share their corners but face opposite ways, and both must survive
    // cooking.
    EXPECT_EQ(kit->getNbTriangles(), 3u);
}

TEST_F(CollisionMeshTest, AMirroredTransformCooksReversedWinding)
{
    Mesh* mesh = MakeMesh("tri", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
    SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
    Matrix4x4f mirror;
    // Scaling x by -2 mirrors the triangle, which turns its winding around unless two indices are
    // swapped.
    mirror.SetTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(-2, 1, 1));
    struct Case { int flags; std::vector<uint32_t> triangle; float firstX; };
    // Three cases: no flags with no transform, the mirrored flag, and flag 1 alone. Both non-zero
    // cases move vertex 1 from x = 1 to x = -2, but the indices change from {0, 1, 2} to {0, 2, 1}
    // for the mirrored flag alone.
    const Case cases[] = {{0, {0, 1, 2}, 1.0f}, {kCollisionMeshMirrored, {0, 2, 1}, -2.0f}, {1, {0, 1, 2}, -2.0f}};
    for (const Case& c : cases)
    {
        PxTriangleMesh* kit = AsTriangleMesh(Keep(m_Module.CreateCollisionMesh(*mesh, false, c.flags == 0 ? Identity() : mirror, c.flags)));
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(kit->getTriangles(), kit->getTriangles() + 3), c.triangle) << c.flags;
        EXPECT_EQ(kit->getVertices()[1].x, c.firstX) << "the transform applies with any non-zero flags";
    }
}

TEST_F(CollisionMeshTest, AConvexMeshKeepsAtMost256HullVertices)
{
    // 1,000 points on a sphere: every one lies on the hull.
    std::vector<Vector3f> points;
    Xorshift128 random;
    // A fixed seed gives the same points on each run.
    random.Seed(7);
    // Maps a 32-bit number onto the range -1 to 1: 0 becomes -1 and 2147483648 becomes 0.
    auto next = [&] { return float(random.Next()) / 4294967296.0f * 2.0f - 1.0f; };
    while (points.size() < 1000)
    {
        Vector3f p(next(), next(), next());
        const float length = Magnitude(p);
        // Points outside the unit ball are thrown away, so the corners of the cube do not gather
        // extra directions. Very short ones go too, since dividing by a tiny length would magnify
        // rounding errors.
        if (length > 0.1f && length <= 1.0f)
            points.push_back(p / length);
    }
    Mesh* mesh = MakeMesh("ball", points);
    std::vector<uint16_t> triangles;
    // The triangles exist to give the mesh indices and form no real surface. The last one starts
    // at 996, which makes 333 triangles over points 0 to 998.
    for (uint16_t i = 0; i + 2 < 1000; i += 3)
        triangles.insert(triangles.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
    SetSubMeshes(*mesh, {{kPrimitiveTriangles, triangles}});
    PxConvexMesh* hull = AsConvexMesh(Keep(m_Module.CreateCollisionMesh(*mesh, true, Identity(), 0)));
    ASSERT_NE(hull, nullptr);
    EXPECT_GT(hull->getNbVertices(), 16u);
    EXPECT_LE(hull->getNbVertices(), 256u);
    // Hull vertices must not lie outside the unit sphere the points came from; the small excess
    // allows for rounding.
    for (PxU32 i = 0; i < hull->getNbVertices(); ++i)
        EXPECT_LE(hull->getVertices()[i].magnitude(), 1.0001f);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const PxPlatform::Enum platform = GetPhysicsCooking()->getParams().targetPlatform;
    // Cooking for another platform changes the cooking parameters for the duration of the call,
    // hence the comparison with the platform saved above.
    ASSERT_TRUE(m_Module.CookCollisionMesh(*mesh, true, PxPlatform::eXENON, bytes));
    EXPECT_EQ(GetPhysicsCooking()->getParams().targetPlatform, platform) << "the parameters are restored";
    PxConvexMesh* fromBytes = AsConvexMesh(Keep(m_Module.CreateMeshFromMemory(true, bytes.data(), uint32_t(bytes.size()))));
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(fromBytes->getNbVertices(), hull->getNbVertices());
    // Convex bytes requested as a triangle mesh must be refused. Null is expected, so nothing
    // needs keeping.
    EXPECT_EQ(m_Module.CreateMeshFromMemory(false, bytes.data(), uint32_t(bytes.size())), nullptr) << "not a triangle mesh";
}

// Compares a mesh cooked straight into the kit with one that went through bytes. Rays at both must
// agree on distance and report the triangle number of the source mesh, not that of the kit mesh.
TEST_F(CollisionMeshTest, CookedBytesGiveAMeshThatRaysHitLikeTheDirectOneWithTheSourceTriangle)
{
    Mesh* grid = MakeGrid();
    PxTriangleMesh* direct = AsTriangleMesh(Keep(m_Module.CreateCollisionMesh(*grid, false, Identity(), 0)));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->getNbTriangles(), 8u) << "the degenerate triangle is dropped";
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(m_Module.CookCollisionMesh(*grid, false, 0, bytes));
    PxTriangleMesh* baked = AsTriangleMesh(Keep(m_Module.CreateMeshFromMemory(false, bytes.data(), uint32_t(bytes.size()))));
    ASSERT_NE(baked, nullptr);

    // The colliders stand 10 units apart in x while the grid is 2 wide, so a ray aimed at one
    // cannot touch the other.
    MeshTestCollider* left = AddMeshCollider("direct", Vector3f(0, 0, 5), direct);
    MeshTestCollider* right = AddMeshCollider("baked", Vector3f(10, 0, 5), baked);
    IRaycast* queries = GetIRaycast();
    ASSERT_NE(queries, nullptr);
    // Rays through each quad half of the grid, one per source triangle.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int half = 0; half < 2; ++half)
            {
                // The diagonal of a quad runs between its corners b and c. (0.25, 0.25) falls on
                // the first triangle's side and (0.75, 0.75) on the second's.
                const Vector3f local(float(x) + (half == 0 ? 0.25f : 0.75f), float(y) + (half == 0 ? 0.25f : 0.75f), 0);
                // The leading 1 skips the degenerate triangle. For x = 0, y = 1, half = 1 this
                // gives 1 + 2 * 2 + 1 = 6, which is {4, 6, 7} in MakeGrid.
                const int sourceTriangle = 1 + (y * 2 + x) * 2 + half;
                RaycastHit a, b;
                ASSERT_TRUE(queries->Raycast(Ray(local, Vector3f(0, 0, 1)), 100.0f, 0xFFFFFFFF, a));
                ASSERT_TRUE(queries->Raycast(Ray(local + Vector3f(10, 0, 0), Vector3f(0, 0, 1)), 100.0f, 0xFFFFFFFF, b));
                EXPECT_EQ(a.collider, left);
                EXPECT_EQ(b.collider, right);
                EXPECT_EQ(a.faceIndex, sourceTriangle);
                EXPECT_EQ(b.faceIndex, sourceTriangle);
                EXPECT_FLOAT_EQ(a.distance, b.distance);
                EXPECT_NEAR(a.distance, 5.0f, 1e-4f);
            }
}

// Starts from good bytes and damages one thing at a time, restoring the original before each
// change, so a refusal can be put down to that change.
TEST_F(CollisionMeshTest, TheReaderRefusesDamagedOrForeignBytes)
{
    Mesh* grid = MakeGrid();
    dynamic_array<uint8_t> good(kMemTempAlloc);
    ASSERT_TRUE(m_Module.CookCollisionMesh(*grid, false, 0, good));
    auto attempt = [&](std::vector<uint8_t> bytes) {
        return m_Module.CreateMeshFromMemory(false, bytes.data(), uint32_t(bytes.size()));
    };
    const std::vector<uint8_t> original(good.begin(), good.end());
    std::vector<uint8_t> bytes = original;
    // The untouched bytes must load, otherwise the refusals below would prove nothing. This is the
    // one result that needs Keep.
    EXPECT_NE(Keep(attempt(bytes)), nullptr);
    bytes.pop_back();
    EXPECT_EQ(attempt(bytes), nullptr) << "truncated";
    bytes = original;
    bytes[0] ^= 1;
    EXPECT_EQ(attempt(bytes), nullptr) << "magic";
    bytes = original;
    bytes[4] = 2;
    EXPECT_EQ(attempt(bytes), nullptr) << "version";
    bytes = original;
    bytes[16] = 0xFF;
    bytes[17] = 0xFF;
    EXPECT_EQ(attempt(bytes), nullptr) << "triangle count beyond the bytes";
    bytes = original;
    // The indices follow 24 header bytes and nine vertices of 12 bytes each, so the first one is
    // at 24 + 108 = 132.
    const size_t firstIndex = 24 + 9 * 12;
    // Valid indices run from 0 to 8, so 9 is the smallest value that has to be refused.
    bytes[firstIndex] = 9;
    EXPECT_EQ(attempt(bytes), nullptr) << "an index beyond the vertices";
    bytes = original;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Byte 24 is where the vertices begin, so this replaces the first coordinate of the first
    // vertex.
    std::memcpy(&bytes[24], &nan, 4);
    EXPECT_EQ(attempt(bytes), nullptr) << "a vertex that is not a number";
    EXPECT_EQ(m_Module.CreateMeshFromMemory(false, nullptr, 0), nullptr);
    const char foreign[] = "NXS\001MESH\000\000\000\003";
    EXPECT_EQ(m_Module.CreateMeshFromMemory(true, foreign, sizeof(foreign)), nullptr) << "another kit's form";
}
} // namespace

namespace
{
using CapsuleTest = CollisionMeshTest;

TEST_F(CapsuleTest, GeometryFollowsTheWorldScaleAndClampsTheHeight)
{
    Quarn::GameObject* go = MakeObject("capsule", Vector3f(1, 2, 3));
    TestCapsule& capsule = *AddCapsule(go);
    struct Case { Vector3f scale; int direction; float radius; float height; float expectRadius; float expectHalf; };
    // The radius grows with the larger scale of the two other axes, the height with the scale
    // along the direction, by magnitude. Half height is (height - 2 * radius) / 2: radius 0.5 and
    // height 3 give 1. The first row would give -0.5 and is held at 5e-6 instead; the last shows
    // the radius held at 1e-5.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 1, 1.0f, 1.0f, 1.0f, 5e-6f},
        {Vector3f(1, 1, 1), 1, 0.5f, 3.0f, 0.5f, 1.0f},
        {Vector3f(2, 3, 4), 1, 0.5f, 4.0f, 2.0f, 4.0f},   // radius by max(2, 4), height 12 - 4
        {Vector3f(2, 3, -4), 0, 0.5f, 4.0f, 2.0f, 2.0f},  // radius by max(3, 4), height 8 - 4
        {Vector3f(1, 1, 1), 2, 0.0f, 0.0f, 1e-5f, 5e-6f},
    };
    for (const Case& c : cases)
    {
        go->GetTransformPtr()->SetLocalScale(c.scale);
        capsule.SetDirection(c.direction);
        capsule.SetRadius(c.radius);
        capsule.SetHeight(c.height);
        const physx::PxCapsuleGeometry geometry = capsule.ComputeCapsuleGeometry();
        EXPECT_FLOAT_EQ(geometry.radius, c.expectRadius) << c.direction << " " << c.height;
        EXPECT_FLOAT_EQ(geometry.halfHeight, c.expectHalf) << c.direction << " " << c.height;
    }

    // A shape takes a new height through the physics module.
    go->GetTransformPtr()->SetLocalScale(Vector3f(1, 1, 1));
    capsule.SetDirection(1);
    capsule.SetRadius(0.5f);
    capsule.SetHeight(2.0f);
    capsule.MakeShape();
    // The call must change both the collider's height and the live kit shape. With radius 0.5 the
    // new half height is (5 - 1) / 2 = 2, and the radius stays as it was.
    m_Module.SetCapsuleHeight(capsule, 5.0f);
    EXPECT_EQ(capsule.GetHeight(), 5.0f);
    physx::PxCapsuleGeometry geometry;
    ASSERT_TRUE(capsule.GetShape()->getCapsuleGeometry(geometry));
    EXPECT_FLOAT_EQ(geometry.halfHeight, 2.0f);
    EXPECT_FLOAT_EQ(geometry.radius, 0.5f);
}

// A kit capsule lies along x, so the matrix has to rotate x onto the chosen direction while
// placing the centre.
TEST_F(CapsuleTest, TheWorldMatrixTurnsTheKitAxisOntoTheDirection)
{
    Quarn::GameObject* go = MakeObject("capsule", Vector3f(1, 2, 3));
    go->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
    TestCapsule& capsule = *AddCapsule(go);
    capsule.SetCenter(Vector3f(0, 1, 0));
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int direction = 0; direction < 3; ++direction)
    {
        capsule.SetDirection(direction);
        const Matrix4x4f m = capsule.CapsuleWorldMatrix();
        const Vector3f origin = m.MultiplyPoint3(Vector3f(0, 0, 0));
        // The local centre (0, 1, 0) is doubled by the scale and added to the position: (1, 2 + 2,
        // 3).
        EXPECT_NEAR(Magnitude(origin - Vector3f(1, 4, 3)), 0.0f, 1e-5f) << "centre at world scale";
        // Subtracting the origin leaves the image of the x axis without the translation. Its
        // component along the direction must be 1, not 2, because the scale belongs in the
        // geometry and not in this matrix. Either sign passes.
        const Vector3f kitAxis = m.MultiplyPoint3(Vector3f(1, 0, 0)) - origin;
        EXPECT_NEAR(std::fabs(Dot(kitAxis, axes[direction])), 1.0f, 1e-5f) << direction << ": along the axis, unit scale";
    }
}
} // namespace

namespace
{
using CollisionMeshFuzzRegression = CollisionMeshTest;

// The fuzz entry over fixed inputs: cooked convex and triangle meshes, handed
// over directly and through a stored mesh, with damaged and cut copies.
TEST_F(CollisionMeshFuzzRegression, FixedInputsRunClean)
{
    // No call to CollisionMeshFuzzInitialize is needed: the fixture has already installed its
    // module, and the entry finds it through GetIPhysics.
    Mesh* grid = MakeGrid();
    std::vector<std::string> inputs;
    for (bool convex : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(m_Module.CookCollisionMesh(*grid, convex, 0, bytes));
        const std::string cooked(bytes.begin(), bytes.end());
        // Combined with the convex bit this yields the selectors 0 to 3, so both mesh kinds take
        // both routes.
        for (char viaMesh : {char(0), char(2)})
            AppendWithDamagedCopies(inputs, cooked, 0, 3, 40, char(0x80), std::string(1, char(viaMesh | (convex ? 1 : 0))));
    }
    WriteFuzzSeeds("collision_mesh", inputs);
    // Nothing is compared here. The test passes when each input, damaged or not, is worked through
    // to the end.
    for (const std::string& input : inputs)
        CollisionMeshFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Messages caused by the damaged inputs are of no interest and are discarded.
    scenetest::ClearLog();
}

// The two baked arrays are judged independently: a bad or empty one costs the mesh that collision
// form, while the other form and the mesh itself still load.
TEST_F(CollisionMeshTest, AStoredMeshWithBakedBytesGetsItsCollisionMeshes)
{
    Mesh* grid = MakeGrid();
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    ASSERT_TRUE(m_Module.CookCollisionMesh(*grid, true, 0, convex));
    ASSERT_TRUE(m_Module.CookCollisionMesh(*grid, false, 0, triangles));
    struct Case { std::string convex, triangles; bool hasConvex, hasTriangles; };
    const std::string goodConvex(convex.begin(), convex.end()), goodTriangles(triangles.begin(), triangles.end());
    // The third row cuts the convex bytes to 30, too few to load, and the triangle mesh must still
    // appear. The fourth holds intact bytes in swapped places, and both are refused.
    const Case cases[] = {
        {goodConvex, goodTriangles, true, true},
        {goodConvex, "", true, false},
        {goodConvex.substr(0, 30), goodTriangles, false, true},
        {goodTriangles, goodConvex, false, false}, // each in the other's place
    };
    for (const Case& c : cases)
    {
        const std::string image = StoredMeshWithBakedBytes(c.convex, c.triangles);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(reinterpret_cast<const uint8_t*>(image.data()), reinterpret_cast<const uint8_t*>(image.data()) + image.size());
        Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
        Track(mesh);
        MemoryCacheReader source(stored);
        StreamReadVisitor transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        mesh->VirtualTransferRead(transfer);
        transfer.GetCachedReader().End();
        // The stored mesh is a single triangle, so three vertices show that its own data was read
        // whatever the baked bytes were.
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetCollisionData().GetConvexMesh() != nullptr, c.hasConvex);
        EXPECT_EQ(mesh->GetCollisionData().GetTriangleMesh() != nullptr, c.hasTriangles);
        if (c.hasTriangles)
        {
            // Eight triangles can come from nowhere but the grid's baked bytes; cooking the stored
            // mesh itself would give one.
            EXPECT_EQ(AsTriangleMesh(mesh->GetCollisionData().GetTriangleMesh())->getNbTriangles(), 8u);
        }
        // The mesh releases its kit meshes through the physics module: it
        // goes while the module is installed (the fixture's tear-down
        // uninstalls it before the tracked objects go).
        Destroy(mesh);
    }
    scenetest::ClearLog();
}
} // namespace
