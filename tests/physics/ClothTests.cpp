// Cloth over the cloth scene: parameter clamping, initialisation, hanging,
// collision spheres, the read-back blend and the physics module's hand-over.
#include "tests/physics/SimulationSupport.h"
#include "core/log/LogOutput.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/Cloth.h"
#include "physics/PhysicsModule.h"
#include "physics/SphereCollider.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include <cfloat>
#include <cstring>

using namespace physicstest;

namespace
{
// One number ties three places together: registration, GetClassID and the ProduceObject call in
// the sphere test. They have to agree, or the production call would not yield a TestSphere.
enum { kTestSphereClass = 135 };

// A concrete sphere that supplies the overrides it needs with as little as possible. CreateShape
// is empty, so it builds no rigid-body shape; the cloth learns of the sphere through its own list
// of sphere pairs.
class TestSphere : public SphereCollider
{
public:
    TestSphere(MemLabelIdentifier label, ObjectCreationMode mode) : SphereCollider(label, mode) {}
    int GetClassID() const override { return kTestSphereClass; }
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    void CreateShape(Rigidbody*) override {}
    void TransformChanged(int) override {}
};

Object* ProduceTestSphere(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(TestSphere), 16, label, 0, "", __LINE__);
    return new (storage) TestSphere(label, mode);
}

class ClothTest : public PhysicsSceneTest
{
protected:
    void RegisterHandlers() override
    {
        // The sphere class of the tests replaces the support's sphere.
        RegisterEngineClass(kTestSphereClass, ClassID::Collider, "SphereCollider", int(sizeof(TestSphere)), &ProduceTestSphere,
                            false);
        PhysicsSceneTest::RegisterHandlers();
    }
    // The base fixture is set up first, then the module is installed. What gets installed is a
    // pointer to a fixture member, so TearDown has to take it out again before the fixture dies.
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        SetIPhysics(&m_Module);
    }
    // Order matters here. The cloths go before the cloth scene they live in, and both go while the
    // module is still installed. The base tear-down comes last because it disposes of the tracked
    // objects, and m_Cloths still points at some of them.
    void TearDown() override
    {
        for (Cloth* cloth : m_Cloths)
            cloth->Release();
        ReleaseClothScene();
        SetIPhysics(nullptr);
        PhysicsSceneTest::TearDown();
    }
    // An n x n grid in the x-z plane at y = 0, one unit apart.
    Mesh* MakeGrid(int n)
    {
        // Vertices are laid out row by row, so vertex i sits at x = i % n, z = i / n.
        // SetCoefficients and Skinned count in the same order, which lets the tests use one index
        // for mesh vertex, coefficient and particle.
        std::vector<Vector3f> positions;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                positions.push_back(Vector3f(float(x), 0, float(z)));
        std::vector<uint16_t> triangles;
        for (int z = 0; z + 1 < n; ++z)
            for (int x = 0; x + 1 < n; ++x)
            {
                // Example with n = 3, x = 1, z = 1: a = 4, b = 5, c = 7, d = 8, giving triangles
                // {4, 7, 5} and {5, 7, 8}. Both wind the same way, so their normals agree. The
                // indices are 16 bits wide, which limits n to 256.
                const uint16_t a = uint16_t(z * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(a + n + 1);
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
        Track(mesh);
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, kMeshIndices16Bit);
        return mesh;
    }
    SkinnedMeshRenderer* AddRenderer(Quarn::GameObject* go, Mesh* mesh)
    {
        void* storage = AllocateWithLabel(sizeof(SkinnedMeshRenderer), 16, kMemBaseObject, 0, "", __LINE__);
        SkinnedMeshRenderer* renderer = new (storage) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
        renderer->AssignNewInstanceID();
        Track(renderer);
        go->AttachComponent(*renderer);
        renderer->SetMesh(PPtr<Mesh>(mesh));
        return renderer;
    }
    // Attaches a cloth but does not initialise it. The tests that expect a kit cloth add a
    // renderer with a mesh to the same object before they call Initialize.
    Cloth* AddCloth(Quarn::GameObject* go)
    {
        void* storage = AllocateWithLabel(sizeof(Cloth), 16, kMemBaseObject, 0, "", __LINE__);
        Cloth* cloth = new (storage) Cloth(kMemBaseObject, kCreateObjectDefault);
        cloth->AssignNewInstanceID();
        Track(cloth);
        go->AttachComponent(*cloth);
        m_Cloths.push_back(cloth);
        return cloth;
    }
    // Coefficients of a cloth on an n x n grid: max distance 0 (fixed) for
    // the particles of row z = 0 when pinned, else the given distance.
    static void SetCoefficients(Cloth& cloth, int n, bool pinRow, float maxDistance = FLT_MAX)
    {
        // This edits the cloth's own array in place. The tests call Initialize again afterwards,
        // so that the kit cloth is built from the new distances.
        dynamic_array<ClothCoefficient>& coefficients = cloth.GetCoefficients();
        // The resize leaves the new elements without a value, so the loop first assigns a default
        // coefficient to each one and then sets its distance.
        coefficients.resize_uninitialized(size_t(n * n));
        for (int i = 0; i < n * n; ++i)
        {
            coefficients[i] = ClothCoefficient();
            // The first n indices are the row z = 0. With n = 5 and pinRow set, particles 0 to 4
            // get distance 0 and 5 to 24 get maxDistance.
            coefficients[i].maxDistance = pinRow && i < n ? 0.0f : maxDistance;
        }
    }
    // The rest positions as skinned vertices (position and normal, 24 bytes).
    static std::vector<float> Skinned(int n)
    {
        // Six floats per vertex: the y of vertex i is at i * 6 + 1 and its normal starts at i * 6
        // + 3. The tests index the read-back with the same arithmetic.
        std::vector<float> bytes;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                bytes.insert(bytes.end(), {float(x), 0, float(z), 0, 1, 0});
        return bytes;
    }
    // Runs whole steps of 0.02 s. The added 0.5 rounds the quotient to the nearest count: 1.0 s
    // gives 50 steps and 0.5 s gives 25. Without it, a quotient just under 50 would be cut to 49.
    void StepSeconds(float seconds)
    {
        for (int i = 0; i < int(seconds / 0.02f + 0.5f); ++i)
            PhysicsManager::StepClothScene(0.02f);
    }
    // Counts entries whose text matches exactly and whose mode shares a bit with the given one.
    // Taking the log also empties it, so a second call would not see the same entries again.
    static int CountLogged(const std::string& message, int mode)
    {
        int count = 0;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            count += entry.message == message && (entry.mode & mode) != 0 ? 1 : 0;
        return count;
    }

    PhysicsModule m_Module;
    // Plain pointers for TearDown to release the cloths through. The objects themselves are
    // tracked by the base fixture, which disposes of them.
    std::vector<Cloth*> m_Cloths;
};

