#pragma once
// The game's own two-dimensional contact geometry in the x-y plane: the
// normal of a segment, where a circle moving along a straight path first
// touches a segment (its face or its ends) or a point, where a segment meets
// a line, and whether a point lies within the main camera's view widened by
// one screen on every side.
#include "game/gameplay/slope/ContactInfo.h"
#include "scriptapi/math/Vector3.h"

namespace Game
{
struct GeometryUtils : mrt::Object
{
    // normalize(a.y - b.y, b.x - a.x, 0): up for a segment running in +x.
    static QuarnEngine::Vector3 SegmentNormal(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b);
    // Where segment A-B meets the infinite line through C and D; false for
    // parallel lines and for a crossing outside A-B.
    static bool Overlaps(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b, QuarnEngine::Vector3 c, QuarnEngine::Vector3 d,
                         QuarnEngine::Vector3& point);
    // The first contact of a circle of radius r, centre p moving along the
    // unit direction dir for the distance s, with the face of a-b (its left
    // side) or, when testEnds, with its end points. A hit fills the record.
    static bool ComputeContact(bool testEnds, ContactInfo& info, QuarnEngine::Vector3 p, QuarnEngine::Vector3 dir, float s,
                               float r, QuarnEngine::Vector3 a, QuarnEngine::Vector3 b);
    // The first contact of the same moving circle with the point q.
    static bool SolveSegmentContact(ContactInfo& info, QuarnEngine::Vector3 p, QuarnEngine::Vector3 dir, float s, float r,
                                    QuarnEngine::Vector3 q);
};

// Whether the main camera's viewport position of the point lies within
// [-1, 1] on both axes. Without a main camera this raises the runtime's
// null-reference error.
bool IsInExtendedView(QuarnEngine::Vector3 point);
} // namespace Game
