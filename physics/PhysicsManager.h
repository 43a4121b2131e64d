#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "physics/PhysicMaterial.h"
#include "physics/PhysicsEvents.h"
#include "physics/Rigidbody.h"
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxPhysics.h"
#include "platform/physx/PxCooking.h"
#include "platform/physx/PxMaterial.h"
#include "platform/physx/PxShape.h"
#include "platform/physx/PxActor.h"
#include "platform/physx/PxSimulationEventCallback.h"
#include "platform/physx/PxScene.h"
#include "platform/physx/PxController.h"
#include "platform/physx/PxBatchQuery.h"
#include "core/memory/LabelledAllocator.h"
#include "scene/GlobalGameManager.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The project's physics settings, and the owner of the physics kit's
// process-wide objects: foundation, physics object, cooking object, the one
// simulation scene, the vehicle batch query and the character-controller
// manager. The kit objects are made by the class hooks (InitializePhysics at
// class start-up, CleanupPhysics at shut-down); without them settings are
// still read and written but nothing reaches the kit.
class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    QUARN_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)
public:
    PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Class hooks run by the class registry.
    static void InitializeClass() { InitializePhysics(); }
    static void CleanupClass() { CleanupPhysics(); }
    static void InitializePhysics();
    static void CleanupPhysics();

    // Unlinks the scene's event callback when it is this manager.
    void ReleaseBeforeDelete() override;
    // Gravity and bounce threshold to the scene; the default material.
    void AfterLoad(int loadMode) override;
    // Gravity, bounce threshold, layer matrix and solver iterations (only
    // while the kit exists); the other settings keep their values.
    void ResetToDefaults() override;

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Values at or below 0 are refused with an error; the old value stays.
    void SetDefaultContactOffset(float offset);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    // Clamped to 1..100.
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    // Matrix word of the layer (0..31): bit B set when the layers collide.
    uint32_t GetLayerCollisionMask(int layer) const { return m_LayerCollisionMatrix[layer]; }
    void SetLayerCollisionMask(int layer, uint32_t mask) { m_LayerCollisionMatrix[layer] = mask; }
    const dynamic_array<int>& GetColliderClasses() const { return m_ColliderClasses; }
    bool IsRigidbodyClassPresent() const { return m_RigidbodyClassPresent; }

    // Scene life cycle (kit present).
    static void CreatePhysicsScene(bool adaptiveForce);
    static void DestroyPhysicsScene();
    // After an unload of unused assets: a scene left without actors is made
    // again with the settings applied anew.
    static void RecreateSceneIfEmpty();

    // --- the simulation step ---
    enum
    {
        kDepthListCount = 64,
    };
    // One fixed step: deferred error reports, interpolation snapshot, the
    // vehicles, the kit step (the main thread lends itself to pending jobs
    // meanwhile), the write-back of awake bodies by hierarchy depth, then
    // the events with immediate destruction of components refused.
    void Simulate(float dt);
    // Poses of the interpolated awake bodies back from their actors, without
    // change notification (before the first fixed step of a frame).
    void RestorePoses();
    // Poses of interpolated bodies between fixed steps (after the loop).
    void Interpolate();
    // The averaged frame step and the cloth scene's frame: the skinning of
    // the cloth renderers, the cloth scene's step (in play mode) and each
    // cloth's read-back; a cloth scene left without cloth is released.
    void ClothStep();
    // The cloth scene's step by dt and the read-back of every cloth.
    static void StepClothScene(float dt);
    float GetAveragedStep() const { return m_AveragedStep; }
    // The vehicle part of a step: dirty vehicles' shape and ray filter data,
    // the suspension ray buffers grown to the wheel count, then suspension
    // raycasts and the vehicle update when there is any vehicle.
    static void StepVehicles(float dt, const physx::PxVec3& gravity);

    // Moves the body's link to the depth list (63 at most: deeper bodies are
    // reported and go last). Relinking into its own list does nothing.
    void SetRigidbodyDepth(int depth, RigidbodyListNode& node);
    void AddInterpolatedBody(RigidbodyInterpolationRecord& record) { m_InterpolatedBodies.PushFront(record.node); }
    bool GetTransformNotification() const { return m_TransformNotification; }
    // Clears (false) or restores the transform-changed handling of every
    // collider class, so that writing poses back does not move the shapes.
    void SetTransformNotification(bool on);
    // An error reported at the next step with the object's hierarchy path.
    void QueueDeferredError(const std::string& message, const Object* object);

    // --- contact and trigger events ---
    // The kit's callbacks, run inside the fetch of a step's results.
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor** actors, physx::PxU32 count) override;
    void onSleep(physx::PxActor** actors, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    // Trigger enter and exit, trigger stay, collisions and joint breaks as
    // messages to the game objects.
    void ProcessPhysicsEvents();
    // Pairs of the tracked set with a collider attached to the body join the
    // stay set (the game object started to handle "OnTriggerStay").
    void CopyTriggerPairsToStaySet(const Rigidbody& body);
    // Pairs of the tracked set with a collider attached to the body are
    // forgotten.
    void ForgetTriggerPairs(const Rigidbody& body);
    // Empties both trigger pair sets.
    void ClearTriggerPairs();

    struct TriggerPair
    {
        Collider* trigger;
        Collider* other;
        int triggerID;
        int otherID;
        // The bodies the two colliders were attached to when the pair began.
        const Rigidbody* triggerBody;
        const Rigidbody* otherBody;
    };
    typedef std::pair<physx::PxShape*, physx::PxShape*> ShapePairKey;
    typedef std::map<ShapePairKey, TriggerPair, std::less<ShapePairKey>,
                     LabelledAllocator<std::pair<const ShapePairKey, TriggerPair>>>
        TriggerPairSet;
    const TriggerPairSet& GetStayTriggerPairs() const { return m_StayTriggerPairs; }
    const TriggerPairSet& GetTrackedTriggerPairs() const { return m_TrackedTriggerPairs; }
    size_t GetPendingContactCount() const { return m_ContactRecords.size(); }

private:
    void ApplyDefaultMaterial();
    // 32 words: missing words collide with everything, extra ones are dropped.
    void CompleteLayerMatrix();

    Vector3f m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    float m_BounceThreshold = 2.0f;
    bool m_RaycastsHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    bool m_TransformNotification = true;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialCache = nullptr;
    int32_t m_SolverIterationCount = 6;
    dynamic_array<int> m_ColliderClasses{kMemPhysics};
    float m_AveragedStep = 0.0f;
    dynamic_array<uint32_t> m_LayerCollisionMatrix{kMemPhysics};
    bool m_RigidbodyClassPresent = false;

    List<Rigidbody> m_DepthLists[kDepthListCount];
    List<RigidbodyInterpolationRecord> m_InterpolatedBodies;
    struct DeferredError
    {
        std::string message;
        int instanceID;
        std::string hierarchyPath;
    };
    std::vector<DeferredError, LabelledAllocator<DeferredError>> m_DeferredErrors{LabelledAllocator<DeferredError>(kMemPhysics)};

    struct TriggerEvent
    {
        uint32_t status;
        TriggerPair pair;
        ShapePairKey shapes;
    };
    std::vector<TriggerEvent, LabelledAllocator<TriggerEvent>> m_TriggerEvents{LabelledAllocator<TriggerEvent>(kMemPhysics)};
    TriggerPairSet m_StayTriggerPairs{std::less<ShapePairKey>(), LabelledAllocator<std::pair<const ShapePairKey, TriggerPair>>(kMemPhysics)};
    TriggerPairSet m_TrackedTriggerPairs{std::less<ShapePairKey>(), LabelledAllocator<std::pair<const ShapePairKey, TriggerPair>>(kMemPhysics)};
    std::vector<ContactRecord*, LabelledAllocator<ContactRecord*>> m_ContactRecords{LabelledAllocator<ContactRecord*>(kMemPhysics)};
    struct JointBreak
    {
        int instanceID;
        physx::PxConstraint* constraint;
    };
    std::vector<JointBreak, LabelledAllocator<JointBreak>> m_JointBreaks{LabelledAllocator<JointBreak>(kMemPhysics)};
};