// Each row feeds one out-of-range value through a setter, then checks the stored result and the
// single error logged. The last row is in range and must store its value silently, which a null
// message stands for.
TEST_F(ClothTest, SettersClampWithTheirMessages)
{
    Cloth* cloth = AddCloth(MakeObject("cloth", Vector3f(0, 0, 0)));
    struct Case
    {
        const char* name;
        std::function<void(float)> set;
        std::function<float()> get;
        float value, stored;
        const char* message;
    };
    // Stretching at 0 is the odd row: the stored value is 0, the same as the input, yet an error
    // is still expected because its lower bound is exclusive.
    const Case cases[] = {
        {"bending", [&](float v) { cloth->SetBendingStiffness(v); }, [&] { return cloth->GetBendingStiffness(); }, 1.5f, 1.0f,
         "value must be smaller than or equal to 1"},
        {"bending", [&](float v) { cloth->SetBendingStiffness(v); }, [&] { return cloth->GetBendingStiffness(); }, -1.0f, 0.0f,
         "value must be greater than or equal to 0"},
        {"stretching", [&](float v) { cloth->SetStretchingStiffness(v); }, [&] { return cloth->GetStretchingStiffness(); }, 0.0f,
         0.0f, "value must be greater than 0"},
        {"stretching", [&](float v) { cloth->SetStretchingStiffness(v); }, [&] { return cloth->GetStretchingStiffness(); }, 2.0f,
         1.0f, "value must be smaller than or equal to 1"},
        {"damping", [&](float v) { cloth->SetDamping(v); }, [&] { return cloth->GetDamping(); }, 1.1f, 1.0f,
         "value must be smaller than or equal to 1"},
        {"friction", [&](float v) { cloth->SetFriction(v); }, [&] { return cloth->GetFriction(); }, -0.5f, 0.0f,
         "value must be greater than or equal to 0"},
        {"mass scale", [&](float v) { cloth->SetCollisionMassScale(v); }, [&] { return cloth->GetCollisionMassScale(); }, -2.0f,
         0.0f, "value must be greater than or equal to 0"},
        {"sleep", [&](float v) { cloth->SetSleepThreshold(v); }, [&] { return cloth->GetSleepThreshold(); }, -0.1f, 0.0f,
         "value must be greater than or equal to 0"},
        {"friction", [&](float v) { cloth->SetFriction(v); }, [&] { return cloth->GetFriction(); }, 0.25f, 0.25f, nullptr},
    };
    for (const Case& c : cases)
    {
        // Emptying the log before each setter makes the size check below count messages of this
        // case alone.
        scenetest::ClearLog();
        c.set(c.value);
        EXPECT_EQ(c.get(), c.stored) << c.name << " " << c.value;
        std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.message == nullptr)
            EXPECT_TRUE(log.empty()) << c.name;
        else
        {
            // An assertion rather than an expectation, since the next lines read log[0] and must
            // not run on an empty log.
            ASSERT_EQ(log.size(), 1u) << c.name;
            EXPECT_EQ(log[0].message, c.message);
            EXPECT_NE(log[0].mode & LogModeError, 0);
        }
    }
    scenetest::ClearLog();
    // The frequency is an unsigned integer, so it does not fit the table's float functions and is
    // checked by itself: 0 is raised to 1.
    cloth->SetSolverFrequency(0);
    EXPECT_EQ(cloth->GetSolverFrequency(), 1u);
    EXPECT_EQ(CountLogged("value must be greater than or equal to 1", LogModeError), 1);
}

