#pragma once
// The animation target of characters, gear, passengers and props: a sprite
// quad that plays named flipbook animations. An animation is a run of equally
// sized frames laid out left to right in the atlas and wrapping to the next
// row (or a list of ready meshes, one per frame), advanced at its own frame
// rate, with optional keyframed child transforms and a sound.
#include "game/gameplay/flipbook/SpriteQuad.h"
#include "game/services/SoundAsset.h"

namespace Game
{
// The pose of a keyframed transform at one frame.
struct FlipbookKey : mrt::Object
{
    QuarnEngine::Vector3 LocalPosition;
    QuarnEngine::Quaternion LocalRotation;

    // Zero position and rotation.
    void Constructor() {}
    // The transform's local position and rotation.
    void Constructor(QuarnEngine::Transform* from);
};

// A child transform posed by one key per frame.
struct FlipbookTrack : mrt::Object
{
    QuarnEngine::Transform* Target;
    mrt::ArrayOf<FlipbookKey*>* Keys;

    void Constructor();
};

struct FlipbookAnimation : mrt::Object
{
    mrt::String* Name;
    // The pixel rectangle of frame 0.
    QuarnEngine::Rect FrameRect;
    int32_t FrameCount;
    int32_t StartFrame;
    float Fps;
    bool Loop;
    bool HoldLast;
    // A restart keeps the frame when it lies inside the animation.
    bool KeepFrame;
    SoundAsset* Sound;
    mrt::ArrayOf<FlipbookTrack*>* Tracks;
    // Frame k shows Meshes[k] when there is one.
    mrt::ArrayOf<QuarnEngine::Mesh*>* Meshes;

    void Constructor();
};

struct FlipbookAnimator : SpriteQuad
{
    // Advance by real time: plays on while the game is paused.
    bool UseRealTime;
    mrt::ArrayOf<FlipbookAnimation*>* Animations;
    // Played at start and when an animation that neither loops nor holds
    // ends.
    mrt::String* DefaultAnimation;
    float Speed;

    // Run-time state.
    FlipbookAnimation* Current;
    int32_t Frame;
    float FrameTime;
    mrt::String* Queued;
    QuarnEngine::Vector3 BaseScale;
    bool FrameChanged;
    float LastRealTime;

    void Constructor();
    void Awake();
    void Start();
    void Update();

    // Starts the named animation at its start frame; the current one
    // restarts only when forced. False (and nothing changes) for an unknown
    // name; the queued name is cleared either way.
    bool Play(mrt::String* name, bool force);
    bool Play(mrt::String* name) { return Play(name, false); }
    // The animation to play when the current one ends.
    void PlayNext(mrt::String* name) { Queued = name; }
    // Back to the base image.
    void Stop();
    void set_Speed(float value) { Speed = value; }
    mrt::String* get_CurrentName();
    // One frame back, from the first to the last; nothing is redrawn.
    void StepBack();

    void AdvanceFrame();
    void ApplyFrame();
    void ApplyTracks();
};
} // namespace Game
