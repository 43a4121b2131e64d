#pragma once
// Shakes the camera follower by its distance when triggered: full strength
// at the follower, none at range or beyond.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct ShakeTrigger : QuarnEngine::MonoBehaviour
{
    float strength;
    // Seconds.
    float shakeTime;
    float range;
    bool repeatable;

    void Constructor();
    // Only with a follower and from the title state on; the distance is
    // measured in the x-y plane.
    void Trigger();
    // Triggers once; unless repeatable, the trigger then switches its object
    // off.
    void OnEnable();
};
} // namespace Game
