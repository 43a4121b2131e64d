#pragma once
#include "core/math/AABB.h"
#include "core/math/Vector3.h"
#include "core/utility/LinkedList.h"
#include "scene/PPtr.h"

namespace Quarn
{
class GameObject;
}

enum WindSourceMode
{
    kWindSourceDirectional = 0,
    kWindSourceSpherical = 1,
};

// A source of wind for the trees: directional sources blow everywhere along
// their game object's forward axis, spherical ones outward from its position
// to the trees within their radius. Every source is on the process-wide list
// while it exists. Main thread only.
class WindSource
{
public:
    WindSource(Quarn::GameObject* gameObject, int mode, float radius, float strength);
    ~WindSource();
    WindSource(const WindSource&) = delete;
    WindSource& operator=(const WindSource&) = delete;

    // The listed sources (the list is made on first use).
    static List<WindSource>& GetSources();

    // The unit direction and strength the source gives a tree with the
    // bounds; false when it does not reach the tree, when its game object is
    // gone, or for a mode other than the two kinds.
    bool ComputeContribution(const AABB& treeBounds, Vector3f& outDirection, float& outStrength) const;

    PPtr<Quarn::GameObject> gameObject;
    int mode;
    float radius;
    float strength;
    // The strength's pulse: its size as a fraction of the strength and its
    // rate; 0 for a steady source. Read by the particles' external forces.
    float pulseMagnitude = 0.0f;
    float pulseFrequency = 0.0f;

private:
    ListNode<WindSource> m_Node;
};

// The sum of direction x strength over the listed sources of the mode.
Vector3f ComputeWindAtPoint(const AABB& treeBounds, int mode);
