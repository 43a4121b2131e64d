/*
 * Starts and shuts down PhysX, and keeps the physics settings in step with the simulation scene.
 * The PhysX objects sit in one process-wide kit that outlives any single manager; the static
 * functions build and tear it down, while each manager holds settings and pushes them into
 * whatever scene exists. Start-up goes from foundation to physics object to scene, and shut-down
 * runs back the same way. A new scene begins with fixed defaults, so AfterLoad has to follow
 * before the manager's own gravity, bounce threshold and material values hold. Code that reaches
 * for the kit checks for null, because PhysX may have failed to start.
 */
#include "physics/PhysicsManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/CollisionFiltering.h"
#include "physics/ControllerSupport.h"
#include "physics/PhysXRaycast.h"
#include "physics/PhysxGlue.h"
#include "platform/physx/PxVehicle.h"
#include "scene/ClassRegistry.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "scene/ManagerContext.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(PhysicsManager)

using namespace physx;

namespace
{
enum
{
    kLayerCount = 32,
    kVehicleReserve = 256,
    // One dirty bit for each of the 256 reserved vehicles, so 256 / 32 = 8 words.
    kVehicleDirtyWords = 256 / 32,
    kSuspensionRayCount = 128,
    kColliderClassID = 56,
    kRigidbodyClassID = 54,
    // The constructor's search for collider classes includes this ID and stops there; a collider
    // class with a higher number would not be found.
    kLastClassID = 302,
    // Positions in the player loop's callback table. InitializePhysics fills them and
    // CleanupPhysics empties them, so both must use the same numbers.
    kPhysicsClothStepSlot = 9,
    kPhysicsTimeStoppedSlot = 8,
    kPhysicsRestorePosesSlot = 10,
    kPhysicsFixedStepSlot = 6,
    kPhysicsInterpolateSlot = 7,
};

// The kit's process-wide objects.
struct PhysicsKit
{
    // PhysX keeps references to the allocator, the error stream and the dispatcher, so these are
    // members of the kit and not locals of the start-up code. They must outlive the foundation and
    // the scenes.
    NovodexAllocator allocator;
    ErrorStream errorStream;
    PhysxJobDispatcher dispatcher;
    CompletionTask stepCompletion;
    CompletionTask clothCompletion;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxScene* scene = nullptr;
    PxScene* clothScene = nullptr;
    PxControllerManager* controllerManager = nullptr;
    // Doubles as the mark that start-up has run: InitializePhysics returns at once while it is
    // set, even if PhysX itself failed to load.
    PhysXRaycast* raycast = nullptr;
    // Vehicle state: the list of vehicles, the dirty set and the suspension
    // rays' batch query. No component of this build makes vehicles.
    dynamic_array<void*> vehicles{kMemPhysics};
    dynamic_array<uint32_t> vehicleDirtyBits{kMemPhysics};
    dynamic_array<int> vehicleDirtyList{kMemPhysics};
    int wheelCount = 0;
    int suspensionRayCount = 0;
    PxRaycastQueryResult* suspensionResults = nullptr;
    PxBatchQuery* suspensionQuery = nullptr;
    PxVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs = nullptr;
};

// The kit is built on the first call and keeps its address until the process ends. Its destructor
// releases none of the PhysX objects behind the raw pointers; that takes CleanupPhysics and
// ReleaseClothScene.
PhysicsKit& Kit()
{
    static PhysicsKit kit;
    return kit;
}

// The query goes before the result records because it holds a pointer to them. Fields are reset to
// null and zero, so a second call does nothing.
void FreeSuspensionRays()
{
    PhysicsKit& kit = Kit();
    if (kit.suspensionQuery != nullptr)
        kit.suspensionQuery->release();
    kit.suspensionQuery = nullptr;
    if (kit.suspensionResults != nullptr)
        QUARN_FREE(kMemPhysics, kit.suspensionResults);
    kit.suspensionResults = nullptr;
    kit.suspensionRayCount = 0;
}

// Result records for `count` suspension rays and the batch query over them.
void AllocateSuspensionRays(int count)
{
    PhysicsKit& kit = Kit();
    kit.suspensionResults =
        static_cast<PxRaycastQueryResult*>(QUARN_MALLOC(kMemPhysics, sizeof(PxRaycastQueryResult) * size_t(count)));
    // The block is raw memory, so each record is constructed in place before the query can write
    // to it.
    for (int i = 0; i < count; ++i)
        new (&kit.suspensionResults[i]) PxRaycastQueryResult();
    kit.suspensionRayCount = count;
    // The query accepts as many raycasts per execution as there are records, which keeps its
    // writes inside the block. It belongs to the current scene, which must exist here, and has to
    // be made anew with each scene.
    PxBatchQueryDesc queryDesc{PxU32(count)};
    queryDesc.raycastResults = kit.suspensionResults;
    queryDesc.preFilterShader = &VehicleRaycastPreFilter;
    kit.suspensionQuery = PxCreateBatchQuery(*kit.scene, queryDesc);
}

// Asks PhysX for at most one material and takes it only when exactly one was written. Gives null
// when the physics object is absent or has no material yet.
PxMaterial* FirstMaterial()
{
    PxMaterial* material = nullptr;
    if (Kit().physics != nullptr && Kit().physics->getMaterials(&material, 1) == 1)
        return material;
    return nullptr;
}
} // namespace

