/*
 * Keeps a box as its centre and half-size and derives size, min and max from those two fields on
 * demand. Edits made through corners meet in SetMinMax, which rewrites both fields together.
 * Overlap, equality and hash are worked out here, while point, ray and distance queries go through
 * the static Internal_ functions to the extern wrappers. Those wrappers take references, and the
 * by-value parameters on the way supply local copies for them to bind to.
 */
#pragma once
// QuarnEngine.Bounds: an axis-aligned box as centre and extents (half-size),
// 24 bytes, the layout of the engine's AABB.
#include "core/math/AABB.h"
#include "scriptapi/math/Ray.h"
#include "scriptapi/math/Vector3.h"

namespace QuarnEngine
{
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;

    Bounds() = default;
    // The second argument is the full edge length, not the half-size: a size of (2, 4, 6) is
    // stored as extents (1, 2, 3).
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(Vector3::op_Multiply(size, 0.5f)) {}
    void Constructor(Vector3 center, Vector3 size) { *this = Bounds(center, size); }

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return Vector3::op_Multiply(m_Extents, 2.0f); }
    void set_size(Vector3 value) { m_Extents = Vector3::op_Multiply(value, 0.5f); }
    Vector3 get_min() const { return Vector3::op_Subtraction(m_Center, m_Extents); }
    // The opposite corner stays where it is, so both centre and extents change: on an axis running
    // from 0 to 4, a new min of 2 gives extent 1 and centre 3.
    void set_min(Vector3 value) { SetMinMax(value, get_max()); }
    Vector3 get_max() const { return Vector3::op_Addition(m_Center, m_Extents); }
    void set_max(Vector3 value) { SetMinMax(get_min(), value); }
    // A min above max gives negative extents, left as they are.
    void SetMinMax(Vector3 min, Vector3 max)
    {
        // Extents come first because the centre is derived from them: min 2 and max 6 give extent
        // 2, then centre 2 + 2 = 4.
        m_Extents = Vector3::op_Multiply(Vector3::op_Subtraction(max, min), 0.5f);
        m_Center = Vector3::op_Addition(min, m_Extents);
    }
    // Both old corners are read as arguments before SetMinMax overwrites the fields. A zero-size
    // box still counts as a point, so growing one that sits at the origin keeps the origin inside.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    void Encapsulate(Bounds b)
    {
        // Two opposite corners are enough to cover all of b. As b is a copy, the first call can't
        // disturb the second, even when a box is passed to itself.
        Encapsulate(Vector3::op_Subtraction(b.m_Center, b.m_Extents));
        Encapsulate(Vector3::op_Addition(b.m_Center, b.m_Extents));
    }
    void Expand(float amount)
    {
        // The amount is added to the full size, half on each side: Expand(2) turns an edge of 4
        // into 6 and moves each face by 1. A negative amount shrinks the box and can take the
        // extents below zero.
        amount *= 0.5f;
        m_Extents = Vector3::op_Addition(m_Extents, Vector3(amount, amount, amount));
    }
    void Expand(Vector3 amount) { m_Extents = Vector3::op_Addition(m_Extents, Vector3::op_Multiply(amount, 0.5f)); }
    // Boxes that touch intersect; a NaN gives false.
    bool Intersects(Bounds other) const
    {
        const Vector3 aMin = get_min(), aMax = get_max(), bMin = other.get_min(), bMax = other.get_max();
        // The ranges must overlap on all three axes; one gap is enough to separate the boxes. On
        // one axis, 0 to 2 against 2 to 5 passes, since 0 <= 5 and 2 >= 2.
        return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y && aMin.z <= bMax.z &&
               aMax.z >= bMin.z;
    }
    bool Contains(Vector3 point) const { return Internal_Contains(*this, point); }
    float SqrDistance(Vector3 point) const { return Internal_SqrDistance(*this, point); }
    bool IntersectRay(Ray ray) const
    {
        // Needed only because the call takes a reference; the value is dropped.
        float distance;
        return Internal_IntersectRay(ray, *this, distance);
    }
    bool IntersectRay(Ray ray, float& distance) const { return Internal_IntersectRay(ray, *this, distance); }
    Vector3 ClosestPoint(Vector3 point) const { return Internal_GetClosestPoint(*this, point); }
    // The shift keeps the two hashes from cancelling: without it, a box whose centre equals its
    // extents would hash to 0.
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2); }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    // Each component first turned into text with the number format.
    mrt::String* ToString(mrt::String* format) const;
    static bool op_Equality(Bounds a, Bounds b)
    {
        return Vector3::op_Equality(a.m_Center, b.m_Center) && Vector3::op_Equality(a.m_Extents, b.m_Extents);
    }
    static bool op_Inequality(Bounds a, Bounds b) { return !op_Equality(a, b); }

    static bool Internal_Contains(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_Contains(m, point); }
    static float Internal_SqrDistance(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_SqrDistance(m, point); }
    // Unlike the ray and the box, distance is passed on by reference, so the result reaches the
    // caller's variable.
    static bool Internal_IntersectRay(Ray ray, Bounds bounds, float& distance)
    {
        return INTERNAL_CALL_Internal_IntersectRay(ray, bounds, distance);
    }
    static Vector3 Internal_GetClosestPoint(Bounds bounds, Vector3 point)
    {
        return INTERNAL_CALL_Internal_GetClosestPoint(bounds, point);
    }

    // The extern wrappers.
    static bool INTERNAL_CALL_Internal_Contains(Bounds& m, Vector3& point);
    static float INTERNAL_CALL_Internal_SqrDistance(Bounds& m, Vector3& point);
    static bool INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& bounds, float& distance);
    static Vector3 INTERNAL_CALL_Internal_GetClosestPoint(Bounds& bounds, Vector3& point);
};

// Guards the total size only; the order, centre before extents, has to be kept by hand.
static_assert(sizeof(Bounds) == 24 && sizeof(Bounds) == sizeof(AABB));

inline AABB ToEngine(const Bounds& b) { return AABB(ToEngine(b.m_Center), ToEngine(b.m_Extents)); }

inline bool operator==(Bounds a, Bounds b) { return Bounds::op_Equality(a, b); }
inline bool operator!=(Bounds a, Bounds b) { return Bounds::op_Inequality(a, b); }
} // namespace QuarnEngine
