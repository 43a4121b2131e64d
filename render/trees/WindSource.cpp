/*
 * Keeps a process-wide list of wind sources and adds up what those of one mode give a tree.
 * Sources join the list on construction and leave it on destruction, and each sum asks them
 * afresh, so moved objects and edited fields take effect at the next call.
 */
#include "render/trees/WindSource.h"
#include "render/trees/TreeWindSimulation.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"

WindSource::WindSource(Quarn::GameObject* source, int sourceMode, float sourceRadius, float sourceStrength)
    : gameObject(source), mode(sourceMode), radius(sourceRadius), strength(sourceStrength), m_Node(this)
{
    GetSources().PushBack(m_Node);
}

WindSource::~WindSource() { m_Node.RemoveFromList(); }

List<WindSource>& WindSource::GetSources()
{
    static List<WindSource> s_Sources;
    return s_Sources;
}

bool WindSource::ComputeContribution(const AABB& treeBounds, Vector3f& outDirection, float& outStrength) const
{
    const Quarn::GameObject* object = gameObject.Dereference();
    const Transform* transform = object != nullptr ? object->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return false;
    if (mode == kWindSourceDirectional)
    {
        outDirection = NormalizeOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
        outStrength = strength;
        return true;
    }
    if (mode != kWindSourceSpherical)
        return false;
    const Vector3f position = transform->GetPosition();
    // The distance is to the box, not its centre, and has no falloff. The test is strict, so a
    // radius of 0 reaches nothing.
    if (!(CalculateSqrDistancePointAABB(position, treeBounds) < radius * radius))
        return false;
    const Vector3f target = treeBounds.m_Center + Vector3f(0.0f, treeBounds.m_Extent.y * 0.5f, 0.0f);
    // A source exactly at the aim point gets a zero direction and adds no wind.
    outDirection = NormalizeOrZero(target - position);
    outStrength = strength;
    return true;
}

Vector3f ComputeWindAtPoint(const AABB& treeBounds, int mode)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    List<WindSource>& sources = WindSource::GetSources();
    for (ListNode<WindSource>* node = sources.Begin(); node != sources.End(); node = node->GetNext())
    {
        const WindSource& source = *node->GetOwner();
        Vector3f direction;
        float strength;
        // Direction and strength are set only when the call returns true. Equal, opposite winds
        // cancel in the sum.
        if (source.mode == mode && source.ComputeContribution(treeBounds, direction, strength))
            sum += direction * strength;
    }
    return sum;
}
