#pragma once
// Cloth: fabrics and cloth objects.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxPhysics.h"
#include "platform/physx/PxMeshes.h"
#include "platform/physx/PxActor.h"

namespace physx
{
class PxScene;

// Cloth: a fabric (the particles' links, made from a triangle mesh) and
// cloth objects simulated by the scene they are added to, in their own frame
// (the global pose). Bullet's soft body does the solving; motion constraints,
// separation constraints, collision spheres and tethers are projections the
// layer applies after every solver substep.

struct PxClothParticle
{
    PxVec3 pos;
    // 0: the particle is fixed.
    PxReal invWeight = 1;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};

// Centre and radius: collision spheres, motion constraints (a particle stays
// inside) and separation constraints (a particle stays outside).
struct PxClothCollisionSphere
{
    PxVec3 pos;
    PxReal radius = 0;
    PxClothCollisionSphere() = default;
    PxClothCollisionSphere(const PxVec3& p, PxReal r) : pos(p), radius(r) {}
};
typedef PxClothCollisionSphere PxClothParticleMotionConstraint;
typedef PxClothCollisionSphere PxClothParticleSeparationConstraint;

struct PxClothFabricPhaseType
{
    enum Enum { eINVALID = 0, eVERTICAL = 1, eHORIZONTAL = 2, eBENDING = 3, eSHEARING = 4, eCOUNT = 5 };
};

struct PxClothStretchConfig
{
    PxReal stiffness = 1;
    PxReal stiffnessMultiplier = 1;
    PxReal compressionLimit = 1;
    PxReal stretchLimit = 1;
};

struct PxClothTetherConfig
{
    PxReal stiffness = 1;
    PxReal stretchLimit = 1;
};

struct PxClothFlag
{
    enum Enum { eGPU = 1 << 0, eSWEPT_CONTACT = 1 << 1 };
};

struct PxClothMeshDesc
{
    // PxVec3 positions; inverse weights (PxReal); triangles of three indices
    // (PxU16 with e16_BIT_INDICES).
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxU32 flags = 0;
};

struct PxClothFabricImpl;
class PxClothFabric : public PxBase
{
public:
    void release() override;
    PxU32 getNbParticles() const;
    PxClothFabricImpl* m_Impl = nullptr;
};

// Null (with a report) for empty or out-of-range data. With geodesic tethers
// each particle is tied to its nearest fixed particle along the links.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxClothImpl;
class PxCloth
{
public:
    void release();
    PxClothFabric* getFabric() const;
    PxU32 getNbParticles() const;
    PxScene* getScene() const;

    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;
    void setTetherConfig(const PxClothTetherConfig& config);
    PxClothTetherConfig getTetherConfig() const;
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxActorFlags getActorFlags() const;
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    PxU32 getClothFlags() const;
    void setDampingCoefficient(const PxVec3& damping);
    PxVec3 getDampingCoefficient() const;
    void setInertiaScale(PxReal scale);
    PxReal getInertiaScale() const;
    void setFrictionCoefficient(PxReal friction);
    PxReal getFrictionCoefficient() const;
    void setCollisionMassScale(PxReal scale);
    PxReal getCollisionMassScale() const;
    void setSolverFrequency(PxReal frequency);
    PxReal getSolverFrequency() const;
    void setSleepLinearVelocity(PxReal velocity);
    PxReal getSleepLinearVelocity() const;

    // Four indices per virtual particle (three particles and a weight
    // index), three weights per weight entry; 0 counts remove them.
    void setVirtualParticles(PxU32 numParticles, const PxU32* triangleVertexAndWeightIndices, PxU32 numWeights,
                             const PxVec3* triangleVertexWeightTable);
    PxU32 getNbVirtualParticles() const;
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count);
    PxU32 getNbCollisionSpheres() const;
    // A tapered capsule between two of the collision spheres.
    void addCollisionCapsule(PxU32 first, PxU32 second);
    PxU32 getNbCollisionCapsules() const;
    // One per particle (null clears them).
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
    PxU32 getNbMotionConstraints() const;
    bool getMotionConstraints(PxClothParticleMotionConstraint* out) const;
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints);
    PxU32 getNbSeparationConstraints() const;

    void setGlobalPose(const PxTransform& pose);
    PxTransform getGlobalPose() const;
    void setTargetPose(const PxTransform& pose);
    // Current and previous positions (previous null: the same, at rest).
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous);
    void clearInterpolation();
    // The particles in the cloth's frame, valid until the next step.
    const PxClothParticle* lockParticleData() const;
    // The world box of the particles, half extents scaled by inflation.
    PxBounds3 getWorldBounds(float inflation = 1.01f) const;

    void* userData = nullptr;
    PxClothImpl* m_Impl = nullptr;
};
} // namespace physx
