#pragma once
// The warning that the pursuing front is coming: it slides in from its
// hidden point when the front's smoothed distance to the player falls to the
// near distance and out again when it grows past the far distance (or when
// the run is over), grows as the front approaches, and in the danger zone
// pulses, fades its warning object in and out and trembles. Slides are at
// least a cooldown apart, and the first comes no sooner than the start
// cooldown after initialisation. Everything runs on scaled game time.
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
struct PursuerWarning;

struct PursuerWarningStatics
{
    PursuerWarning* Instance;
};

struct PursuerWarning : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::Vector3 hiddenPoint;
    QuarnEngine::Vector3 shownPoint;
    float slideDuration;
    float farDistance;
    float nearDistance;
    float dangerDistance;
    float nearScale;
    float dangerEdgeScale;
    float pulseMinScale;
    float pulseMaxScale;
    float pulseSpeed;
    QuarnEngine::GameObject* warningObject;
    QuarnEngine::Transform* trembleTarget;
    float jitter;
    float spinJitter;
    float scaleSmoothing;
    float distanceSmoothing;
    float slideCooldown;
    float startCooldown;

    // Run-time state.
    QuarnEngine::Vector3 lastTracked;
    float smoothedDistance;
    bool reinitRequested;
    bool shown;
    bool inDanger;
    float pulseTime;
    QuarnEngine::Material* warningMaterial;
    float cooldown;
    QuarnEngine::Vector3 hiddenWorld;
    QuarnEngine::Vector3 shownWorld;

    static PursuerWarningStatics& Statics();
    static PursuerWarning* get_Instance() { return Statics().Instance; }
    static void set_Instance(PursuerWarning* value) { Statics().Instance = value; }

    void Constructor();
    void Awake() { set_Instance(this); }
    // Each switch-on (the widget's panel shows it at every run) initialises
    // at the next frame.
    void OnEnable() { RequestInit(); }
    void OnDestroy();
    void Update();

    // The two world points from the viewport points; the widget goes to the
    // one of its state.
    void Place();
    // Hidden (and so neither shown nor in danger) at the near scale, the
    // warning object off, the distance at the near distance and the start
    // cooldown running.
    void Init();
    void RequestInit() { reinitRequested = true; }
    void SlideOut();
    bool get_Shown() const { return shown; }
    bool get_InDanger() const { return inDanger; }

private:
    void ComputeWorldPoints();
    // The position compared with the pursuer; false when the frame stops
    // here (after the run, sliding out).
    bool TrackedPosition(QuarnEngine::Vector3& position);
    void SlideIn();
    void Pulse(float delta);
    void Approach(float delta);
    void ScaleToward(float scale, float delta);
};
} // namespace Game
