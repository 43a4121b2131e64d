#pragma once
// A polyline of its own in a slope's contact geometry: a fence, a ramp or an
// obstacle edge. Enabled, it turns its local points into world segments and
// registers with its slope; disabled, it unregisters. Its material values are
// added to those of the bodies that touch it, and a hard enough hit breaks
// the segment that was hit, leaving a hole (and, if asked, the rest of the
// segment on both sides).
#include "game/gameplay/slope/ContactInfo.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct MotionBody;

// One world segment of a collider, from start to end.
struct SlopeSegment : mrt::Object
{
    QuarnEngine::Vector3 start;
    QuarnEngine::Vector3 end;

    static SlopeSegment* New(QuarnEngine::Vector3 start, QuarnEngine::Vector3 end);
};
using SlopeSegmentList = mrt::corlib::List<SlopeSegment*>;

struct SlopeCollider : QuarnEngine::MonoBehaviour
{
    int32_t slopeIndex;
    int32_t surfaceKind;
    QuarnEngine::LayerMask layerMask;
    mrt::ArrayOf<QuarnEngine::Vector3>* localPoints;
    bool cornerContacts;
    float extraBounce;
    float extraSlideBoost;
    float minSpeed;
    float breakSpeed;
    QuarnEngine::GameObject* hitEffect;
    float gap;
    bool splitOnBreak;
    bool isSurface;
    // Not read here: the skier form lets a collider with its soft id pass.
    mrt::String* colliderId;
    // The world segments while registered, else null.
    SlopeSegmentList* segments;

    void Constructor();
    SlopeSegmentList* get_Segments() { return segments; }
    void Break(ContactInfo contact, MotionBody* body);
    void OnEnable();
    void OnDisable();
};
} // namespace Game
