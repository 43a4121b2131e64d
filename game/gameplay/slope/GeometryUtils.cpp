/*
 * Solves the first touch of a moving circle with segments and points in the x-y plane, and
 * registers these functions with the runtime by name. ComputeContact tries the face of a segment
 * and hands over to SolveSegmentContact when the touch would fall beyond an end. Both write the
 * record just on a hit and leave Collider, Segment and the impact values to the caller. The
 * direction must have unit length, because path lengths are measured straight along it.
 */
#include "game/gameplay/slope/GeometryUtils.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"
#include <cmath>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Vector3;

namespace
{
float Cross2(Vector3 u, Vector3 v) { return u.x * v.y - u.y * v.x; }
} // namespace

// Turns the edge a quarter turn to the left, so the order of the ends picks the side: (0,0) to
// (2,0) gives (0,1), and the same ends swapped give (0,-1).
Vector3 GeometryUtils::SegmentNormal(Vector3 a, Vector3 b)
{
    return Vector3::Normalize(Vector3(a.y - b.y, b.x - a.x, 0.0f));
}

bool GeometryUtils::Overlaps(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3& point)
{
    const float den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    if (Mathf::Approximately(den, 0.0f))
        return false;
    // Fraction of the way from a to b. For (0,0)-(4,0) against the line through (1,-1) and (1,1),
    // den is 8 and t is 2 / 8, so the point is (1,0).
    const float t = ((a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y)) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f);
    return true;
}

bool GeometryUtils::ComputeContact(bool testEnds, ContactInfo& info, Vector3 p, Vector3 dir, float s, float r, Vector3 a,
                                   Vector3 b)
{
    auto testEnd = [&](Vector3 end) { return testEnds && SolveSegmentContact(info, p, dir, s, r, end); };

    const Vector3 move = dir * s;
    const Vector3 edge = b - a;
    const float length = Vector3::Magnitude(edge);
    const Vector3 along = Vector3::Normalize(edge);
    const Vector3 face(-along.y, along.x, 0.0f);

    const float g = Vector3::Dot(dir, along);
    // A path parallel to the segment cannot meet its face, just the end that comes first on the
    // way.
    if (Mathf::Approximately(Mathf::Abs(g), 1.0f))
        return testEnd(g > 0.0f ? a : b);
    if (Vector3::Dot(dir, face) >= 0.0f)
        return false;
    const float alpha = Mathf::Acos(g);
    const float k = Cross2(move, edge);
    if (Mathf::Approximately(k, 0.0f))
        return testEnd(g > 0.0f ? a : b);

    // Where the centre's path crosses the segment's line, and the tangent
    // point of the first touch along the segment.
    const float u = ((p.y - a.y) * move.x - (p.x - a.x) * move.y) / k;
    // With a (0,0), b (10,0), p (2,4), dir (0.6,-0.8), s 10 and r 1, the path crosses the line at
    // u 0.5, so q is 5 - 0.75 = 4.25.
    const float q = length * u - r / Mathf::Tan(alpha);
    if (q < 0.0f || q > length)
        return testEnd(q > 0.0f ? b : a);

    const float w = ((p.y - a.y) * edge.x - (p.x - a.x) * edge.y) / k;
    // In the same example w is 0.5 and d is 5 - 1.25 = 3.75: the centre stops at (4.25,1), one
    // radius above the tangent point.
    const float d = w * s - r / Mathf::Sin(alpha);
    // A body up to one radius inside the face still touches it.
    if (d < -r || d > s)
        return false;
    info.Distance = d;
    info.Point = p + dir * d;
    info.Normal = Vector3::Dot(face, dir) > 0.0f ? -face : face;
    return true;
}

bool GeometryUtils::SolveSegmentContact(ContactInfo& info, Vector3 p, Vector3 dir, float s, float r, Vector3 q)
{
    const Vector3 toPoint = q - p;
    const float length = Vector3::Magnitude(toPoint);
    if (length <= Mathf::get_Epsilon())
    {
        // Asked in every fixed step while the body stays there: said once.
        LogOutputOnce(GameLiterals::kContactBodyOnPoint, LogModeError, 0);
        return false;
    }
    // Rounding can carry the cosine of a body moving straight at the point
    // just past 1; clamped, it still finds the touch.
    const float g = Mathf::Clamp(Vector3::Dot(dir, toPoint / length), -1.0f, 1.0f);
    const float m = length * Mathf::Sin(Mathf::Acos(g));
    if (m > r)
        return false;
    // The path passes the point at distance m, and half the root of h is the way from the touch to
    // the nearest approach. A point 10 ahead and 3 aside with r 5 gives h 64 and t 10 - 4 = 6.
    const float h = 4.0f * r * r - 4.0f * m * m;
    const float projection = length * g;
    const float t = Mathf::Approximately(h, 0.0f) ? projection : projection - 0.5f * Mathf::Sqrt(h);
    if (t < 0.0f || t > s)
        return false;
    info.Distance = t;
    info.Point = p + dir * t;
    info.Normal = Vector3::Normalize(info.Point - q);
    info.AtVertex = true;
    return true;
}

bool IsInExtendedView(Vector3 point)
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (camera == nullptr)
        mrt::RaiseNullReference();
    // The depth of the viewport position is not tested.
    const Vector3 v = camera->WorldToViewportPoint(point);
    return v.x >= -1.0f && v.x <= 1.0f && v.y >= -1.0f && v.y <= 1.0f;
}

MRT_VALUETYPE(ContactInfo, GameLiterals::kImage, "", "ContactInfo")
{
    c.Field("Point", &ContactInfo::Point);
    c.Field("Normal", &ContactInfo::Normal);
    c.Field("Distance", &ContactInfo::Distance);
    c.Field("ImpactSpeed", &ContactInfo::ImpactSpeed);
    c.Field("ImpactAngle", &ContactInfo::ImpactAngle);
    c.Field("AtVertex", &ContactInfo::AtVertex);
    c.Field("IsGroundFallback", &ContactInfo::IsGroundFallback);
    c.Field("Collider", &ContactInfo::Collider);
    c.Field("Segment", &ContactInfo::Segment);
    c.Method<&ContactInfo::Reset>("Reset");
    c.Method<&ContactInfo::get_HasContact>("get_HasContact");
}

// IsInExtendedView is a free function here but is registered as a method of this class.
MRT_CLASS(GeometryUtils, mrt::Object, GameLiterals::kImage, "", "GeometryUtils")
{
    c.Method<&GeometryUtils::SegmentNormal>("SegmentNormal");
    c.Method<&GeometryUtils::Overlaps>("Overlaps");
    c.Method<&GeometryUtils::ComputeContact>("ComputeContact");
    c.Method<&GeometryUtils::SolveSegmentContact>("SolveSegmentContact");
    c.Method<&IsInExtendedView>("IsInExtendedView");
}
} // namespace Game
