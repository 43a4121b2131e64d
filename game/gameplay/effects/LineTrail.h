#pragma once
// Trails drawn behind a moving object with a line renderer of their own. The
// path lives in a fixed ring of world positions: a point is added whenever
// the object has moved minSegment from the last one, and the line lists the
// points newest first. LineTrail is switched on and off and styled by its
// users; FadingLineTrail fades out over its lifetime and then deactivates its
// game object.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/math/Color.h"

namespace Game
{
// The settings, the ring and the line shared by both trails.
struct PointTrail : QuarnEngine::MonoBehaviour
{
    int32_t maxPoints;
    // The most points a ring holds (and its line draws).
    static constexpr int32_t kMaxPoints = 1024;
    float minSegment;
    float startWidth;
    float endWidth;
    QuarnEngine::Color startColor;
    QuarnEngine::Color endColor;
    QuarnEngine::Material* material;

    QuarnEngine::LineRenderer* line;
    mrt::ArrayOf<QuarnEngine::Vector3>* points;
    float minSegmentSq;
    // Index of the newest point, -1 when empty.
    int32_t head;
    QuarnEngine::Vector3 lastPoint;

    void Constructor();
    // Adds the newest point; past maxPoints the oldest falls off.
    void AddPoint(QuarnEngine::Vector3 point);

protected:
    // Adds and styles the line renderer and allocates the ring.
    void CreateLine();
    // An empty trail that starts at the object's position.
    void BeginTrail();
    // Adds the object's position when it moved far enough, else moves the
    // newest point along (the line's vertices follow at the next added point).
    void FollowObject();
};

struct LineTrail : PointTrail
{
    void Constructor() { PointTrail::Constructor(); }
    float get_StartWidth() { return startWidth; }
    void SetWidth(float width);
    QuarnEngine::Color get_StartColor() { return startColor; }
    void SetStartColor(QuarnEngine::Color color);
    // Every point at the current position, the trail empty but for it, and
    // the line shown.
    void Restart();
    void Stop();

    // The line stays hidden until Restart.
    void Awake();
    void Start() { BeginTrail(); }
    void Update() { FollowObject(); }
};

struct FadingLineTrail : PointTrail
{
    float lifetime;
    float elapsed;

    void Constructor();
    void Awake() { CreateLine(); }
    void OnEnable();
    void Update();
};
} // namespace Game
