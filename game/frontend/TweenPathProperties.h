#pragma once
// Tween properties that move a value along a spline at constant speed: a
// transform's position (optionally facing along the path or at another
// object) and its local scale; and the smoothed rotation that softens the
// turns of facing along the path.
#include "game/frontend/Spline.h"
#include "game/frontend/TweenProperty.h"
#include "scriptapi/math/Quaternion.h"

namespace Game
{
enum class SmoothingType : int32_t
{
    SmoothLinear = 0,
    SmoothSpherical = 1,
};

// A rotation that reaches each new target over `duration` seconds of game
// time.
struct SmoothedRotation
{
    SmoothingType smoothingType;
    float duration;
    QuarnEngine::Quaternion currentValue;
    QuarnEngine::Quaternion targetValue;
    QuarnEngine::Quaternion startValue;
    float startTime;

    static SmoothedRotation From(QuarnEngine::Quaternion rotation);
    static SmoothedRotation op_Implicit(QuarnEngine::Quaternion rotation) { return From(rotation); }
    void Constructor(QuarnEngine::Quaternion rotation);
    QuarnEngine::Quaternion CurrentValue();
    void SetTarget(QuarnEngine::Quaternion rotation);

    float get_x() const { return currentValue.x; }
    float get_y() const { return currentValue.y; }
    float get_z() const { return currentValue.z; }
    float get_w() const { return currentValue.w; }
    void set_x(float value);
    void set_y(float value);
    void set_z(float value);
    void set_w(float value);
};

// The same smoothing for a Vector3 (linear or spherical vector
// interpolation).
struct SmoothedVector3
{
    SmoothingType smoothingType;
    float duration;
    QuarnEngine::Vector3 currentValue;
    QuarnEngine::Vector3 targetValue;
    QuarnEngine::Vector3 startValue;
    float startTime;

    static SmoothedVector3 From(QuarnEngine::Vector3 value);
    static SmoothedVector3 op_Implicit(QuarnEngine::Vector3 value) { return From(value); }
    void Constructor(QuarnEngine::Vector3 value);
    QuarnEngine::Vector3 CurrentValue();
    void SetTarget(QuarnEngine::Vector3 value);
};

enum class LookAtType : int32_t
{
    LookNone = 0,
    LookAlongPath = 1,
    LookAtTarget = 2,
};

struct PositionPathProperty : TweenProperty
{
    bool useLocal;
    QuarnEngine::Transform* target;
    QuarnEngine::Vector3 startValue;
    Spline* path;
    LookAtType lookAtType;
    QuarnEngine::Transform* lookTarget;
    SmoothedRotation smoothedRotation;

    static PositionPathProperty* New(Spline* path, bool relative, bool local, LookAtType lookAtType,
                                     QuarnEngine::Transform* lookTarget);
    bool get_useLocal() const { return useLocal; }
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

struct ScalePathProperty : TweenProperty
{
    QuarnEngine::Transform* target;
    QuarnEngine::Vector3 startValue;
    Spline* path;

    static ScalePathProperty* New(Spline* path, bool relative);
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

// The first steps every path property takes when it is prepared: reverse the
// path for a from-mode owner (or put it back in order), build its tables.
void PreparePathForOwner(Spline* path, bool ownerIsFrom);
} // namespace Game
