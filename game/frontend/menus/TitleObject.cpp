/*
 * Runs a one-way timer that ends the title's intro and then starts the slope's reveal, and passes
 * later reset, replay and stop requests on to that same effect. Update adds up frame time until
 * introTime is reached and sets introFinished, which other code polls through its getter. Nothing
 * here clears the flag or the elapsed time, so the intro runs once per object, and a replay
 * touches only the effect.
 */
#include "game/frontend/menus/TitleObject.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

void TitleObject::Update()
{
    // This early return makes the change to finished happen in a single frame, so Go is called at
    // most once.
    if (introFinished)
        return;
    introElapsed += QE::Time::get_deltaTime();
    // With introTime 0.05 and frames of 0.02 the sum passes it on the third update; with 0 the
    // first update already finishes.
    introFinished = introElapsed >= introTime;
    if (introFinished && QE::Object::op_Implicit(slopeEffect))
        slopeEffect->Go();
}

void TitleObject::ResetSlopeEffect()
{
    if (QE::Object::op_Implicit(slopeEffect))
        slopeEffect->Reset();
}

void TitleObject::ReplaySlopeEffect()
{
    if (QE::Object::op_Implicit(slopeEffect))
        slopeEffect->Replay();
}

void TitleObject::StopEffects()
{
    if (QE::Object::op_Implicit(slopeEffect))
        slopeEffect->Stop();
}

MRT_CLASS(TitleObject, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TitleObject")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    // Only the panel carries kNeeded; slopeEffect may be left unset, which is why each use tests
    // it first.
    c.Field("panel", &TitleObject::panel, mrt::kFieldPublic, kNeeded);
    c.Field("introTime", &TitleObject::introTime);
    c.Field("slopeEffect", &TitleObject::slopeEffect);
    c.Field("gatePlaced", &TitleObject::gatePlaced, kState);
    c.Field("introFinished", &TitleObject::introFinished, kState);
    c.Field("introElapsed", &TitleObject::introElapsed, kState);
    c.Method<&TitleObject::get_Panel>("get_Panel", kGetter);
    c.Method<&TitleObject::get_GatePlaced>("get_GatePlaced", kGetter);
    c.Method<&TitleObject::set_GatePlaced>("set_GatePlaced", kGetter);
    c.Method<&TitleObject::get_IntroFinished>("get_IntroFinished", kGetter);
    c.Method<&TitleObject::Update>("Update", mrt::kMethodPrivate);
    c.Method<&TitleObject::ResetSlopeEffect>("ResetSlopeEffect");
    c.Method<&TitleObject::ReplaySlopeEffect>("ReplaySlopeEffect");
    c.Method<&TitleObject::StopEffects>("StopEffects");
}
} // namespace Game
