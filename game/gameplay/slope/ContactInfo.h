#pragma once
// One contact of a moving circle with the ground of a slope: where the circle
// is when it touches, the normal towards it, how far it travelled to get
// there, and what it touched. Passed by value between the slope's contact
// query and the moving body.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/math/Vector3.h"
#include <cfloat>
#include <cstddef>

namespace Game
{
struct SlopeCollider;
struct SlopeSegment;

struct ContactInfo
{
    QuarnEngine::Vector3 Point;
    QuarnEngine::Vector3 Normal;
    // Path length to the contact; the penetration depth for a ground fallback;
    // +max float while there is no contact.
    float Distance;
    // Filled by the moving body: the velocity along the normal and the angle
    // between velocity and normal in degrees.
    float ImpactSpeed;
    float ImpactAngle;
    bool AtVertex;
    bool IsGroundFallback;
    // The collider and its segment; null for section and terrain contacts.
    SlopeCollider* Collider;
    SlopeSegment* Segment;

    // Marks the record empty; the point, normal, impact values and segment
    // keep what they held.
    void Reset()
    {
        Distance = FLT_MAX;
        AtVertex = false;
        IsGroundFallback = false;
        Collider = nullptr;
    }
    bool get_HasContact() const { return Distance != FLT_MAX; }
};
static_assert(sizeof(ContactInfo) == 56 && offsetof(ContactInfo, Distance) == 24 && offsetof(ContactInfo, AtVertex) == 36 &&
              offsetof(ContactInfo, Collider) == 40 && offsetof(ContactInfo, Segment) == 48);
} // namespace Game
