#pragma once
// Lets an object grow into view: a scale tween of its own transform from
// FromScale to its current scale, started when it is enabled.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct PopInScale : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector3 FromScale;
    float Duration;

    void Constructor();
    void Play();
    void OnEnable() { Play(); }
};
} // namespace Game
