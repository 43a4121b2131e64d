#pragma once
// The moving body of a character: a circle of `radius` that moves over the
// ground of the slope at `slopeIndex`. Only its size is here so far; its
// motion and contact answers come with the rest of the character rig.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct MotionBody : QuarnEngine::MonoBehaviour
{
    int32_t slopeIndex;
    float radius;

    void Constructor();
    float get_Radius() const { return radius; }
};
} // namespace Game
