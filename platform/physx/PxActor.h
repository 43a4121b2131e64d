#pragma once
// Actors: static and dynamic rigid actors and the rigid body extensions.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxGeometry.h"
#include "platform/physx/PxMaterial.h"
#include "platform/physx/PxShape.h"

namespace physx
{
class PxScene;

struct PxActorType
{
    enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};
struct PxActorTypeSelectionFlag
{
    enum Enum { eRIGID_STATIC = 1 << 0, eRIGID_DYNAMIC = 1 << 1 };
};
typedef PxU32 PxActorTypeSelectionFlags;

struct PxActorFlag
{
    enum Enum { eVISUALIZATION = 1 << 0, eDISABLE_GRAVITY = 1 << 1, eSEND_SLEEP_NOTIFIES = 1 << 2, eDISABLE_SIMULATION = 1 << 3 };
};
typedef PxU32 PxActorFlags;

struct PxActorImpl;

class PxActor
{
public:
    // Removes the actor from its scene (its pairs are reported lost) and
    // frees it with its shapes.
    void release();
    PxActorType::Enum getType() const;
    PxScene* getScene() const;
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxActorFlags getActorFlags() const;
    void* userData = nullptr;

    PxActorImpl* m_Impl = nullptr;
};

class PxRigidActor : public PxActor
{
public:
    PxTransform getGlobalPose() const;
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose = PxTransform());
    PxU32 getNbShapes() const;
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
};

class PxRigidStatic : public PxRigidActor
{
};

struct PxForceMode
{
    enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

struct PxRigidDynamicFlag
{
    enum Enum { eKINEMATIC = 1 << 0, eENABLE_CCD = 1 << 1 };
};
typedef PxU32 PxRigidDynamicFlags;

class PxRigidDynamic : public PxRigidActor
{
public:
    void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value);
    PxRigidDynamicFlags getRigidDynamicFlags() const;
    // Kinematic bodies only: the pose reached at the next step.
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    void setMass(PxReal mass);
    PxReal getMass() const;
    PxReal getInvMass() const;
    // A zero component is an infinite inertia on that axis.
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    PxVec3 getMassSpaceInertiaTensor() const;
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const;
    void setLinearDamping(PxReal damping);
    PxReal getLinearDamping() const;
    void setAngularDamping(PxReal damping);
    PxReal getAngularDamping() const;
    void setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters = 1);
    void getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const;
    // Mass-normalised kinetic energy below which the body may sleep.
    void setSleepThreshold(PxReal threshold);
    PxReal getSleepThreshold() const;
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getLinearVelocity() const;
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
};

struct PxRigidBodyExt
{
    // Mass `mass`; inertia from the shapes (uniform density) about the centre
    // of mass, which goes to massLocalPose when given, else to the actor origin.
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose = nullptr);
};
} // namespace physx
