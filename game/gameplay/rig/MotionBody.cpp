#include "game/gameplay/rig/MotionBody.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
void MotionBody::Constructor()
{
    radius = 0.5f;
}

MRT_CLASS(MotionBody, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MotionBody")
{
    c.Field("slopeIndex", &MotionBody::slopeIndex);
    c.Field("radius", &MotionBody::radius);
    c.Method<&MotionBody::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MotionBody::get_Radius>("get_Radius");
}
} // namespace Game
