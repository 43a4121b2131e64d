/*
 * Turns the position of a body inside the zone into a lift. Awake takes the zone's extent from its
 * collider, LiftFactor scales an offset against that extent, and OnTriggerStay passes the factor
 * times Strength to the body.
 */
#include "game/gameplay/world/LiftZone.h"
#include "game/GameLiterals.h"
#include "game/gameplay/rig/MotionBody.h"
#include "platform/runtime/MrtRegistry.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;

void LiftZone::Constructor()
{
    Strength = 10.0f;
    Height = 1.0f;
    HalfWidth = 1.0f;
}

void LiftZone::Awake()
{
    QE::Collider* collider = get_gameObject()->GetComponent<QE::Collider>();
    if (!QE::Object::op_Implicit(collider))
        return;
    const QE::Vector3 size = collider->get_bounds().get_size();
    // Height is the full extent because offsets are measured up from the base, while the width is
    // halved because they are measured to either side of the centre line.
    Height = size.y;
    HalfWidth = size.x * 0.5f;
}

float LiftZone::LiftFactor(QE::Vector3 offset) const
{
    // A zone without extent lifts nothing (the factor would not be a number).
    if (!(HalfWidth > 0.0f) || !(Height > 0.0f))
        return 0.0f;
    // With a half width of 2 and a height of 4, an offset of (1, 1) gives 0.5 * 0.75 = 0.375. The
    // cap matters below the base: at (0, -1) the product is 1.25 and becomes 1.
    return std::min(1.0f, (1.0f - std::fabs(offset.x) / HalfWidth) * (1.0f - offset.y / Height));
}

void LiftZone::OnTriggerStay(QE::Collider* other)
{
    if (!QE::Object::op_Implicit(other))
        return;
    MotionBody* body = other->get_gameObject()->GetComponent<MotionBody>();
    if (!QE::Object::op_Implicit(body))
        return;
    // The offset starts at the zone's own transform, so that transform has to stand at the base
    // centre of the volume.
    const QE::Vector3 offset = other->get_transform()->get_position() - get_transform()->get_position();
    body->AddLift(LiftFactor(offset) * Strength);
}

MRT_CLASS(LiftZone, QE::MonoBehaviour, GameLiterals::kImage, "", "LiftZone")
{
    c.Field("Strength", &LiftZone::Strength);
    c.Field("Height", &LiftZone::Height);
    c.Field("HalfWidth", &LiftZone::HalfWidth);
    c.Method<&LiftZone::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&LiftZone::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&LiftZone::OnTriggerStay>("OnTriggerStay", mrt::kMethodPrivate);
    c.Method<&LiftZone::LiftFactor>("LiftFactor");
}
} // namespace Game