PxFoundation* GetPhysicsFoundation() { return Kit().foundation; }
PxPhysics* GetDynamicsSDK() { return Kit().physics; }
PxCooking* GetPhysicsCooking() { return Kit().cooking; }
PxScene* GetDynamicsScene() { return Kit().scene; }
PxControllerManager* GetControllerManager() { return Kit().controllerManager; }
PxBatchQuery* GetVehicleBatchQuery() { return Kit().suspensionQuery; }
PxMaterial* GetKitDefaultMaterial() { return FirstMaterial(); }
// Unlike the pointers above, the completion tasks are members of the kit, so these references are
// valid even when PhysX did not start.
CompletionTask& GetSceneStepCompletionTask() { return Kit().stepCompletion; }
CompletionTask& GetClothStepCompletionTask() { return Kit().clothCompletion; }

PxScene* GetClothScene() { return Kit().clothScene; }

// Returns the existing cloth scene or makes one on demand. The result is null when the physics
// object is absent or scene creation fails; a failed creation is tried again on the next call.
PxScene* GetOrCreateClothScene()
{
    PhysicsKit& kit = Kit();
    if (kit.clothScene != nullptr || kit.physics == nullptr)
        return kit.clothScene;
    PxSceneDesc desc(kit.physics->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, 0.0f, 0.0f);
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &kit.dispatcher;
    desc.flags = PxSceneFlag::eENABLE_CCD;
    kit.clothScene = kit.physics->createScene(desc);
    if (kit.clothScene == nullptr)
        return nullptr;
    // Cloth can ask for its scene while no manager is registered; earth gravity then stands in for
    // the manager's setting.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    kit.clothScene->setGravity(PxVec3(gravity.x, gravity.y, gravity.z));
    return kit.clothScene;
}

void ReleaseClothScene()
{
    PhysicsKit& kit = Kit();
    if (kit.clothScene != nullptr)
        kit.clothScene->release();
    kit.clothScene = nullptr;
}

PhysicsManager* GetPhysicsManagerPtr() { return static_cast<PhysicsManager*>(GetManagerPtrFromTable(kPhysicsManagerSlot)); }

// ---------------------------------------------------------------------------

void PhysicsManager::InitializePhysics()
{
    PhysicsKit& kit = Kit();
    // Only once per process while the kit lives.
    if (kit.raycast != nullptr)
        return;
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // The raycast interface is installed before PhysX is loaded, so it is present even if one of
    // the steps below fails.
    kit.raycast = QuarnNew<PhysXRaycast>(kMemPhysics);
    SetIRaycast(kit.raycast);

    kit.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, kit.allocator, kit.errorStream);
    if (kit.foundation == nullptr)
    {
        ReportError(LogModeError, __LINE__, "Couldn't load physics");
        return;
    }
    // Typical sizes and speeds from which PhysX derives its tolerances. The cooking parameters
    // below use the same scale, and both scenes read it back from the physics object, so cooked
    // meshes and simulation agree.
    PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    kit.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *kit.foundation, scale, false, nullptr);
    if (kit.physics == nullptr)
    {
        ReportError(LogModeError, __LINE__, "Couldn't load physics");
        // Nothing else uses the foundation; the kit stays absent.
        kit.foundation->release();
        kit.foundation = nullptr;
        return;
    }
    PxRegisterArticulations(*kit.physics);
    PxRegisterHeightFields(*kit.physics);
    PxRegisterCloth(*kit.physics);
    PxRegisterParticles(*kit.physics);
    if (!PxInitExtensions(*kit.physics))
        ReportError(LogModeError, __LINE__, "PxInitExtensions failed!");

    PxCookingParams params(scale);
    params.targetPlatform = PxPlatform::eARM;
    // With a length of 1 the skin width comes to 0.025 and the area epsilon to 0.06; the area
    // grows with the square of the length.
    params.skinWidth = 0.025f * scale.length;
    params.areaTestEpsilon = 0.06f * scale.length * scale.length;
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    params.meshPreprocessParams = 0;
    params.meshCookingHint = 0;
    params.meshSizePerformanceTradeOff = 0.55f;
    kit.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *kit.foundation, params);

    PxInitVehicleSDK(*kit.physics);

    CreatePhysicsScene(false);
    // CreatePhysicsScene only replaces a controller manager that already exists, so the first one
    // is made here, once there is a scene to attach it to.
    if (kit.scene != nullptr)
        kit.controllerManager = PxCreateControllerManager(*kit.scene);

    // Reached only when the physics object exists: after a failed start the loop slots stay as
    // they were.
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.slots[kPhysicsTimeStoppedSlot] = &PhysicsTimeStopped;
    loop.slots[kPhysicsRestorePosesSlot] = &PhysicsRestorePoses;
    loop.slots[kPhysicsFixedStepSlot] = &PhysicsFixedStep;
    loop.slots[kPhysicsInterpolateSlot] = &PhysicsInterpolate;
    loop.slots[kPhysicsClothStepSlot] = &PhysicsClothStep;
    GlobalCallbacks::Get().didUnloadUnusedAssets.Register(&PhysicsManager::RecreateSceneIfEmpty);
}

