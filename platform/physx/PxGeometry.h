/*
 * Describes a shape by a type tag and its dimensions. Each derived constructor fixes the tag in
 * the base, so code holding a PxGeometry reference can call getType() and cast to the matching
 * class. There are no virtual functions, so an object must not be deleted through a base pointer.
 */
#pragma once
// Geometry: boxes, spheres and capsules.
#include "platform/physx/PxMath.h"

namespace physx
{
struct PxGeometryType
{
    enum Enum { eSPHERE, ePLANE, eCAPSULE, eBOX, eCONVEXMESH, eTRIANGLEMESH, eHEIGHTFIELD, eINVALID = -1 };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxBoxGeometry(PxVec3(hx, hy, hz)) {}
    // Half the size along each axis: a 2 x 4 x 6 box has (1, 2, 3).
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    PxReal radius = 0;
};

// A capsule along the local x axis: two half-spheres of `radius` whose centres
// are `halfHeight` from the origin.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    PxReal radius = 0;
    // Excludes the caps, so the full length is 2 * (halfHeight + radius): 3 for a radius of 0.5
    // and a halfHeight of 1.
    PxReal halfHeight = 0;
};
} // namespace physx
