// One fixed step of 1,000 boxes (a 10 x 10 x 10 stack in the air) falling
// onto a floor: through the engine's Simulate (the kit step on the job
// dispatcher with the main thread polling, the fetch with its events, the
// event processing and the write-back into 1,000 transforms), and through
// stepSimulation of an equivalent Bullet world driven directly, in the same
// run and in lockstep (both worlds see the same fall, landing and settling).
// The counters give both per-step times in microseconds and their ratio
// (engine over direct: the cost of the engine's layers on the same physics).
#include "bench/BenchEngine.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/Rigidbody.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <memory>
#include <vector>

using namespace physx;

namespace
{
const int kSide = 10;
const float kHalf = 0.5f;
const float kStep = 0.02f;

// A box collider of the benchmark's own: its shape on the body of its game
// object, or on a static actor.
class BenchBoxCollider : public Collider
{
public:
    enum { kClass = 65 };
    BenchBoxCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}
    int GetClassID() const override { return kClass; }
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(half, half, half)); }
    void CreateShape(Rigidbody* body) override
    {
        DetachShape();
        const Transform& transform = *GetGameObject().GetTransformPtr();
        const Vector3f p = transform.GetPosition();
        PxRigidActor* actor = body != nullptr ? static_cast<PxRigidActor*>(body->GetActor()) : nullptr;
        if (actor == nullptr)
        {
            body = nullptr;
            PxRigidStatic* floor = GetDynamicsSDK()->createRigidStatic(PxTransform(PxVec3(p.x, p.y, p.z)));
            GetDynamicsScene()->addActor(*floor);
            actor = floor;
        }
        AdoptShape(actor->createShape(PxBoxGeometry(half, halfY, half), *GetKitDefaultMaterial()), body);
        UpdateBodyMass();
    }
    void TransformChanged(int) override {}
    float half = kHalf;
    float halfY = kHalf;
};

Object* ProduceBenchBox(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(BenchBoxCollider), 16, label, 0, "", __LINE__);
    return new (storage) BenchBoxCollider(label, mode);
}

Vector3f BoxPosition(int i)
{
    const int x = i % kSide, y = (i / kSide) % kSide, z = i / (kSide * kSide);
    return Vector3f(float(x) * 1.1f - 5.0f, 2.0f + float(y) * 1.1f, float(z) * 1.1f - 5.0f);
}

struct EngineWorld
{
    PhysicsManager* manager = nullptr;

    EngineWorld()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize();
        ExecuteInitializeCallbacks();
        SetConsoleOutputHook(&SilenceBenchConsole);
        RegisterAllClasses();
        BuildClassRegistry();
        RegisterEngineClass(BenchBoxCollider::kClass, ClassID::Collider, "BoxCollider", int(sizeof(BenchBoxCollider)),
                            &ProduceBenchBox, false);
        BuildClassRegistry();
        Quarn::GameObject::InitializeClass();
        CreateMessageDispatchTable();
        Collider::InitializeClass();
        Rigidbody::InitializeClass();
        BuildMessageDispatchTables();
        PhysicsManager::InitializePhysics();
        manager = static_cast<PhysicsManager*>(ProduceObject(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(kPhysicsManagerSlot, manager);

        Quarn::GameObject& floor = CreateGameObjectWithTransform("floor");
        floor.GetTransformPtr()->SetPosition(Vector3f(0, -0.5f, 0));
        BenchBoxCollider* floorBox = static_cast<BenchBoxCollider*>(ProduceObject(BenchBoxCollider::kClass, 0, kMemBaseObject, kCreateObjectDefault));
        floorBox->half = 20.0f;
        floorBox->halfY = 0.5f;
        floor.AttachComponent(*floorBox);
        floorBox->CreateShape(nullptr);
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            Quarn::GameObject& go = CreateGameObjectWithTransform("box");
            go.GetTransformPtr()->SetPosition(BoxPosition(i));
            go.AttachComponent(*static_cast<Rigidbody*>(ProduceObject(ClassID::Rigidbody, 0, kMemBaseObject, kCreateObjectDefault)));
            BenchBoxCollider* box = static_cast<BenchBoxCollider*>(ProduceObject(BenchBoxCollider::kClass, 0, kMemBaseObject, kCreateObjectDefault));
            go.AttachComponent(*box);
            box->OnForceRecreate();
        }
    }
    void Step() { manager->Simulate(kStep); }
};

// The same scene in a Bullet world of its own.
struct DirectWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape boxShape{btVector3(kHalf, kHalf, kHalf)};
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    DirectWorld()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 6;
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
        floorInfo.m_startWorldTransform.setIdentity();
        floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        bodies.emplace_back(new btRigidBody(floorInfo));
        world.addRigidBody(bodies.back().get());
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
            const Vector3f p = BoxPosition(i);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.emplace_back(new btRigidBody(info));
            // The engine's sleep threshold (0.005 of kinetic energy per unit
            // mass) and default angular drag.
            bodies.back()->setSleepingThresholds(btSqrt(btScalar(0.01)), btSqrt(btScalar(0.01)));
            bodies.back()->setDamping(0, 0.05f);
            world.addRigidBody(bodies.back().get());
        }
    }
    ~DirectWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Step() { world.stepSimulation(kStep, 0, kStep); }
};

void BM_FixedStepThousandBoxes(benchmark::State& state)
{
    static EngineWorld engine;
    static DirectWorld direct;
    double engineSeconds = 0, directSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        const auto t1 = std::chrono::steady_clock::now();
        direct.Step();
        const auto t2 = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        directSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double steps = double(state.iterations());
    state.counters["simulate_us"] = engineSeconds / steps * 1e6;
    state.counters["bullet_us"] = directSeconds / steps * 1e6;
    state.counters["ratio"] = directSeconds > 0 ? engineSeconds / directSeconds : 0.0;
}
// 300 steps: six seconds of fall, landing and settling.
BENCHMARK(BM_FixedStepThousandBoxes)->Iterations(300)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
