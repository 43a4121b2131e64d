// The fixed-step simulation: one kit step per fixed step, the write-back of
// simulated poses into transforms (parents before children), the smoothing
// of interpolated bodies between fixed steps, and the per-frame cloth step.
#include "core/log/LogOutput.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "physics/Cloth.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysxGlue.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/Object.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "core/math/Rotation.h"
#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{

Transform* TransformOf(const Rigidbody& body)
{
    const Quarn::GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

bool IsAwake(const Rigidbody& body) { return body.GetActor() != nullptr && !body.GetActor()->isSleeping(); }
} // namespace

// The instance ID and hierarchy path are taken here, when the error is queued, because Simulate
// prints it later, when the object may have moved or gone. A null object is stored as ID 0.
void PhysicsManager::QueueDeferredError(const std::string& message, const Object* object)
{
    m_DeferredErrors.push_back(
        DeferredError{message, object != nullptr ? object->GetInstanceID() : 0, Quarn::GetHierarchyPathForLog(object)});
}

void PhysicsManager::SetRigidbodyDepth(int depth, RigidbodyListNode& node)
{
    // The last list collects every depth from its own index up, so bodies sharing it are no longer
    // ordered parent before child. With 4 lists, depths 3 and 9 both land in list 3.
    if (depth >= kDepthListCount - 1)
    {
        ReportError(LogModeError, __LINE__, "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    depth = std::max(depth, 0);
    // A body already in the right list keeps its place. Any other is unlinked first, so a node is
    // never in two lists, and its depth field matches the list that holds it.
    if (node.IsInList() && node.depth == depth)
        return;
    node.RemoveFromList();
    m_DepthLists[depth].PushBack(node);
    node.depth = depth;
}

// Switches the transform-changed message for the classes in m_ColliderClasses. Rigidbody is not
// switched here by name; Interpolate does that itself. The flag is stored even when there is no
// dispatch table.
void PhysicsManager::SetTransformNotification(bool on)
{
    if (MessageHandler* table = GetMessageDispatchTable())
        for (int classID : m_ColliderClasses)
            table->SetClassHandlesMessage(classID, kTransformChanged.messageID, on);
    m_TransformNotification = on;
}

void PhysicsManager::Simulate(float dt)
{
    // Queued errors are printed before the scene test, so they come out even when there is nothing
    // to simulate.
    for (const DeferredError& report : m_DeferredErrors)
    {
        const std::string text = report.message + " " + report.hierarchyPath;
        LogOutput(text.c_str(), 0, "", __LINE__, LogModeError, report.instanceID, 0);
    }
    m_DeferredErrors.clear();
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;

    for (ListNode<RigidbodyInterpolationRecord>* node = m_InterpolatedBodies.Begin(); node != m_InterpolatedBodies.End();
         node = node->GetNext())
    {
        RigidbodyInterpolationRecord& record = *node->GetOwner();
        // Clearing the flag lets Interpolate move the body again after a teleport. The pose is
        // saved for mode 1 alone, since mode 2 works from the current pose and velocities. This
        // must run before the kit step, or the saved pose would equal the new one.
        record.reset = false;
        if (record.body->GetInterpolation() == 1 && record.body->GetActor() != nullptr)
        {
            const PxTransform pose = record.body->GetActor()->getGlobalPose();
            record.previousPosition = FromPx(pose.p);
            record.previousRotation = FromPx(pose.q);
        }
    }

    StepVehicles(dt, scene->getGravity());
    SimulateAndWait(*scene, GetSceneStepCompletionTask(), dt);

    // The poses written below come from the actors that carry the shapes, so colliders must not
    // react to them as if a script had moved them.
    SetTransformNotification(false);
    // Writing a parent's transform carries its children along, and each awake child then gets its
    // own actor's world pose. In the reverse order the parent's write would shift a child that was
    // already placed.
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        List<Rigidbody>& list = m_DepthLists[depth];
        for (ListNode<Rigidbody>* node = list.Begin(); node != list.End();)
        {
            // Read before the body is handled, so the walk can go on if a message handler called
            // below unlinks this node.
            ListNode<Rigidbody>* next = node->GetNext();
            Rigidbody& body = *node->GetOwner();
            PxRigidDynamic* actor = body.GetActor();
            if (actor != nullptr && !actor->isSleeping())
            {
                // Has to precede both the pose read and the transform write: frozen position axes
                // are taken from the transform, which still holds the values from before this
                // step.
                if (body.GetConstraints() != 0)
                    body.ApplyConstraints();
                Transform* transform = TransformOf(body);
                // While a kinematic target is pending, the transform is left alone and no velocity
                // message is sent.
                if ((body.GetStateBits() & Rigidbody::kKinematicTargetPending) == 0 && transform != nullptr)
                {
                    const PxTransform pose = actor->getGlobalPose();
                    transform->SetPositionAndRotation(FromPx(pose.p), FromPx(pose.q));
                    Quarn::GameObject& gameObject = body.GetGameObject();
                    if (gameObject.HandlesMessage(kDidVelocityChange))
                    {
                        Vector3f velocity = FromPx(actor->getLinearVelocity());
                        MessageData data;
                        data.type = kMessageDataVelocityChange;
                        // Points at a local variable, so a handler must not keep the pointer after
                        // delivery.
                        data.pointerValue = &velocity;
                        gameObject.DeliverMessage(kDidVelocityChange, data);
                    }
                }
            }
            node = next;
        }
    }
    // Notifications return before the events run, so that transforms moved by event handlers reach
    // the colliders again. The handlers also see every pose of this step already written, and
    // cannot destroy objects immediately while events are being processed.
    SetTransformNotification(true);

    SetImmediateDestroyForbidden(true);
    ProcessPhysicsEvents();
    SetImmediateDestroyForbidden(false);
}

// Replaces the smoothed pose left by Interpolate with the actor's simulated one. It sends no
// notification, because the actor already has this pose and nothing needs to follow it.
void PhysicsManager::RestorePoses()
{
    for (ListNode<RigidbodyInterpolationRecord>* node = m_InterpolatedBodies.Begin(); node != m_InterpolatedBodies.End();
         node = node->GetNext())
    {
        Rigidbody& body = *node->GetOwner()->body;
        Transform* transform = TransformOf(body);
        if (!IsAwake(body) || transform == nullptr)
            continue;
        const PxTransform pose = body.GetActor()->getGlobalPose();
        transform->SetPositionAndRotationWithoutNotification(FromPx(pose.p), FromPx(pose.q));
    }
}

void PhysicsManager::Interpolate()
{
    if (!m_RigidbodyClassPresent)
        return;
    MessageHandler* table = GetMessageDispatchTable();
    // Bodies follow their transform when it is moved from outside. Both colliders and bodies are
    // therefore deaf while smoothed poses are written, or each frame would push the drawn pose
    // back into the simulation.
    SetTransformNotification(false);
    if (table != nullptr)
        table->SetClassHandlesMessage(ClassID::Rigidbody, kTransformChanged.messageID, false);

    const TimeManager& time = GetTimeManager();
    const float diff = float(time.GetCurTime()) - float(time.GetFixedTime().m_CurFrameTime);
    const float fixedDelta = time.GetFixedDeltaTime();
    // With a fixed step of 0.02, a last fixed time of 1.00 and a frame time of 1.015, diff is
    // 0.015 and t is 0.75. A zero step gives 1, the newest pose. The clamp covers t but not diff,
    // which extrapolation uses as it is.
    const float t = fixedDelta > 0.0f ? std::clamp(diff / fixedDelta, 0.0f, 1.0f) : 1.0f;

    for (ListNode<RigidbodyInterpolationRecord>* node = m_InterpolatedBodies.Begin(); node != m_InterpolatedBodies.End();
         node = node->GetNext())
    {
        RigidbodyInterpolationRecord& record = *node->GetOwner();
        Rigidbody& body = *record.body;
        Transform* transform = TransformOf(body);
        // A reset record has no usable previous pose until the next fixed step, so the transform
        // stays as it is.
        if (record.reset || !IsAwake(body) || transform == nullptr)
            continue;
        const PxTransform pose = body.GetActor()->getGlobalPose();
        const Vector3f position = FromPx(pose.p);
        const Quaternionf rotation = FromPx(pose.q);
        if (body.GetInterpolation() == 2)
        {
            const Vector3f velocity = FromPx(body.GetActor()->getLinearVelocity());
            const Vector3f angular = FromPx(body.GetActor()->getAngularVelocity());
            Quaternionf turned = rotation;
            const float speed = Magnitude(angular);
            // Below this speed the axis would come from dividing by almost zero, so the rotation
            // is kept unturned.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the turning angle: at 2 rad/s and a diff of 0.01, half
                // is 0.01 for a turn of 0.02 rad. The turn is multiplied on the left because the
                // angular velocity is in world space.
                const float half = 0.5f * diff * speed;
                const Vector3f axis = angular / speed;
                const float s = std::sin(half);
                Quaternionf turn(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
                const float length = Magnitude(turn);
                if (length >= 1e-5f)
                    turned = (turn / length) * rotation;
            }
            transform->SetPositionAndRotation(position + velocity * diff, turned);
        }
        else if (body.GetInterpolation() == 1)
        {
            // Moving from x = 1 to x = 2 with t = 0.75 gives 1.75. The drawn pose thus trails the
            // simulation by up to one fixed step, but does not overshoot it.
            const Vector3f blended = position * t + record.previousPosition * (1.0f - t);
            transform->SetPositionAndRotation(blended, Slerp(record.previousRotation, rotation, t));
        }
    }

    SetTransformNotification(true);
    if (table != nullptr)
        table->SetClassHandlesMessage(ClassID::Rigidbody, kTransformChanged.messageID, true);
}

void PhysicsManager::ClothStep()
{
    const float frameDelta = GetTimeManager().GetDeltaTime();
    // Zero means no average yet, so the first frame seeds it. After that each frame weighs one
    // hundredth: 0.020 followed by a 0.030 frame gives 0.0201.
    m_AveragedStep = m_AveragedStep == 0.0f ? frameDelta : 0.99f * m_AveragedStep + 0.01f * frameDelta;
    physx::PxScene* clothScene = GetClothScene();
    if (clothScene == nullptr)
        return;
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    SkinnedMeshRenderer::UpdateAllSkinning(false, &skinned);
    // An empty cloth scene is released here, and clothScene must not be used after that. The
    // skinned vertices are still uploaded below, whether or not the cloth was stepped.
    if (clothScene->getNbCloths() == 0)
        ReleaseClothScene();
    else if (IsInPlayMode() && frameDelta > 0)
        StepClothScene(frameDelta);
    SkinnedMeshRenderer::UploadClothVertices(skinned);
}

void PhysicsManager::StepClothScene(float dt)
{
    physx::PxScene* clothScene = GetClothScene();
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones.
    if (clothScene == nullptr || !(dt > 0))
        return;
    SimulateAndWait(*clothScene, GetClothStepCompletionTask(), dt);
    dynamic_array<physx::PxCloth*> cloths(clothScene->getNbCloths(), kMemTempAlloc);
    clothScene->getCloths(cloths.data(), physx::PxU32(cloths.size()));
    // The results can be read because SimulateAndWait has finished the step. A cloth without user
    // data has no component to receive them and is skipped.
    for (physx::PxCloth* cloth : cloths)
        if (cloth->userData != nullptr)
            static_cast<Cloth*>(cloth->userData)->ReadBack();
}

// ---------------------------------------------------------------------------

void PhysicsTimeStopped() {}

void PhysicsRestorePoses()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RestorePoses();
}

void PhysicsFixedStep()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Simulate(GetTimeManager().GetFixedDeltaTime());
}

void PhysicsInterpolate()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Interpolate();
}

void PhysicsClothStep()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ClothStep();
}
