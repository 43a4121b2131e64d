#pragma once
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "scene/Object.h"
#include <cstddef>
#include <cstdint>

class CapsuleCollider;
class Cloth;
class Collider;
class Matrix4x4f;
class Mesh;
class MeshCollider;
class Rigidbody;
struct ContactRecord;
namespace mrt
{
struct Object;
}

// A rigid body's network state.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

// The physics module's services for modules that do not link against
// physics, in the order of the module's slots. The physics module installs
// its implementation in the module interface record (SetIPhysics) and
// removes it at clean-up; while GetIPhysics answers null there is no physics
// and callers skip the service. Kit objects are opaque here.
class IPhysics : public NonCopyable
{
public:
    virtual ~IPhysics() = default;

    // Position, rotation, velocity and angular velocity (velocities honour
    // the frozen axes).
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) { (void)body, (void)state; }
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) { (void)body, (void)state; }
    virtual Vector3f GetVelocity(Rigidbody& body) { (void)body; return Vector3f(0, 0, 0); }
    // The physics manager's gravity (world space).
    virtual Vector3f GetGravity() = 0;
    virtual void SetCapsuleHeight(CapsuleCollider& collider, float height) { (void)collider, (void)height; }
    // The managed collision argument of a contact, or null.
    virtual mrt::Object* MakeCollisionArgument(ContactRecord& contact) { (void)contact; return nullptr; }
    // The object reference stored first among the collider's own fields.
    virtual int32_t GetColliderReference(Collider& collider) { (void)collider; return 0; }
    // Instance ID of the mesh collider's mesh.
    virtual int32_t GetMeshColliderMesh(MeshCollider& collider) { (void)collider; return 0; }
    // Cooks the mesh into a convex mesh (convex true) or a triangle mesh,
    // transformed by the matrix as the scale flags say; null on failure.
    virtual void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags) = 0;
    // Cooks the mesh for the target platform into bytes; false on failure.
    virtual bool CookCollisionMesh(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& bytes)
    {
        (void)mesh, (void)convex, (void)targetPlatform, (void)bytes;
        return false;
    }
    // Drives the cloth with a skinned renderer's vertices this frame: the
    // positions (and normals, when given) of every vertex, `stride` bytes
    // apart; with readBack the simulated positions are written back into the
    // same buffers at once.
    virtual void UpdateCloth(Cloth& cloth, void* vertices, void* normals, size_t stride, bool readBack) = 0;
    // Releases a kit object made by the module.
    virtual void ReleaseKitObject(void* kitObject) = 0;
    // A kit height field from a height-field description, or null.
    virtual void* CreateHeightField(const void* description) { (void)description; return nullptr; }
    // Two further slots with the same release as ReleaseKitObject.
    virtual void ReleaseKitObjectSecond(void* kitObject) { ReleaseKitObject(kitObject); }
    virtual void ReleaseKitObjectThird(void* kitObject) { ReleaseKitObject(kitObject); }
    // Builds a convex mesh (convex true) or a triangle mesh from baked bytes
    // (read in place, not kept); null on failure.
    virtual void* CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size) = 0;
    // Frees memory the module handed out (null is ignored).
    virtual void FreeMemory(void* memory) { (void)memory; }
};
