#pragma once
#include "physics/IPhysics.h"

// The physics module's implementation of IPhysics. One instance lives from
// module start-up to module clean-up.
class PhysicsModule : public IPhysics
{
public:
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override;
    Vector3f GetVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    void SetCapsuleHeight(CapsuleCollider& collider, float height) override;
    mrt::Object* MakeCollisionArgument(ContactRecord& contact) override;
    int32_t GetColliderReference(Collider& collider) override;
    int32_t GetMeshColliderMesh(MeshCollider& collider) override;
    void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags) override;
    bool CookCollisionMesh(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& bytes) override;
    void UpdateCloth(Cloth& cloth, void* vertices, void* normals, size_t stride, bool readBack) override;
    void ReleaseKitObject(void* kitObject) override;
    void* CreateHeightField(const void* description) override;
    void ReleaseKitObjectSecond(void* kitObject) override;
    void ReleaseKitObjectThird(void* kitObject) override;
    void* CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size) override;
    void FreeMemory(void* memory) override;
};

// Registers the module's start-up (makes the module and installs it as
// IPhysics), an empty second start-up and its clean-up.
void RegisterModule_Physics();