// The player-loop steps of the physics, installed by InitializePhysics.
void PhysicsTimeStopped();
void PhysicsRestorePoses();
void PhysicsFixedStep();
void PhysicsInterpolate();
void PhysicsClothStep();

PhysicsManager* GetPhysicsManagerPtr();

// The kit's process-wide objects; null while the kit is absent.
physx::PxFoundation* GetPhysicsFoundation();
physx::PxPhysics* GetDynamicsSDK();
physx::PxCooking* GetPhysicsCooking();
physx::PxScene* GetDynamicsScene();
physx::PxControllerManager* GetControllerManager();
physx::PxBatchQuery* GetVehicleBatchQuery();
// The kit's default material (the physics object's first material).
physx::PxMaterial* GetKitDefaultMaterial();
// The completion task of main-scene steps.
class CompletionTask;
CompletionTask& GetSceneStepCompletionTask();
CompletionTask& GetClothStepCompletionTask();
// The cloth scene: null until a cloth asks for it (then made with the main
// scene's settings, the kit's default filter and the manager's gravity).
physx::PxScene* GetClothScene();
physx::PxScene* GetOrCreateClothScene();
void ReleaseClothScene();

// Bounds of the physics settings past which stored ones are damage.
// A gravity past a thousand times the earth's moves every body out of any
// scene within a frame.
constexpr float kMaxStoredGravity = 1e4f;
// A contact offset nearer than a micron makes no contact before bodies meet.
constexpr float kMinStoredContactOffset = 1e-6f;
// The solver's iterations: at least 1, at most 100.
constexpr int kMaxSolverIterations = 100;

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    int32_t solverIterations = m_SolverIterationCount;
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading())
    {
        // Past their bounds the settings are damage: gravity, thresholds and
        // the contact offset read as the defaults, the iterations clamped
        // into the solver's range as the setter makes them.
        CheckStoredVector(transfer, m_Gravity, "m_Gravity", kMaxStoredGravity, Vector3f(0.0f, -9.81f, 0.0f));
        CheckStoredFloatRange(transfer, m_BounceThreshold, "m_BounceThreshold", 0.0f, kMaxStoredCoordinate, 2.0f,
                              StoredRangeRead::Fallback);
        CheckStoredFloatRange(transfer, sleepThreshold, "m_SleepThreshold", 0.0f, kMaxStoredCoordinate, 0.005f,
                              StoredRangeRead::Fallback);
        CheckStoredFloatRange(transfer, contactOffset, "m_DefaultContactOffset", kMinStoredContactOffset,
                              kMaxStoredCoordinate, 0.01f, StoredRangeRead::Fallback);
        CheckStoredEnumeration(transfer, solverIterations, "m_SolverIterationCount", 1, kMaxSolverIterations,
                               std::clamp(solverIterations, 1, kMaxSolverIterations));
        m_SleepThreshold = sleepThreshold;
        SetSolverIterationCount(solverIterations);
        if (contactOffset != m_DefaultContactOffset)
            SetDefaultContactOffset(contactOffset);
        CompleteLayerMatrix();
    }
}
