/*
 * Supplies the value types and the rigid-motion arithmetic the layer computes with. Quaternions
 * rotate vectors, and a transform pairs a rotation with a translation so that poses can be chained
 * and undone. No operation normalises its result, so rotations must be given as unit quaternions;
 * a default quaternion or transform is the identity.
 */
#pragma once
// The kit's basic types: scalars, vectors, quaternions, transforms and bounds.
#include <cmath>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator*(PxReal s) const { return PxVec3(x * s, y * s, z * s); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxReal dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    PxReal magnitude() const { return std::sqrt(dot(*this)); }
};

// Double-precision position of a character controller.
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    // The product turns by q first and by this rotation second, so the operands cannot be swapped.
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    // Gives the same result as multiplying q, v and the conjugate of q, but with two cross
    // products. This holds only for unit length.
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // Applies o first, then this: the result maps v to transform(o.transform(v)).
    PxTransform operator*(const PxTransform& o) const { return PxTransform(transform(o.p), q * o.q); }
    // Solving v' = q v + p for v gives the conjugate rotation applied to v' - p, hence the rotated
    // -p.
    PxTransform getInverse() const
    {
        const PxQuat inv = q.getConjugate();
        return PxTransform(inv.rotate(-p), inv);
    }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};
} // namespace physx
