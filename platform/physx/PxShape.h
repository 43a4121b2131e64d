#pragma once
// Shapes: a geometry with materials and filter data on an actor.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxGeometry.h"
#include "platform/physx/PxMeshes.h"
#include "platform/physx/PxMaterial.h"

namespace physx
{
struct PxShapeFlag
{
    enum Enum { eSIMULATION_SHAPE = 1 << 0, eSCENE_QUERY_SHAPE = 1 << 1, eTRIGGER_SHAPE = 1 << 2, eVISUALIZATION = 1 << 3 };
};
typedef PxU32 PxShapeFlags;

class PxRigidActor;
struct PxShapeImpl;

class PxShape
{
public:
    void release();
    PxGeometryType::Enum getGeometryType() const;
    bool getBoxGeometry(PxBoxGeometry& geometry) const;
    bool getSphereGeometry(PxSphereGeometry& geometry) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const;
    // A capsule shape takes the new size (false, with a report, for other
    // shapes or a bad size).
    bool setCapsuleGeometry(const PxCapsuleGeometry& geometry);
    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const;
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const;
    void setQueryFilterData(const PxFilterData& data);
    PxFilterData getQueryFilterData() const;
    void setFlag(PxShapeFlag::Enum flag, bool value);
    PxShapeFlags getFlags() const;
    PxRigidActor* getActor() const;
    PxMaterial* getMaterial() const;
    void setMaterial(PxMaterial* material);
    void* userData = nullptr;

    PxShapeImpl* m_Impl = nullptr;
};
} // namespace physx
