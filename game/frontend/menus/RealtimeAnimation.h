#pragma once
// Plays a show clip and a hide clip of the object's legacy animation on the
// real-time clock, so that they run while the game is paused (time scale 0),
// and switches the object off at the end of the hide clip.
#include "scriptapi/animation/AnimationBindings.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct RealtimeAnimationStatics
{
    struct RealtimeAnimation* instance;
};

struct RealtimeAnimation : QuarnEngine::MonoBehaviour
{
    // Settings.
    mrt::String* showClip;
    mrt::String* hideClip;

    // Run-time state.
    bool shown;
    QuarnEngine::AnimationState* state;
    float lastTime;

    static RealtimeAnimationStatics& Statics();
    static RealtimeAnimation* get_Instance() { return Statics().instance; }

    void Constructor();
    // The start message: becomes the class's instance and switches its object
    // off.
    void Register();
    void Start() { Register(); }
    void Update();

    void Show();
    void Hide();
    // Starts the clip from its beginning and samples it at once.
    void Play(mrt::String* clipName);
};
} // namespace Game
