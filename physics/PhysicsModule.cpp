/*
 * Answers the engine's physics interface by forwarding calls to rigidbodies, colliders, cloth, the
 * physics manager and the mesh cooking functions, and installs itself as that interface.
 * RegisterModule_Physics hands over three callbacks: the start-up one makes the single instance
 * held in s_Module, and the clean-up one withdraws and deletes it. The class declares no fields,
 * so whatever a call changes lives in the objects passed to it.
 */
#include "physics/PhysicsModule.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/CapsuleCollider.h"
#include "physics/Cloth.h"
#include "physics/CollisionMeshCooking.h"
#include "physics/PhysicsManager.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scriptapi/physics/PhysicsBindings.h"
#include "scene/Transform.h"
#include "playerservices/ModuleInterfaces.h"

// No component of this build makes mesh colliders or height fields: those
// slots act on nothing and answer null.

void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    // Without an actor the body keeps only its velocities.
    body.SetPosition(state.position);
    // Each pose setter starts from the actor's current pose and replaces one half of it, so this
    // call keeps the position just set. A quaternion that is not near unit length is reported and
    // leaves the old rotation.
    body.SetRotation(state.rotation);
    // Components on frozen axes are zeroed on the way in, so reading the state back can differ
    // from what was passed.
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& state)
{
    // Without an actor the pose is the transform's.
    state.position = body.GetPosition();
    state.rotation = body.GetRotation();
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetVelocity(Rigidbody& body) { return body.GetVelocity(); }

Vector3f PhysicsModule::GetGravity()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

void PhysicsModule::SetCapsuleHeight(CapsuleCollider& collider, float height) { collider.SetHeight(height); }
mrt::Object* PhysicsModule::MakeCollisionArgument(ContactRecord& contact) { return MakeCollision(contact); }
int32_t PhysicsModule::GetColliderReference(Collider&) { return 0; }
int32_t PhysicsModule::GetMeshColliderMesh(MeshCollider&) { return 0; }
void* PhysicsModule::CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::CreateCollisionMesh(mesh, convex, transform, scaleFlags);
}

bool PhysicsModule::CookCollisionMesh(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& bytes)
{
    return ::CookCollisionMesh(mesh, convex, targetPlatform, bytes);
}
void PhysicsModule::UpdateCloth(Cloth& cloth, void* vertices, void* normals, size_t stride, bool readBack)
{
    cloth.UpdateFromSkin(vertices, normals, stride);
    if (readBack)
        cloth.ReadBack();
}

// Kit objects handed out through this interface are the kit's meshes.
void PhysicsModule::ReleaseKitObject(void* kitObject)
{
    if (kitObject != nullptr)
        static_cast<physx::PxBase*>(kitObject)->release();
}
void PhysicsModule::ReleaseKitObjectSecond(void* kitObject) { ReleaseKitObject(kitObject); }
void PhysicsModule::ReleaseKitObjectThird(void* kitObject) { ReleaseKitObject(kitObject); }

void* PhysicsModule::CreateHeightField(const void*) { return nullptr; }
void* PhysicsModule::CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size)
{
    return ::CreateMeshFromMemory(convex, bytes, size);
}

void PhysicsModule::FreeMemory(void* memory)
{
    if (memory != nullptr)
        QUARN_FREE(kMemPhysics, memory);
}

namespace
{
PhysicsModule* s_Module = nullptr;

void PhysicsModuleStartup()
{
    // A repeated start-up keeps the first instance.
    if (s_Module != nullptr)
        return;
    s_Module = QuarnNew<PhysicsModule>(kMemPhysics);
    SetIPhysics(s_Module);
}

void PhysicsModuleNothingToDo() {}

void PhysicsModuleCleanup()
{
    if (s_Module == nullptr)
        return;
    // If another implementation has been installed since start-up it stays; only this module's own
    // entry is withdrawn. Clearing it before the delete leaves no dangling interface pointer.
    if (GetIPhysics() == s_Module)
        SetIPhysics(nullptr);
    QuarnDelete(s_Module, kMemPhysics);
    s_Module = nullptr;
}
} // namespace

void RegisterModule_Physics()
{
    RegisterModuleCallbacks(&PhysicsModuleNothingToDo, &PhysicsModuleStartup, &PhysicsModuleCleanup);
}
