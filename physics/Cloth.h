#pragma once
#include "core/math/AABB.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "platform/physx/PxCloth.h"
#include "platform/physx/PxScene.h"
#include "scene/Component.h"
#include "scene/PPtr.h"
#include <cfloat>
#include <cstddef>
#include <cstdint>

class CapsuleCollider;
class SphereCollider;
class Mesh;
class Transform;
class SkinnedMeshRenderer;
class Transform;

// Per-particle constraint values: the largest float stands for none.
struct ClothCoefficient
{
    float maxDistance = FLT_MAX;
    float collisionSphereDistance = FLT_MAX;
};

// Two sphere colliders (the same one twice: a lone sphere; two different
// ones: a tapered capsule).
struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;
};

// Simulates the mesh of the skinned renderer on the same game object as
// cloth in the physics manager's cloth scene. The skinned vertices drive it
// every rendered frame; after the cloth scene's step the particles go back
// into the renderer's buffers. Not registered as a class in this build.
class Cloth : public Quarn::Component
{
public:
    Cloth(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Cloth() override;

    // Setters store the value (out-of-range values are clamped and reported)
    // and apply it to the kit cloth when there is one.
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetUseTethers(bool value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetInertiaScale(float value);
    float GetInertiaScale() const { return m_InertiaScale; }
    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetCollisionMassScale(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetUseContinuousCollision(bool value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseVirtualParticles(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetSolverFrequency(uint32_t value);
    uint32_t GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSleepThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    // 1: fully simulated; below 1 the read-back blends towards the skinned
    // positions.
    void SetSimulationWeight(float value) { m_SimulationWeight = value; }
    float GetSimulationWeight() const { return m_SimulationWeight; }

    dynamic_array<ClothCoefficient>& GetCoefficients() { return m_Coefficients; }
    dynamic_array<PPtr<CapsuleCollider>>& GetCapsuleColliders() { return m_CapsuleColliders; }
    dynamic_array<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }
    // The next update resets the particles to the skinned pose.
    void SetTeleport() { m_Teleport = true; }

    // All parameters to the kit cloth, in their fixed order.
    void ApplyParameters();
    // Builds the kit cloth from the renderer's mesh (see the messages).
    void Initialize();
    // One normal per particle from the triangles.
    void ComputeNormals();
    void SetupColliders();
    void UpdateColliderSpheres();
    // The skinned vertices (and normals) of this frame drive the cloth.
    void UpdateFromSkin(void* vertices, void* normals, size_t stride);
    // The simulated particles into the remembered buffers, and the bounds.
    void ReadBack();
    // Releases the kit cloth and its fabric.
    void Release();
    void ReleaseBeforeDelete() override;

    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    const dynamic_array<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const dynamic_array<physx::PxClothCollisionSphere>& GetCollisionSpheres() const { return m_CollisionSpheres; }

private:
    SkinnedMeshRenderer* FindRenderer() const;
    Transform* RootBone() const;
    void UpdateBounds();
    void ApplyTethers();

    float m_BendingStiffness = 1.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    float m_InertiaScale = 1.0f;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = true;
    bool m_UseVirtualParticles = true;
    AABB m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint32_t m_SolverFrequency = 120;
    float m_SleepThreshold = 0.1f;
    dynamic_array<ClothCoefficient> m_Coefficients;
    dynamic_array<PPtr<CapsuleCollider>> m_CapsuleColliders;
    dynamic_array<ClothSphereColliderPair> m_SphereColliders;
    dynamic_array<int32_t> m_UsedSphereColliders;
    dynamic_array<physx::PxClothCollisionSphere> m_CollisionSpheres;
    physx::PxCloth* m_Cloth = nullptr;
    physx::PxScene* m_ClothScene = nullptr;
    PPtr<Mesh> m_Mesh;
    uint32_t m_ParticleCount = 0;
    uint32_t m_VertexCount = 0;
    dynamic_array<uint16_t> m_VertexToParticle;
    dynamic_array<uint16_t> m_Triangles;
    dynamic_array<Vector3f> m_ParticlePositions;
    dynamic_array<Vector3f> m_ParticleNormals;
    uint8_t* m_LastVertices = nullptr;
    uint8_t* m_LastNormals = nullptr;
    int64_t m_Stride = 0;
    bool m_HasFixedParticles = false;
    bool m_Teleport = false;
    float m_SimulationWeight = 1.0f;
    Vector3f m_RootBonePosition = Vector3f(0, 0, 0);
    SkinnedMeshRenderer* m_Renderer = nullptr;
};
