#pragma once
// Tween properties: what a tween animates on its target. TweenProperty is the
// common base (owner, ease curve, relative flag, equality); the transform
// properties move position, scale and Euler angles, the material colour
// property fades a shader colour and the shake property jitters a transform.
#include "game/frontend/EaseFunctions.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
struct Tween;

struct TweenProperty : mrt::Object
{
    bool isInitialized;
    bool isRelative;
    Tween* ownerTween;
    EaseFunction* easeFunction;

    // Virtual operations, in slot order after System.Object's.
    void Init(Tween* owner);
    bool ValidateTarget(mrt::Object*) { return true; }
    // Tick and PrepareForUse are abstract.

    bool Equals(mrt::Object* other);
    void SetEaseType(int32_t easeType);
    TweenProperty* Clone();
    bool IsInitialized() const { return isInitialized; }

    // Calls through the class's virtual table.
    static void CallInit(TweenProperty* property, Tween* owner);
    static bool CallValidateTarget(TweenProperty* property, mrt::Object* target);
    static void CallTick(TweenProperty* property, float elapsed);
    static void CallPrepareForUse(TweenProperty* property);
    static bool CallEquals(TweenProperty* property, mrt::Object* other);

protected:
    void Construct(bool relative) { isRelative = relative; }
    // The eased fraction of the owner's duration at the elapsed time.
    float EasedFraction(float elapsed);
    bool OwnerIsFrom();
    mrt::Object* OwnerTarget();
};

struct Vector3TweenProperty : TweenProperty
{
    QuarnEngine::Transform* target;
    QuarnEngine::Vector3 configuredEndValue;
    QuarnEngine::Vector3 startValue;
    QuarnEngine::Vector3 endValue;
    QuarnEngine::Vector3 changeValue;

    bool ValidateTarget(mrt::Object* candidate);
    void ComputeChange();
    void ResetWithNewEndValue(QuarnEngine::Vector3 value);

protected:
    void Construct(QuarnEngine::Vector3 end, bool relative);
    // Steps 1 to 3 of preparing: the target, then start and end from the
    // current value (swapped in from-mode).
    void CaptureStartAndEnd(QuarnEngine::Vector3 current);
    QuarnEngine::Transform* CheckedTarget();
    QuarnEngine::Vector3 ValueAt(float elapsed);
};

struct PositionProperty : Vector3TweenProperty
{
    bool useLocal;

    static PositionProperty* New(QuarnEngine::Vector3 end, bool relative, bool local);
    bool get_useLocal() const { return useLocal; }
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

struct ScaleProperty : Vector3TweenProperty
{
    static ScaleProperty* New(QuarnEngine::Vector3 end, bool relative);
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

struct RawEulerAnglesProperty : Vector3TweenProperty
{
    bool useLocal;

    static RawEulerAnglesProperty* New(QuarnEngine::Vector3 end, bool relative, bool local);
    bool get_useLocal() const { return useLocal; }
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

struct EulerAnglesProperty : Vector3TweenProperty
{
    bool useLocal;

    static EulerAnglesProperty* New(QuarnEngine::Vector3 end, bool relative, bool local);
    bool get_useLocal() const { return useLocal; }
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

struct ColorTweenProperty : TweenProperty
{
    QuarnEngine::Material* material;
    QuarnEngine::Color configuredEndValue;
    QuarnEngine::Color startValue;
    QuarnEngine::Color endValue;
    QuarnEngine::Color changeValue;

    bool ValidateTarget(mrt::Object* candidate);
    void Init(Tween* owner);
    void ComputeChange();
};

// The shader colour a material colour property animates; the names are the
// game's literals (GameLiterals::kMaterialColorNames).
enum class MaterialColorName : int32_t
{
    Color = 0,
    SpecColor = 1,
    Emission = 2,
    ReflectColor = 3,
    TintColor = 4,
};

// The shader colour-property name of a selector; an unknown selector names
// the main colour.
mrt::String* MaterialColorPropertyName(MaterialColorName name);

struct MaterialColorProperty : ColorTweenProperty
{
    mrt::String* colorPropertyName;

    static MaterialColorProperty* New(MaterialColorName name, QuarnEngine::Color end, bool relative);
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
};

enum ShakeType : int32_t
{
    ShakePosition = 1,
    ShakeScale = 2,
    ShakeEulerAngles = 4,
};

struct ShakeProperty : TweenProperty
{
    QuarnEngine::Transform* target;
    QuarnEngine::Vector3 shakeMagnitude;
    QuarnEngine::Vector3 basePosition;
    QuarnEngine::Vector3 baseScale;
    QuarnEngine::Vector3 baseEulerAngles;
    int32_t shakeType;
    int32_t frameCounter;
    int32_t frameMod;
    bool useLocal;

    static ShakeProperty* New(QuarnEngine::Vector3 magnitude, int32_t type, int32_t frameInterval, bool local);
    bool get_useLocal() const { return useLocal; }
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
    bool Equals(mrt::Object* other);
    QuarnEngine::Vector3 RandomOffset(float factor);
};
} // namespace Game
