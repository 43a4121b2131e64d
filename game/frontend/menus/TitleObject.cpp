#include "game/frontend/menus/TitleObject.h"
#include "game/GameLiterals.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

void RevealEffect::Reset()
{
    if (QE::Object::op_Implicit(FillRenderer))
        FillRenderer->set_enabled(true);
    if (QE::Object::op_Implicit(FinalRenderer))
        FinalRenderer->set_enabled(false);
    if (QE::Object::op_Implicit(ExtraRenderer))
        ExtraRenderer->set_enabled(false);
}

void RevealEffect::Replay()
{
    if (Done)
        Reset();
}

void TitleObject::Update()
{
    if (introFinished)
        return;
    introElapsed += QE::Time::get_deltaTime();
    introFinished = introElapsed >= introTime;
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

MRT_CLASS(RevealEffect, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RevealEffect")
{
    c.Field("FillRenderer", &RevealEffect::FillRenderer);
    c.Field("FinalRenderer", &RevealEffect::FinalRenderer);
    c.Field("ExtraRenderer", &RevealEffect::ExtraRenderer);
    c.Field("Done", &RevealEffect::Done, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&RevealEffect::get_Done>("get_Done", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RevealEffect::Reset>("Reset");
    c.Method<&RevealEffect::Replay>("Replay");
}

MRT_CLASS(TitleObject, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TitleObject")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("panel", &TitleObject::panel);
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
}
} // namespace Game
