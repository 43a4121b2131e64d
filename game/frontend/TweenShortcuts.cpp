/*
 * Starts single-property tweens, interpolates values and draws a path of nodes in editor views. A
 * shortcut builds a fresh TweenConfig with one property and hands it, with the target and
 * duration, to TweenManager, whose To or From sets the direction; the resulting tween goes back to
 * the caller. The interpolation helpers hold no state. PathGizmo keeps its nodes and display
 * settings in fields and builds a spline from them at each draw. The registrations at the end bind
 * the methods and fields to their managed classes by name.
 */
#include "game/frontend/TweenShortcuts.h"
#include "game/GameLiterals.h"
#include "game/frontend/TweenManager.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
using QuarnEngine::Color;
using QuarnEngine::Transform;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

// ---------------------------------------------------------------------------
// TweenShortcuts

Tween* TweenShortcuts::ToPosition(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::To(target, duration, TweenConfig::New()->Position(end, relative));
}
Tween* TweenShortcuts::ToLocalPosition(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::To(target, duration, TweenConfig::New()->LocalPosition(end, relative));
}
Tween* TweenShortcuts::ToScale(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::To(target, duration, TweenConfig::New()->Scale(end, relative));
}
Tween* TweenShortcuts::ToScale(Transform* target, float duration, float end, bool relative)
{
    return TweenManager::To(target, duration, TweenConfig::New()->Scale(end, relative));
}
Tween* TweenShortcuts::ToRawEulerAngles(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::To(target, duration, TweenConfig::New()->RawEulerAngles(end, relative));
}
Tween* TweenShortcuts::ToShake(Transform* target, float duration, Vector3 magnitude, int32_t shakeType, int32_t frameMod,
                               bool local)
{
    // A shake has no end value and so takes no relative flag. The ShakeType values 1, 2 and 4 are
    // separate bits, so position and Euler angles together are 1 | 4 = 5.
    return TweenManager::To(target, duration, TweenConfig::New()->Shake(magnitude, shakeType, frameMod, local));
}
Tween* TweenShortcuts::ToMaterialColor(mrt::Object* target, float duration, Color end, MaterialColorName name)
{
    // The fixed false stands where the transform shortcuts pass their relative flag, so a caller
    // of this shortcut gives the end colour itself and not an offset.
    return TweenManager::To(target, duration, TweenConfig::New()->MaterialColor(end, name, false));
}
// In the From shortcuts the start and end are swapped when the property is prepared: the value
// passed as end is where the motion begins, and the target's current value is where it finishes.
Tween* TweenShortcuts::FromPosition(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::From(target, duration, TweenConfig::New()->Position(end, relative));
}
Tween* TweenShortcuts::FromLocalPosition(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::From(target, duration, TweenConfig::New()->LocalPosition(end, relative));
}
// The parameter is called start here, but it fills the same place as end in the other From
// shortcuts.
Tween* TweenShortcuts::FromScale(Transform* target, float duration, Vector3 start, bool relative)
{
    return TweenManager::From(target, duration, TweenConfig::New()->Scale(start, relative));
}
Tween* TweenShortcuts::FromRawEulerAngles(Transform* target, float duration, Vector3 end, bool relative)
{
    return TweenManager::From(target, duration, TweenConfig::New()->RawEulerAngles(end, relative));
}
Tween* TweenShortcuts::FromMaterialColor(mrt::Object* target, float duration, Color end, MaterialColorName name)
{
    return TweenManager::From(target, duration, TweenConfig::New()->MaterialColor(end, name, false));
}

// ---------------------------------------------------------------------------
// TweenMath

Color TweenMath::LerpUnclamped(Color start, Color change, float t)
{
    // The second argument is the difference to cover, not the end value. Going from 2 to 10 needs
    // a change of 8: t = 0.5 gives 6, t = 1 gives 10 and t = 1.25 overshoots to 12. Passing 10 as
    // the change would give 12 at t = 1. Alpha is treated like the other channels, and no channel
    // is held to the range 0 to 1.
    return Color(start.r + change.r * t, start.g + change.g * t, start.b + change.b * t, start.a + change.a * t);
}
Vector2 TweenMath::LerpUnclamped(Vector2 start, Vector2 change, float t)
{
    return Vector2(start.x + change.x * t, start.y + change.y * t);
}
Vector3 TweenMath::LerpUnclamped(Vector3 start, Vector3 change, float t)
{
    return Vector3(start.x + change.x * t, start.y + change.y * t, start.z + change.z * t);
}
Vector4 TweenMath::LerpUnclamped(Vector4 start, Vector4 change, float t)
{
    return Vector4(start.x + change.x * t, start.y + change.y * t, start.z + change.z * t, start.w + change.w * t);
}

