/*
 * Drives two particle props. SkierReactor polls the skier rigs and chains delayed calls by name:
 * Update schedules React, React schedules Recover, and the two swap the flipbook animation while
 * turning the emitter off and on again. ShakeEmitter is independent of it and runs its emitter
 * from a countdown that strong accelerometer readings refill.
 */
#include "game/gameplay/world/SkierReactor.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/gameplay/skier/Skier.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "game/gameplay/triggers/PlayerProximityTrigger.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

void SkierReactor::Update()
{
    const QE::Vector3 position = get_transform()->get_position();
    SkierList* rigs = Skier::get_All();
    for (int32_t i = 0; i < ListCount(rigs); ++i)
    {
        Skier* rig = ListAt(rigs, i);
        MotionBody* body = Checked(rig)->get_Body();
        // A rig without a live, enabled body cannot set off the creature; the check also has to
        // precede the read of the body's radius below.
        if (!QE::Object::op_Implicit(body) || !body->get_enabled())
            continue;
        const QE::Vector3 at = rig->get_transform()->get_position();
        if (WithinReach(position, at, Radius, body->get_Radius()) && IsInExtendedView(at))
        {
            // Cancelling first keeps a single reaction pending and restarts its delay, so the 0.2
            // s count from the last frame in which a rig was near. A rig that stays for 1 s brings
            // the reaction at about 1.2 s.
            mrt::String* react = mrt::StringNew(GameLiterals::kReactMethod);
            CancelInvoke(react);
            Invoke(react, 0.2f);
            // One rig is enough; a second would only restart the same delay.
            return;
        }
    }
}

void SkierReactor::React()
{
    Checked(Flipbook)->Play(mrt::StringNew(GameLiterals::kReactAnimation));
    Checked(Emitter)->set_emit(false);
    mrt::String* recover = mrt::StringNew(GameLiterals::kRecoverMethod);
    // A reaction during the wait pushes recovery back: reactions at 0 s and 1.0 s give one
    // recovery, at 2.3 s.
    CancelInvoke(recover);
    Invoke(recover, 1.3f);
}

// Undoes both effects of React, so a change to what React switches needs its counterpart here.
void SkierReactor::Recover()
{
    Checked(Flipbook)->Play(mrt::StringNew(GameLiterals::kIdleAnimation));
    Checked(Emitter)->set_emit(true);
}

void ShakeEmitter::Constructor()
{
    Threshold = 2.0f;
    Duration = 2.0f;
}

void ShakeEmitter::Awake() { Emitter = get_gameObject()->GetComponent<QE::ParticleEmitter>(); }

void ShakeEmitter::OnEnable()
{
    if (!EmitOnEnable)
        return;
    Remaining = Duration;
    Checked(Emitter)->set_emit(true);
}

void ShakeEmitter::Update()
{
    // A strong reading refills the whole countdown instead of adding to it, so the tail after the
    // last shake is Duration however long the shaking went on.
    if (QE::Input::get_acceleration().get_magnitude() > Threshold)
    {
        Remaining = Duration;
        Checked(Emitter)->set_emit(true);
        return;
    }
    // At zero the emitter is left alone, which makes the switch-off below happen once per
    // countdown.
    if (Remaining > 0.0f)
    {
        Remaining -= QE::Time::get_deltaTime();
        if (Remaining <= 0.0f)
            Checked(Emitter)->set_emit(false);
    }
}

MRT_CLASS(SkierReactor, QE::MonoBehaviour, GameLiterals::kImage, "", "SkierReactor")
{
    c.Field("Emitter", &SkierReactor::Emitter);
    c.Field("Flipbook", &SkierReactor::Flipbook);
    c.Field("Radius", &SkierReactor::Radius);
    c.Field("RadiusSquared", &SkierReactor::RadiusSquared, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&SkierReactor::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SkierReactor::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SkierReactor::Update>("Update", mrt::kMethodPrivate);
    // Invoke and CancelInvoke find these two by name, so the registered names and the literals
    // used above must change together.
    c.Method<&SkierReactor::React>("React");
    c.Method<&SkierReactor::Recover>("Recover");
}

MRT_CLASS(ShakeEmitter, QE::MonoBehaviour, GameLiterals::kImage, "", "ShakeEmitter")
{
    c.Field("Threshold", &ShakeEmitter::Threshold);
    c.Field("Duration", &ShakeEmitter::Duration);
    c.Field("EmitOnEnable", &ShakeEmitter::EmitOnEnable);
    c.Field("Emitter", &ShakeEmitter::Emitter, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Remaining", &ShakeEmitter::Remaining, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&ShakeEmitter::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShakeEmitter::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ShakeEmitter::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ShakeEmitter::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