// Undoes InitializePhysics, including a start that failed halfway: the raycast interface and the
// callbacks are removed before the test for a physics object.
void PhysicsManager::CleanupPhysics()
{
    PhysicsKit& kit = Kit();
    if (kit.raycast != nullptr)
    {
        if (GetIRaycast() == kit.raycast)
            SetIRaycast(nullptr);
        QuarnDelete(kit.raycast, kMemPhysics);
        kit.raycast = nullptr;
    }
    GlobalCallbacks::Get().didUnloadUnusedAssets.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    const struct
    {
        int slot;
        PlayerLoopCallback callback;
    } installed[] = {{kPhysicsTimeStoppedSlot, &PhysicsTimeStopped},
                     {kPhysicsRestorePosesSlot, &PhysicsRestorePoses},
                     {kPhysicsFixedStepSlot, &PhysicsFixedStep},
                     {kPhysicsInterpolateSlot, &PhysicsInterpolate},
                     {kPhysicsClothStepSlot, &PhysicsClothStep}};
    // A slot is emptied only if it still holds the function installed here, so a callback that
    // someone else put there stays.
    for (const auto& entry : installed)
        if (loop.slots[entry.slot] == entry.callback)
            loop.slots[entry.slot] = nullptr;
    // A failed start has already released the foundation, so without a physics object nothing of
    // PhysX is left to release.
    if (kit.physics == nullptr)
        return;
    if (kit.controllerManager != nullptr)
    {
        kit.controllerManager->release();
        kit.controllerManager = nullptr;
    }
    // No physic material objects exist in this build: no kit materials of
    // theirs to release.
    if (kit.scene != nullptr)
        kit.scene->setSimulationEventCallback(nullptr);
    DestroyPhysicsScene();
    ReleaseClothScene();
    kit.vehicles.clear_dealloc();
    kit.vehicleDirtyBits.clear_dealloc();
    GetControllerHitReport().GetHits().clear_dealloc();
    if (kit.cooking != nullptr)
        kit.cooking->release();
    kit.cooking = nullptr;
    // The extensions and the vehicle SDK were initialised with the physics object and are closed
    // while it still lives. The foundation goes last because the physics object and the cooking
    // object were created from it.
    PxCloseExtensions();
    PxCloseVehicleSDK();
    kit.physics->release();
    kit.physics = nullptr;
    kit.foundation->release();
    kit.foundation = nullptr;
}