// ---------------------------------------------------------------------------
// PathGizmo

void PathGizmo::Constructor()
{
    label = mrt::StringNew("");
    color = Color(1.0f, 0.0f, 1.0f, 1.0f);
    nodes = NewVector3List();
    // Two nodes at the origin give a new path a first and a last point to move apart.
    Vector3ListAdd(nodes, Vector3(0.0f, 0.0f, 0.0f));
    Vector3ListAdd(nodes, Vector3(0.0f, 0.0f, 0.0f));
    flag = false;
    hidden = false;
    resolution = 50;
}

void PathGizmo::OnDrawGizmos()
{
    if (hidden)
        return;
    // The spline is rebuilt from the node list on each call, so a moved or added node shows at the
    // next draw with no cache to invalidate.
    Spline* spline = Spline::New(nodes, false);
    // The gizmo colour is shared drawing state, so it has to be set before the spline draws.
    QuarnEngine::Gizmos::set_color(color);
    spline->DrawGizmos(float(resolution));
}

// ---------------------------------------------------------------------------
// Registration

using Transform3 = Tween* (*)(Transform*, float, Vector3, bool);

MRT_CLASS(TweenShortcuts, mrt::Object, GameLiterals::kImage, "", "TweenShortcuts")
{
    c.Method<&TweenShortcuts::ToPosition>("ToPosition");
    c.Method<&TweenShortcuts::ToLocalPosition>("ToLocalPosition");
    // ToScale is overloaded, so its address alone is ambiguous; the cast picks one overload. Both
    // are registered under the same name and differ by signature.
    c.Method<static_cast<Transform3>(&TweenShortcuts::ToScale)>("ToScale");
    c.Method<static_cast<Tween* (*)(Transform*, float, float, bool)>(&TweenShortcuts::ToScale)>("ToScale");
    c.Method<&TweenShortcuts::ToRawEulerAngles>("ToRawEulerAngles");
    c.Method<&TweenShortcuts::ToShake>("ToShake");
    c.Method<&TweenShortcuts::ToMaterialColor>("ToMaterialColor");
    c.Method<&TweenShortcuts::FromPosition>("FromPosition");
    c.Method<&TweenShortcuts::FromLocalPosition>("FromLocalPosition");
    c.Method<&TweenShortcuts::FromScale>("FromScale");
    c.Method<&TweenShortcuts::FromRawEulerAngles>("FromRawEulerAngles");
    c.Method<&TweenShortcuts::FromMaterialColor>("FromMaterialColor");
}

MRT_CLASS(TweenMath, mrt::Object, GameLiterals::kImage, "", "TweenMath")
{
    // The four overloads share one managed name, and each cast selects the one for its value type.
    c.Method<static_cast<Color (*)(Color, Color, float)>(&TweenMath::LerpUnclamped)>("LerpUnclamped");
    c.Method<static_cast<Vector2 (*)(Vector2, Vector2, float)>(&TweenMath::LerpUnclamped)>("LerpUnclamped");
    c.Method<static_cast<Vector3 (*)(Vector3, Vector3, float)>(&TweenMath::LerpUnclamped)>("LerpUnclamped");
    c.Method<static_cast<Vector4 (*)(Vector4, Vector4, float)>(&TweenMath::LerpUnclamped)>("LerpUnclamped");
}

MRT_CLASS(PathGizmo, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PathGizmo")
{
    c.Field("label", &PathGizmo::label);
    c.Field("color", &PathGizmo::color);
    c.Field("nodes", &PathGizmo::nodes);
    c.Field("flag", &PathGizmo::flag);
    c.Field("hidden", &PathGizmo::hidden);
    c.Field("resolution", &PathGizmo::resolution);
    c.Method<&PathGizmo::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PathGizmo::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}
} // namespace Game