// Walks through four states: no renderer, all particles free, one row fixed, all particles fixed.
// The first and the last must leave no kit cloth behind, each with its own message.
TEST_F(ClothTest, InitialisationNeedsARendererAndAFreeParticle)
{
    Cloth* lonely = AddCloth(MakeObject("lonely", Vector3f(0, 0, 0)));
    scenetest::ClearLog();
    lonely->Initialize();
    EXPECT_EQ(CountLogged("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", LogModeError), 1);
    EXPECT_EQ(lonely->GetKitCloth(), nullptr);

    const int n = 3;
    Quarn::GameObject* go = MakeObject("cloth", Vector3f(0, 0, 0));
    SkinnedMeshRenderer* renderer = AddRenderer(go, MakeGrid(n));
    Cloth* cloth = AddCloth(go);
    cloth->Initialize(); // sizes the coefficients to the particles
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(renderer->GetCloth(), cloth);
    EXPECT_EQ(cloth->GetParticleCount(), 9u);
    EXPECT_FALSE(cloth->HasFixedParticles());
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 0.0f) << "tethers are off without fixed particles";
    // Equals the triangle count of the grid: 2 x 2 quads with two triangles each.
    EXPECT_EQ(cloth->GetKitCloth()->getNbVirtualParticles(), 8u);
    // The grid is flat in the x-z plane, so its normals lie along y. The absolute value accepts
    // either side.
    for (const Vector3f& normal : cloth->GetParticleNormals())
        EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-5f);

    // Fixing particles 0 to 2 turns the tethers on: the stiffness goes from 0 in the previous
    // state to 1 here.
    SetCoefficients(*cloth, n, true);
    cloth->Initialize();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_TRUE(cloth->HasFixedParticles());
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 1.0f);

    // Distance 0 everywhere fixes all nine particles. That is reported as a plain log entry, not
    // as an error, and it also drops the kit cloth of the previous state.
    SetCoefficients(*cloth, n, false, 0.0f);
    scenetest::ClearLog();
    for (int i = 0; i < 2; ++i)
        cloth->Initialize();
    EXPECT_EQ(CountLogged("All cloth particles are fixed so the Cloth component is not initialized", LogModeLog), 2)
        << "once per initialisation";
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    cloth->Release();
    EXPECT_EQ(renderer->GetCloth(), nullptr);
}

TEST_F(ClothTest, AClothPinnedAlongOneEdgeHangsBelowIt)
{
    const int n = 5;
    Quarn::GameObject* go = MakeObject("cloth", Vector3f(0, 0, 0));
    AddRenderer(go, MakeGrid(n));
    Cloth* cloth = AddCloth(go);
    cloth->Initialize(); // records the mesh: its coefficients stay from now on
    SetCoefficients(*cloth, n, true);
    cloth->Initialize();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    std::vector<float> vertices = Skinned(n);
    // Positions and normals share one interleaved buffer: the normals start three floats in, and
    // the stride is 24 bytes. Later steps write their results into this buffer, so the vector must
    // neither be resized nor destroyed while the cloth is being stepped.
    m_Module.UpdateCloth(*cloth, vertices.data(), vertices.data() + 3, 24, false);
    StepSeconds(1.0f);
    for (int x = 0; x < n; ++x)
    {
        EXPECT_NEAR(vertices[size_t(x) * 6 + 1], 0.0f, 1e-5f) << "pinned particle " << x;
        EXPECT_NEAR(vertices[size_t(x) * 6 + 0], float(x), 1e-5f);
    }
    // Index n is the first particle of row z = 1, so this covers the 20 particles that are not
    // pinned.
    for (int i = n; i < n * n; ++i)
        EXPECT_LT(vertices[size_t(i) * 6 + 1], -0.2f) << "particle " << i << " hangs below the edge";
    // The far edge hangs lower than the row next to the pins.
    EXPECT_LT(vertices[size_t(n * (n - 1)) * 6 + 1], vertices[size_t(n) * 6 + 1]);
    // Links and tethers hold it: the far edge, 4 units from the pins, has not
    // fallen freely (4.9 units in a second).
    EXPECT_GT(vertices[size_t(n * (n - 1)) * 6 + 1], -4.4f);
    // The bounds must follow the simulated particles. The flat rest pose would have a minimum of
    // 0, while the maximum stays at the pinned row.
    EXPECT_LT(cloth->GetBounds().GetMin().y, -1.0f);
    EXPECT_NEAR(cloth->GetBounds().GetMax().y, 0.0f, 1e-4f);
}

