/*
 * Keeps a particle emitter running while the accelerometer reads above Threshold and for Duration
 * seconds afterwards. Update refills the Remaining countdown on a strong reading and otherwise
 * drains it, stopping the emitter when it runs out. Awake has to find the emitter before OnEnable
 * or Update touches it.
 */
#include "game/gameplay/world/ShakeEmitter.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "scriptapi/core/CoreClasses.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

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
    // Gravity alone reads about 1 on a device at rest, so the default of 2 needs a real shake.
    if (QE::Input::get_acceleration().get_magnitude() > Threshold)
    {
        Remaining = Duration;
        Checked(Emitter)->set_emit(true);
        return;
    }
    if (Remaining > 0.0f)
    {
        // With 0.1 s left and a 0.25 s frame this reaches -0.15, so the emitter stops once and
        // later frames skip the block.
        Remaining -= QE::Time::get_deltaTime();
        if (Remaining <= 0.0f)
            Checked(Emitter)->set_emit(false);
    }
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
