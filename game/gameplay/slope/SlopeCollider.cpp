/*
 * Keeps a collider's world segments in step with its enabled state and cuts them when a body
 * breaks through. Enabling finds the slope, builds the segment list from the local points and only
 * then registers, so the slope receives a collider whose list is complete. Breaking edits that
 * same list in place, and the cuts last until the next enabling builds a new list from the
 * unchanged local points.
 */
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
// The smallest positive single-precision value.
constexpr float kTinyFloat = 1.401298e-45f;

// Callers test the plain pointer, so a slope that fails the engine's own object test becomes null
// here. The index is passed by reference, so the lookup can correct the stored field.
Slope* SlopeAt(SlopeCollider* collider)
{
    Slope* slope = Slope::StoredSlope(collider, "slopeIndex", collider->slopeIndex);
    return QuarnEngine::Object::op_Implicit(slope) ? slope : nullptr;
}
} // namespace

SlopeSegment* SlopeSegment::New(Vector3 start, Vector3 end)
{
    auto* segment = static_cast<SlopeSegment*>(mrt::ObjectNew(mrt::GetClass<SlopeSegment>()));
    segment->start = start;
    segment->end = end;
    return segment;
}

void SlopeCollider::Constructor()
{
    // All bits set: the mask includes every layer until the stored settings narrow it.
    layerMask.m_Mask = -1;
    breakSpeed = 1000.0f;
    gap = 1.0f;
    colliderId = mrt::StringNew("");
}

void SlopeCollider::OnEnable()
{
    Slope* slope = SlopeAt(this);
    // Without a slope nothing is built or registered, and segments stays as it was.
    if (slope == nullptr)
        return;
    segments = NewList<SlopeSegment>();
    const int64_t count = localPoints != nullptr ? localPoints->Length() : 0;
    if (count > 0)
    {
        QuarnEngine::Transform* transform = get_transform();
        Vector3 previous = transform->TransformPoint(localPoints->Items()[0]);
        // Neighbouring points share an end, so 4 points give 3 segments, while a single point
        // gives none and the collider still registers with an empty list. Positions are taken
        // once, so moving the transform later does not move the segments.
        for (int64_t i = 1; i < count; ++i)
        {
            const Vector3 next = transform->TransformPoint(localPoints->Items()[i]);
            ListAdd(segments, SlopeSegment::New(previous, next));
            previous = next;
        }
    }
    slope->RegisterCollider(this);
}

void SlopeCollider::OnDisable()
{
    if (Slope* slope = SlopeAt(this))
        slope->UnregisterCollider(this);
    // Dropped after unregistering, and also when no slope was found.
    segments = nullptr;
}

void SlopeCollider::Break(ContactInfo contact, MotionBody* body)
{
    // A collider without a hit effect cannot be broken: its segments stay whole.
    if (!QuarnEngine::Object::op_Implicit(hitEffect))
        return;
    if (body == nullptr)
        mrt::RaiseNullReference();
    SlopeSegment* segment = contact.Segment;
    if (segment == nullptr)
        mrt::RaiseNullReference();
    const Vector3 d = segment->end - segment->start;
    const float length = Vector3::Magnitude(d);
    const Vector3 u = d / length;
    // The touched point on the segment, and the middle of the hole kept at
    // least gap from each end.
    const Vector3 touched = contact.Point - contact.Normal * body->radius;
    // With length 10 and gap 1, a touch at 4 keeps t at 4 and the hole runs from 3 to 5; a touch
    // at 0.4 moves t to 1 and the hole runs from 0 to 2.
    const float t = Mathf::Clamp(Vector3::Distance(touched, segment->start), gap, length - gap);
    const Vector3 p = segment->start + u * t;
    // The up vector is the segment's direction turned a quarter left, so a segment running towards
    // +x gives an effect pointing up.
    ObjectPool::Spawn(hitEffect, p, Quaternion::LookRotation(Vector3::get_forward(), Vector3(-u.y, u.x, 0.0f)));

    const int32_t index = ListIndexOf(segments, segment);
    if (index >= 0)
        ListRemoveAt(segments, index);
    if (!splitOnBreak)
        return;
    // A clamped t equals one of the limits and leaves no piece on that side. A segment shorter
    // than twice the gap leaves none at all. Pieces go to the end of the list, so its order need
    // not follow the polyline.
    if (t > gap + kTinyFloat)
        ListAdd(segments, SlopeSegment::New(segment->start, p - u * gap));
    if (t < length - gap - kTinyFloat)
        ListAdd(segments, SlopeSegment::New(p + u * gap, segment->end));
}

MRT_LIST_INSTANCE(Game::SlopeSegment*)

MRT_CLASS(SlopeSegment, mrt::Object, GameLiterals::kImage, "", "SlopeSegment")
{
    c.Field("start", &SlopeSegment::start);
    c.Field("end", &SlopeSegment::end);
    c.Method<&SlopeSegment::New>("New");
}

MRT_CLASS(SlopeCollider, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SlopeCollider")
{
    c.Field("slopeIndex", &SlopeCollider::slopeIndex);
    c.Field("surfaceKind", &SlopeCollider::surfaceKind);
    c.Field("layerMask", &SlopeCollider::layerMask);
    c.Field("localPoints", &SlopeCollider::localPoints);
    c.Field("cornerContacts", &SlopeCollider::cornerContacts);
    c.Field("extraBounce", &SlopeCollider::extraBounce);
    c.Field("extraSlideBoost", &SlopeCollider::extraSlideBoost);
    c.Field("minSpeed", &SlopeCollider::minSpeed);
    c.Field("breakSpeed", &SlopeCollider::breakSpeed);
    c.Field("hitEffect", &SlopeCollider::hitEffect);
    c.Field("gap", &SlopeCollider::gap);
    c.Field("splitOnBreak", &SlopeCollider::splitOnBreak);
    c.Field("isSurface", &SlopeCollider::isSurface);
    c.Field("colliderId", &SlopeCollider::colliderId);
    // Kept out of the stored data because enabling derives it from localPoints.
    c.Field("segments", &SlopeCollider::segments, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Method<&SlopeCollider::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SlopeCollider::get_Segments>("get_Segments");
    c.Method<&SlopeCollider::Break>("Break");
    c.Method<&SlopeCollider::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SlopeCollider::OnDisable>("OnDisable", mrt::kMethodPrivate);
}
} // namespace Game