TEST_F(ClothTest, ACollisionSpherePushesTheParticlesOut)
{
    const int n = 5;
    Quarn::GameObject* go = MakeObject("cloth", Vector3f(0, 0, 0));
    AddRenderer(go, MakeGrid(n));
    Cloth* cloth = AddCloth(go);
    // With radius 1.5 the top of the ball is at y = -1 + 1.5 = 0.5. The centre particle, index 2 *
    // 5 + 2 = 12, starts at (2, 0, 2), one unit from the ball's centre and so half a unit deep.
    Quarn::GameObject* ball = MakeObject("ball", Vector3f(2, -1.0f, 2));
    TestSphere* sphere = static_cast<TestSphere*>(ProduceObject(kTestSphereClass, 0, kMemBaseObject, kCreateObjectDefault));
    Track(sphere);
    ball->AttachComponent(*sphere);
    sphere->SetRadius(1.5f);
    // Naming the same sphere at both ends of the pair gives one kit sphere, as the count below
    // confirms. The pair has to be in the list before Initialize.
    cloth->GetSphereColliders().push_back(ClothSphereColliderPair{PPtr<SphereCollider>(sphere), PPtr<SphereCollider>(sphere)});
    cloth->Initialize();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionSpheres(), 1u);
    std::vector<float> vertices = Skinned(n);
    // No normals are handed over here; the test looks at positions alone.
    m_Module.UpdateCloth(*cloth, vertices.data(), nullptr, 24, false);
    StepSeconds(0.5f);
    for (int i = 0; i < n * n; ++i)
    {
        const Vector3f p(vertices[size_t(i) * 6], vertices[size_t(i) * 6 + 1], vertices[size_t(i) * 6 + 2]);
        EXPECT_GE(Magnitude(p - Vector3f(2, -1.0f, 2)), 1.5f - 1e-3f) << "particle " << i;
    }
    // The centre particle (2, 0, 2) starts inside and rests on top.
    EXPECT_GT(vertices[size_t(12) * 6 + 1], 0.4f);
}

TEST_F(ClothTest, ASimulationWeightBlendsTheReadBackWithTheSkinnedPose)
{
    const int n = 3;
    Quarn::GameObject* go = MakeObject("cloth", Vector3f(0, 0, 0));
    AddRenderer(go, MakeGrid(n));
    Cloth* cloth = AddCloth(go);
    cloth->Initialize();
    // A finite distance of 100 leaves the cloth free to fall but still constrained, in contrast to
    // the FLT_MAX default.
    SetCoefficients(*cloth, n, false, 100.0f);
    cloth->SetSimulationWeight(0.5f);
    cloth->Initialize();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    std::vector<float> vertices = Skinned(n);
    // A copy is needed because stepping overwrites the buffer that was handed in.
    const std::vector<float> skinned = vertices;
    // The renderer's path: hand over and read back at once, then step.
    m_Module.UpdateCloth(*cloth, vertices.data(), vertices.data() + 3, 24, true);
    EXPECT_EQ(vertices, skinned) << "nothing simulated yet";
    StepSeconds(0.5f);
    // The kit's particles hold the pure simulation result, before any blending, so they serve as
    // the reference for the buffer.
    const physx::PxClothParticle* particles = cloth->GetKitCloth()->lockParticleData();
    for (int i = 0; i < n * n; ++i)
    {
        const float simulated = particles[i].pos.y;
        EXPECT_LT(simulated, -0.5f) << "free fall inside a wide motion constraint";
        // With weight 0.5 and a skinned height of 0, a particle simulated at -1.2 must read back
        // as -0.6.
        EXPECT_NEAR(vertices[size_t(i) * 6 + 1], 0.5f * simulated + 0.5f * skinned[size_t(i) * 6 + 1], 1e-4f);
        // The cloth's own position list carries the blended values as well, not the simulated
        // ones.
        EXPECT_NEAR(cloth->GetParticlePositions()[i].y, vertices[size_t(i) * 6 + 1], 1e-6f);
    }
}
} // namespace
