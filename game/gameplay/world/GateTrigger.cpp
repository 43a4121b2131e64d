/*
 * Detects a player flying through a gate made of two line segments, and separately gives lift to
 * bodies inside a zone. The gate tests each frame's step of the player against the entry line,
 * which arms it, and then against the exit line, which raises Passed. While armed it is subscribed
 * to the players' shared Landed event, so IsArmed and that subscription have to change together.
 * The lift zone takes its size from its collider and works from the trigger callback.
 */
#include "game/gameplay/world/GateTrigger.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/physics/PhysicsBindings.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
// Arm and Disarm each build a new delegate; the removal still finds the earlier one because
// delegates match by target and method, not by identity.
PlayerHandler* LandingHandler(GateTrigger* gate)
{
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<GateTrigger>(), "OnLanded", 1);
    return static_cast<PlayerHandler*>(mrt::DelegateNew(mrt::GetClass<PlayerHandler>(), gate, s_Method));
}

bool Crosses(QE::Vector3 from, QE::Vector3 to, QE::Vector3 a, QE::Vector3 b)
{
    QE::Vector3 point;
    return GeometryUtils::Overlaps(from, to, a, b, point);
}
} // namespace

GateTriggerStatics& GateTrigger::Statics() { return *mrt::StaticFields<GateTriggerStatics>(mrt::GetClass<GateTrigger>()); }

void GateTrigger::Constructor()
{
    Name = mrt::StringNew("");
    CheckSectionSide = true;
}

void GateTrigger::Awake()
{
    QE::Transform* pose = get_transform();
    // Converted once, and Update uses only these copies, so the gate has to be in its final place
    // by now. Moving it later moves the gizmo lines but not the tested ones.
    EntryAWorld = pose->TransformPoint(EntryA);
    EntryBWorld = pose->TransformPoint(EntryB);
    ExitAWorld = pose->TransformPoint(ExitA);
    ExitBWorld = pose->TransformPoint(ExitB);
}

void GateTrigger::Update()
{
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
    {
        // Losing the player abandons a half-finished pass and takes the gate off the Landed event.
        Disarm();
        PreviousPosition = QE::Vector3::get_zero();
        return;
    }
    const QE::Vector3 a = player->get_transform()->get_position();
    // Only steps toward larger x count: moving from 10 to 12 is tested, from 12 to 11 is not. With
    // no listener on Passed the gate does not arm either.
    if (Statics().Passed != nullptr && a.x > PreviousPosition.x)
    {
        if (IsArmed)
        {
            // The whole step is tested as a segment, so a fast player cannot skip the line between
            // two frames: a level step from x = 9 to 13 crosses an upright line at 11 that spans
            // its height.
            if (Crosses(PreviousPosition, a, ExitAWorld, ExitBWorld))
            {
                const bool under = ArmedUnderSection;
                // Comes before the listeners, so the Landed subscription is already gone when they
                // run and a listener that arms the gate again is not undone. The side is copied
                // first because such a call would overwrite it.
                Disarm();
                Statics().Passed->Invoke(player, this, under);
            }
        }
        else if (!Checked(Player::CallGetBody(player))->get_IsGrounded())
        {
            // Entry counts only in the air. With the side check on, the player and the gate itself
            // must also be both under a section or both not, so a player passing above a section
            // does not arm a gate below it. The exit is tested from the next frame on.
            if (CheckSectionSide)
            {
                Slope* slope = Checked(Slope::GetSlope(0));
                const QE::Vector3 own = get_transform()->get_position();
                const bool playerUnder = slope->IsUnderSection(a.x, a.y);
                if (playerUnder == slope->IsUnderSection(own.x, own.y) &&
                    Crosses(PreviousPosition, a, EntryAWorld, EntryBWorld))
                    Arm(playerUnder);
            }
            else if (Crosses(PreviousPosition, a, EntryAWorld, EntryBWorld))
                Arm(false);
        }
    }
    // Stored in every frame that has a player, tested or not, so that the next step starts exactly
    // where this one ended.
    PreviousPosition = a;
}

