#pragma once
// A short-lived pooled object that slides over the slope along its right
// axis: its direction bends down while it is above the ground and follows
// the surface on it, its speed decays, and its trail thins and shortens
// until the object returns to the pool at the end of its lifetime. The
// pursuing front throws these as debris.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct TrailSlider : QuarnEngine::MonoBehaviour
{
    int32_t slopeIndex;
    float speed;
    float speedDecay;
    float fallBend;
    float lifetime;
    float age;
    QuarnEngine::TrailRenderer* trail;
    float trailTime;
    float trailWidth;

    void Constructor();
    // Reads the trail's time and start width at full life.
    void Start();
    // A new life: age 0 and the trail at full time and width again (a
    // slider taken from the pool again would otherwise despawn at once).
    void OnEnable();
    void FixedUpdate();
};
} // namespace Game
