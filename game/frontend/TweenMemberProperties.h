#pragma once
// Tween properties that drive a member of any object by the member's name:
// a float, int, Vector2, Vector3, Vector4 or Color property, one axis of a
// Vector3 property, or a Vector3 property moved along a spline. Two of them
// conflict when they name the same member, whatever their value types.
#include "game/frontend/Spline.h"
#include "game/frontend/TweenProperty.h"
#include "game/gameplay/MemberAccess.h"
#include "scriptapi/math/Vector2.h"
#include "scriptapi/math/Vector4.h"

namespace Game
{
struct NamedMemberProperty : mrt::Interface
{
    // The member name of a property that implements the interface, else none.
    static bool Implements(mrt::Object* property);
    static mrt::String* MemberNameOf(mrt::Object* property);
};

#define GAME_NAMED_MEMBER_ACCESSORS                                                                                    \
    mrt::String* get_memberName() { return memberName; }                                                              \
    void set_memberName(mrt::String* value) { memberName = value; }

struct FloatMemberProperty : TweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;
    float configuredEndValue;
    float startValue;
    float endValue;
    float changeValue;

    static FloatMemberProperty* New(mrt::String* member, float end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};

struct IntMemberProperty : TweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;
    int32_t configuredEndValue;
    int32_t startValue;
    int32_t endValue;
    int32_t changeValue;

    static IntMemberProperty* New(mrt::String* member, int32_t end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};

struct Vector2MemberProperty : TweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;
    QuarnEngine::Vector2 configuredEndValue;
    QuarnEngine::Vector2 startValue;
    QuarnEngine::Vector2 endValue;
    QuarnEngine::Vector2 changeValue;

    static Vector2MemberProperty* New(mrt::String* member, QuarnEngine::Vector2 end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};

struct Vector3MemberProperty : Vector3TweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;

    static Vector3MemberProperty* New(mrt::String* member, QuarnEngine::Vector3 end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};

struct Vector4MemberProperty : TweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;
    QuarnEngine::Vector4 configuredEndValue;
    QuarnEngine::Vector4 startValue;
    QuarnEngine::Vector4 endValue;
    QuarnEngine::Vector4 changeValue;

    static Vector4MemberProperty* New(mrt::String* member, QuarnEngine::Vector4 end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};

struct ColorMemberProperty : ColorTweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;

    static ColorMemberProperty* New(mrt::String* member, QuarnEngine::Color end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};

// One axis of a Vector3 member (x here; the y and z classes below); the
// other two axes are read back on every tick and written as they are.
struct Vector3XMemberProperty : Vector3TweenProperty
{
    mrt::String* memberName;
    MemberAccessor* setter;
    MemberAccessor* getter;
    float axisConfiguredEndValue;
    float axisStartValue;
    float axisEndValue;
    float axisChangeValue;

    static Vector3XMemberProperty* New(mrt::String* member, float end, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);

protected:
    void ConstructAxis(mrt::String* member, float end, bool relative);
    void PrepareAxis(int axis);
    void TickAxis(int axis, float elapsed);
};

struct Vector3YMemberProperty : Vector3XMemberProperty
{
    static Vector3YMemberProperty* New(mrt::String* member, float end, bool relative);
    void PrepareForUse() { PrepareAxis(1); }
    void Tick(float elapsed) { TickAxis(1, elapsed); }
};

struct Vector3ZMemberProperty : Vector3XMemberProperty
{
    static Vector3ZMemberProperty* New(mrt::String* member, float end, bool relative);
    void PrepareForUse() { PrepareAxis(2); }
    void Tick(float elapsed) { TickAxis(2, elapsed); }
};

// A Vector3 member moved along a spline at constant speed.
struct Vector3PathMemberProperty : TweenProperty
{
    MemberAccessor* setter;
    Spline* path;
    QuarnEngine::Vector3 startValue;
    mrt::String* memberName;

    static Vector3PathMemberProperty* New(mrt::String* member, Spline* path, bool relative);
    GAME_NAMED_MEMBER_ACCESSORS
    bool ValidateTarget(mrt::Object* candidate);
    void PrepareForUse();
    void Tick(float elapsed);
};
#undef GAME_NAMED_MEMBER_ACCESSORS
} // namespace Game
