#pragma once
// The front that pursues the player down the slope and ends the run when it
// catches the player. It runs along the slope profile at a speed that grows
// with the player's lead, drags a strip mesh of sampled points whose leading
// part rises as a quarter circle and sinks into the snow, throws pooled
// debris ahead of itself, fades its looping sound and switches its particles
// off out of view, and raises its speeds, height and animation time through a
// schedule of phases as the run distance grows.
#include "scriptapi/animation/AnimationBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
struct TrailSlider;

// One step of the phase schedule: its length in run distance and the gains
// its values reach at its end.
struct FinishZonePhase : mrt::Object
{
    float length;
    float maxSpeedGain;
    float minSpeedGain;
    float heightGain;
    float animTimeGain;

    void Constructor();
};

// One sample of the front's strip.
struct FinishZonePoint : mrt::Object
{
    QuarnEngine::Vector3 position;
    QuarnEngine::Vector3 up;
    float width;
    float targetSink;
    float sink;

    static FinishZonePoint* New(QuarnEngine::Vector3 position, QuarnEngine::Vector3 up, float width);
};
using FinishZonePointList = mrt::corlib::List<FinishZonePoint*>;

struct FinishZoneStatics
{
    struct FinishZone* Instance;
};

struct FinishZone : QuarnEngine::MonoBehaviour
{
    // Settings.
    int32_t slopeIndex;
    float minSpeed;
    float maxSpeed;
    float catchUpDistance;
    float buriedSpeedFactor;
    float gravity;
    float turnRate;
    mrt::ArrayOf<FinishZonePhase*>* phases;
    QuarnEngine::Material* stripMaterial;
    float height;
    float depth;
    int32_t headPoints;
    int32_t pointCount;
    float pointSpacing;
    float sinkRate;
    QuarnEngine::Animation* animation;
    QuarnEngine::Transform* visual;
    float visualTurnRate;
    TrailSlider* debrisPrefab;
    float debrisIntervalMin;
    float debrisIntervalMax;
    float debrisSpeedOffset;
    float debrisAngle;
    float debrisForwardOffset;

    // Run-time state.
    float speed;
    int32_t phaseIndex;
    float phaseStart;
    float baseMinSpeed;
    float baseMaxSpeed;
    float baseHeight;
    float baseAnimTime;
    QuarnEngine::AnimationState* animState;
    mrt::ArrayOf<QuarnEngine::ParticleEmitter*>* emitters;
    QuarnEngine::Quaternion smoothedRotation;
    QuarnEngine::GameObject* stripObject;
    QuarnEngine::MeshFilter* stripFilter;
    QuarnEngine::Mesh* mesh;
    mrt::ArrayOf<QuarnEngine::Vector3>* vertices;
    mrt::ArrayOf<int32_t>* triangles;
    mrt::ArrayOf<QuarnEngine::Vector2>* uvs;
    QuarnEngine::Vector3 lastSample;
    float surfaceHeight;
    // Newest first: index 0 is at the front.
    FinishZonePointList* points;
    float debrisTimer;
    bool hidden;
    // Whether the missing slope has been reported.
    bool noSlopeReported;

    static FinishZoneStatics& Statics();
    static FinishZone* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Whether the point lies inside the strip: within the mesh's bounds and,
    // near one of the points, between its buried depth and its height.
    bool Contains(QuarnEngine::Vector3 point);
    // Switches every emitter on while visible and off while hidden; the same
    // value again changes nothing.
    void set_Hidden(bool value);
    bool get_Hidden() const { return hidden; }
    float get_Speed() const { return speed; }

    void Awake();
    void Start();
    void Update();
    void LateUpdate();
    void OnDestroy();
    void OnDrawGizmos();

private:
    void UpdatePhases();
    // Visibility, speed toward the target and the step along the slope.
    void Move(float dt);
    // Sinks the points, samples a new one every pointSpacing and shapes the
    // rising head between samples.
    void UpdateStrip(float dt);
    void ThrowDebris(float dt);
    void UpdateSound(float dt);
    void BuildStrip();
    void SetLowerVertex(int32_t index);
    void SetVertices(int32_t index);
};
} // namespace Game