// Makes the simulation scene with fixed defaults, together with the vehicle buffers that depend on
// it. Adaptive force is a parameter because PhysX takes that flag only at creation. If creation
// fails, the scene pointer is null and no vehicle buffers are made.
void PhysicsManager::CreatePhysicsScene(bool adaptiveForce)
{
    PhysicsKit& kit = Kit();
    if (kit.physics == nullptr)
        return;
    PxSceneDesc desc(kit.physics->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
    desc.filterShader = &SimulationFilterShader;
    desc.cpuDispatcher = &kit.dispatcher;
    desc.flags = PxSceneFlag::eENABLE_CCD;
    if (adaptiveForce)
        desc.flags |= PxSceneFlag::eADAPTIVE_FORCE;
    kit.scene = kit.physics->createScene(desc);
    if (kit.scene == nullptr)
        return;
    if (kit.controllerManager != nullptr)
    {
        kit.controllerManager->release();
        kit.controllerManager = PxCreateControllerManager(*kit.scene);
    }
    kit.scene->setGravity(PxVec3(0.0f, -9.81f, 0.0f));

    // A material from an earlier scene belongs to the physics object and survives the scene, so it
    // is set back to these values instead of adding a second one. ApplyDefaultMaterial later
    // overwrites them when there is a manager.
    if (PxMaterial* material = FirstMaterial())
    {
        material->setStaticFriction(1.0f);
        material->setDynamicFriction(1.0f);
        material->setRestitution(0.01f);
    }
    else
        kit.physics->createMaterial(1.0f, 1.0f, 0.01f);

    kit.vehicles.reserve(kVehicleReserve);
    // The resize leaves new words uninitialised, so those past the old size are cleared by hand.
    // After DestroyPhysicsScene the old size is 0 and all 8 words are cleared.
    const size_t oldWords = kit.vehicleDirtyBits.size();
    kit.vehicleDirtyBits.resize_uninitialized(kVehicleDirtyWords);
    for (size_t i = oldWords; i < kVehicleDirtyWords; ++i)
        kit.vehicleDirtyBits[i] = 0;
    kit.wheelCount = 0;
    AllocateSuspensionRays(kSuspensionRayCount);
    // One tire type on one surface type: there are no surface materials.
    kit.frictionPairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
}

void PhysicsManager::DestroyPhysicsScene()
{
    PhysicsKit& kit = Kit();
    // The batch query was created on the scene, so it is released while the scene still exists.
    FreeSuspensionRays();
    if (kit.frictionPairs != nullptr)
        kit.frictionPairs->release();
    kit.frictionPairs = nullptr;
    kit.vehicles.clear();
    kit.vehicleDirtyList.clear();
    kit.vehicleDirtyBits.clear_dealloc();
    kit.wheelCount = 0;
    if (kit.scene != nullptr)
        kit.scene->release();
    kit.scene = nullptr;
}

// Swaps an actorless main scene for a fresh one and hooks the manager up again. Only rigid dynamic
// and static actors count, and the cloth scene is left alone.
void PhysicsManager::RecreateSceneIfEmpty()
{
    PhysicsKit& kit = Kit();
    if (kit.scene == nullptr)
        return;
    PhysicsManager* current = GetPhysicsManagerPtr();
    if (current != nullptr)
        current->ClearTriggerPairs();
    // Waits for a step still in progress, since a scene must not be counted or released while it
    // is simulating.
    kit.scene->fetchResults(true);
    if (kit.scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Unhooked first, so that nothing the old scene reports while it is torn down reaches the
    // manager.
    kit.scene->setSimulationEventCallback(nullptr);
    DestroyPhysicsScene();
    CreatePhysicsScene(manager != nullptr && manager->m_EnableAdaptiveForce);
    if (manager != nullptr && kit.scene != nullptr)
    {
        kit.scene->setSimulationEventCallback(manager);
        // The new scene has the fixed defaults; this brings back the manager's gravity, bounce
        // threshold and material values.
        manager->AfterLoad(0);
    }
}

// ---------------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Every bit set in every word: until settings are loaded, each of the 32 layers collides with
    // all the others and itself.
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (int i = 0; i < kLayerCount; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    PhysicsKit& kit = Kit();
    // Without the kit the manager still holds settings, but the list of collider classes stays
    // empty and the rigidbody flag stays false.
    if (kit.physics == nullptr)
        return;
    ApplyDefaultMaterial();
    // The scene has a single event callback, so the manager constructed last receives the events.
    if (kit.scene != nullptr)
        kit.scene->setSimulationEventCallback(this);
    for (int id = 0; id <= kLastClassID; ++id)
    {
        const ClassRecord* record = LookupClassInfo(id);
        // Abstract classes are left out because no object has one as its exact class. Unregistered
        // IDs give a null record and are skipped.
        if (record != nullptr && !record->isAbstract && ::IsDerivedFromClassID(id, kColliderClassID))
            m_ColliderClasses.push_back(id);
    }
    m_RigidbodyClassPresent = IsClassIDRegistered(kRigidbodyClassID);
}

PhysicsManager::~PhysicsManager()
{
    // The scene keeps a raw pointer to its callback, which must not outlive this object. If
    // another manager has taken over, its hook stays.
    if (PxScene* scene = Kit().scene)
        if (scene->getSimulationEventCallback() == this)
            scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::ReleaseBeforeDelete()
{
    // The list heads are members of this manager while the nodes belong to the bodies. Bodies can
    // outlive the manager, and unlinking keeps them from pointing into freed memory.
    m_InterpolatedBodies.UnlinkAll();
    for (List<Rigidbody>& list : m_DepthLists)
        list.UnlinkAll();
    if (PxScene* scene = Kit().scene)
        if (scene->getSimulationEventCallback() == this)
            scene->setSimulationEventCallback(nullptr);
    Super::ReleaseBeforeDelete();
}

// Pushes loaded settings into the scene; RecreateSceneIfEmpty also calls it to set up a
// replacement. With no scene the values just stay in the fields.
void PhysicsManager::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    PxScene* scene = Kit().scene;
    if (scene == nullptr)
        return;
    scene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    scene->setBounceThresholdVelocity(m_BounceThreshold);
    if (GetPhysicsManagerPtr() != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // A reference to a physic material cannot resolve in this build (the
    // class is not registered), so the values "without a material" apply.
    m_DefaultMaterialCache = m_DefaultMaterial.IsNull() ? nullptr : m_DefaultMaterial.DereferenceChecked();
    // These values replace the 1.0, 1.0 and 0.01 that CreatePhysicsScene gave the same material,
    // and every shape using it is affected.
    PxMaterial* material = FirstMaterial();
    if (material == nullptr)
        return;
    material->setDynamicFriction(0.6f);
    material->setStaticFriction(0.6f);
    material->setRestitution(0.0f);
}

void PhysicsManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Only fields change below. The scene gets the gravity and bounce threshold at the next
    // AfterLoad.
    if (Kit().physics == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (int i = 0; i < kLayerCount; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    m_SolverIterationCount = 6;
    ClearTriggerPairs();
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    // Written as a negated test so that NaN is refused too: every comparison with NaN is false.
    if (!(offset > 0.0f))
    {
        ReportError(LogModeError, __LINE__, "The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

// The field is kept along with the scene's value because a scene made later takes its gravity from
// the field through AfterLoad.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (PxScene* scene = Kit().scene)
        scene->setGravity(PxVec3(gravity.x, gravity.y, gravity.z));
}

// For example, 0 becomes 1 and 250 becomes 100. Transfer also sends loaded counts through here.
void PhysicsManager::SetSolverIterationCount(int count) { m_SolverIterationCount = std::clamp(count, 1, kMaxSolverIterations); }

// Brings a loaded matrix to exactly 32 words, which the mask accessors rely on because they index
// without a check. With 8 stored words, layers 0 to 7 keep theirs and words 8 to 31 get all bits
// set.
void PhysicsManager::CompleteLayerMatrix()
{
    const size_t stored = m_LayerCollisionMatrix.size();
    if (stored == kLayerCount)
        return;
    if (stored > kLayerCount)
    {
        m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
        return;
    }
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (size_t i = stored; i < kLayerCount; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
}

void PhysicsManager::StepVehicles(float dt, const PxVec3& gravity)
{
    PhysicsKit& kit = Kit();
    // Vehicles are entered by the wheel code, which no registered class of
    // this build carries: the lists stay empty and this runs over nothing.
    for (int index : kit.vehicleDirtyList)
    {
        // Index 37 lies in word 37 / 32 = 1 at bit 37 % 32 = 5. Indices past the end of the bit
        // array are skipped.
        const size_t word = size_t(index) / 32;
        const uint32_t bit = 1u << (index % 32);
        if (word < kit.vehicleDirtyBits.size())
            kit.vehicleDirtyBits[word] &= ~bit;
    }
    kit.vehicleDirtyList.clear();
    for (uint32_t& word : kit.vehicleDirtyBits)
        word = 0;
    // The rays are reallocated only when the wheels outnumber them: 128 wheels fit the initial 128
    // rays, while 130 lead to 162. The spare 32 avoid a new allocation for each added wheel. The
    // query is remade too, since it points to the old records.
    if (kit.suspensionRayCount < kit.wheelCount && kit.scene != nullptr)
    {
        FreeSuspensionRays();
        AllocateSuspensionRays(kit.wheelCount + 32);
    }
    // The entries are stored as untyped pointers and must all be PxVehicleWheels pointers for this
    // cast to hold. The raycasts come first because the update reads the ground hits they leave
    // with the vehicles.
    if (!kit.vehicles.empty())
    {
        PxVehicleWheels** vehicles = reinterpret_cast<PxVehicleWheels**>(kit.vehicles.data());
        PxVehicleSuspensionRaycasts(kit.suspensionQuery, PxU32(kit.vehicles.size()), vehicles, PxU32(kit.suspensionRayCount),
                                    kit.suspensionResults);
        PxVehicleUpdates(dt, gravity, kit.frictionPairs, PxU32(kit.vehicles.size()), vehicles, nullptr);
    }
}
