#pragma once
// One-call tweens of a single property, value interpolation without clamping,
// and the component that holds a path in a scene and draws it in editor
// views.
#include "game/frontend/Spline.h"
#include "game/frontend/TweenConfig.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct TweenShortcuts : mrt::Object
{
    static Tween* ToPosition(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* ToLocalPosition(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* ToScale(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* ToScale(QuarnEngine::Transform* target, float duration, float end, bool relative);
    static Tween* ToRawEulerAngles(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* ToShake(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 magnitude, int32_t shakeType,
                          int32_t frameMod, bool local);
    static Tween* ToMaterialColor(mrt::Object* target, float duration, QuarnEngine::Color end, MaterialColorName name);
    static Tween* FromPosition(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* FromLocalPosition(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* FromScale(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 start, bool relative);
    static Tween* FromRawEulerAngles(QuarnEngine::Transform* target, float duration, QuarnEngine::Vector3 end, bool relative);
    static Tween* FromMaterialColor(mrt::Object* target, float duration, QuarnEngine::Color end, MaterialColorName name);
};

struct TweenMath : mrt::Object
{
    // start + change * t per component, t not clamped.
    static QuarnEngine::Color LerpUnclamped(QuarnEngine::Color start, QuarnEngine::Color change, float t);
    static QuarnEngine::Vector2 LerpUnclamped(QuarnEngine::Vector2 start, QuarnEngine::Vector2 change, float t);
    static QuarnEngine::Vector3 LerpUnclamped(QuarnEngine::Vector3 start, QuarnEngine::Vector3 change, float t);
    static QuarnEngine::Vector4 LerpUnclamped(QuarnEngine::Vector4 start, QuarnEngine::Vector4 change, float t);
};

struct PathGizmo : QuarnEngine::MonoBehaviour
{
    mrt::String* label;
    QuarnEngine::Color color;
    Vector3List* nodes;
    bool flag;
    bool hidden;
    int32_t resolution;

    void Constructor();
    // The gizmo callback: the engine calls it only while drawing editor views.
    void OnDrawGizmos();
};
} // namespace Game
