#pragma once
// The physics object that makes scenes, materials, actors and meshes, and the
// switches of its optional features, the extensions and the vehicle library.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"

namespace physx
{
class PxProfileZoneManager;
class PxScene;
class PxSceneDesc;
class PxMaterial;
class PxRigidDynamic;
class PxRigidStatic;
class PxHeightField;
class PxCloth;
class PxClothFabric;
struct PxClothParticle;
struct PxHeightFieldDesc;
class PxConvexMesh;
class PxTriangleMesh;
struct PxConvexMeshDesc;
struct PxTriangleMeshDesc;
class PxInputStream;
class PxOutputStream;

class PxPhysics
{
public:
    void release();
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    PxFoundation& getFoundation() { return *m_Foundation; }

    // Null (with an error report) for an invalid description.
    PxScene* createScene(const PxSceneDesc& desc);
    PxU32 getNbScenes() const { return m_SceneCount; }

    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const { return (PxU32)m_Materials.size(); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    // Null (with an error report) for empty or out-of-range data.
    PxConvexMesh* createConvexMesh(const PxConvexMeshDesc& desc);
    PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc);
    // From cooked bytes: null (with an error report) unless the stream holds
    // a whole cooked mesh of that kind with every count and index in range.
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    // Height fields are not simulated by this layer: reports and answers null.
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc);
    // Null (with a report) unless cloth is registered and there is one
    // particle per fabric particle.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags);

    // The feature switches, in the order the engine enables them.
    bool m_Articulations = false, m_HeightFields = false, m_Cloth = false, m_Particles = false;

    // Layer internals.
    PxFoundation* m_Foundation = nullptr;
    PxTolerancesScale m_Scale;
    PxU32 m_SceneCount = 0;
    PxVector<PxMaterial*> m_Materials;
    void removeMaterial(PxMaterial* material);
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, PxProfileZoneManager* profileZoneManager = nullptr);
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();
// Whether the extensions and the vehicle library are initialised.
bool PxExtensionsInitialized();
bool PxVehicleSDKInitialized();
} // namespace physx