void GateTrigger::Arm(bool underSection)
{
    // Keeps the subscription single. Combining twice would leave one handler behind, since Disarm
    // removes just one.
    if (IsArmed)
        return;
    IsArmed = true;
    ArmedUnderSection = underSection;
    PlayerStatics& events = Player::Statics();
    events.Landed = static_cast<PlayerHandler*>(mrt::DelegateCombine(events.Landed, LandingHandler(this)));
}

void GateTrigger::Disarm()
{
    // Makes repeated calls harmless; Update calls this in every frame without a player.
    if (!IsArmed)
        return;
    IsArmed = false;
    PlayerStatics& events = Player::Statics();
    events.Landed = static_cast<PlayerHandler*>(mrt::DelegateRemove(events.Landed, LandingHandler(this)));
}

void GateTrigger::OnDrawGizmos()
{
    QE::Transform* pose = get_transform();
    QE::Gizmos::set_color(QE::Color(1.0f, 0.92f, 0.016f, 1.0f));
    QE::Gizmos::DrawLine(pose->TransformPoint(EntryA), pose->TransformPoint(EntryB));
    QE::Gizmos::DrawLine(pose->TransformPoint(ExitA), pose->TransformPoint(ExitB));
}

// These sizes stay in use only when Awake finds no collider.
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
    // The bounds are a world-space box along the axes: one 4 wide and 6 high gives a HalfWidth of
    // 2 and a Height of 6.
    const QE::Vector3 size = collider->get_bounds().get_size();
    Height = size.y;
    HalfWidth = size.x * 0.5f;
}

float LiftZone::LiftFactor(QE::Vector3 offset) const
{
    // A zone without extent lifts nothing (the factor would not be a number).
    if (!(HalfWidth > 0.0f) || !(Height > 0.0f))
        return 0.0f;
    return std::min(1.0f, (1.0f - std::fabs(offset.x) / HalfWidth) * (1.0f - offset.y / Height));
}

void LiftZone::OnTriggerStay(QE::Collider* other)
{
    if (!QE::Object::op_Implicit(other))
        return;
    MotionBody* body = other->get_gameObject()->GetComponent<MotionBody>();
    // Colliders whose own object carries no MotionBody get no lift.
    if (!QE::Object::op_Implicit(body))
        return;
    const QE::Vector3 offset = other->get_transform()->get_position() - get_transform()->get_position();
    // A factor of 0.25 at the default Strength of 10 passes 2.5 to the body on each callback.
    body->AddLift(LiftFactor(offset) * Strength);
}

MRT_CLASS(GatePassedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "GatePassedHandler")
{
    c.Method<&GatePassedHandler::Invoke>("Invoke",
                                         mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(Player*, GateTrigger*, bool)>(c);
}

MRT_CLASS(GateTrigger, QE::MonoBehaviour, GameLiterals::kImage, "", "GateTrigger")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Name", &GateTrigger::Name);
    c.Field("CheckSectionSide", &GateTrigger::CheckSectionSide);
    c.Field("EntryA", &GateTrigger::EntryA);
    c.Field("EntryB", &GateTrigger::EntryB);
    c.Field("ExitA", &GateTrigger::ExitA);
    c.Field("ExitB", &GateTrigger::ExitB);
    c.Field("EntryAWorld", &GateTrigger::EntryAWorld, kState);
    c.Field("EntryBWorld", &GateTrigger::EntryBWorld, kState);
    c.Field("ExitAWorld", &GateTrigger::ExitAWorld, kState);
    c.Field("ExitBWorld", &GateTrigger::ExitBWorld, kState);
    c.Field("PreviousPosition", &GateTrigger::PreviousPosition, kState);
    c.Field("IsArmed", &GateTrigger::IsArmed, kState);
    c.Field("ArmedUnderSection", &GateTrigger::ArmedUnderSection, kState);
    c.StaticField("Passed", &GateTriggerStatics::Passed);
    c.Method<&GateTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GateTrigger::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GateTrigger::Update>("Update", mrt::kMethodPrivate);
    c.Method<&GateTrigger::Arm>("Arm");
    c.Method<&GateTrigger::Disarm>("Disarm");
    // Has to stay registered under this name with one parameter, because LandingHandler looks it
    // up that way.
    c.Method<&GateTrigger::OnLanded>("OnLanded");
    c.Method<&GateTrigger::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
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
