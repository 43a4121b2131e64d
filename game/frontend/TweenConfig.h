/*
 * Gathers what Tween::New needs into one object. A call either changes the property list or
 * overwrites one or two fields, so the setters can come in any order and the last value wins.
 * Constructor has to run before the property calls, which New takes care of.
 */
#pragma once
// A tween before it exists: the properties to animate and the timing
// settings, built by chained calls that return the configuration itself.
#include "game/frontend/Tween.h"
#include "game/frontend/TweenMemberProperties.h"
#include "game/frontend/TweenPathProperties.h"

namespace Game
{
struct TweenConfig : mrt::Object
{
    // Created by Constructor and then kept for the life of the object: the methods of this class
    // change its contents but do not replace it.
    TweenPropertyList* properties;
    int32_t id;
    float delay;
    int32_t iterations;
    // A whole number here, although TweenBase keeps its time scale as a float, so these settings
    // cannot express a fractional speed.
    int32_t timeScale;
    LoopType loopType;
    EaseType easeType;
    bool startPaused;
    UpdateType updateType;
    bool isFrom;
    TweenHandler* completeHandler;
    TweenHandler* initHandler;

    // A configuration with the driver's current default loop, ease and
    // update types.
    static TweenConfig* New();
    // Also registered as the managed constructor, so it must set up everything the builder calls
    // rely on without help from New.
    void Constructor();

    TweenConfig* Position(QuarnEngine::Vector3 end, bool relative);
    TweenConfig* LocalPosition(QuarnEngine::Vector3 end, bool relative);
    TweenConfig* Scale(QuarnEngine::Vector3 end, bool relative);
    TweenConfig* Scale(float end, bool relative);
    TweenConfig* EulerAngles(QuarnEngine::Vector3 end, bool relative);
    TweenConfig* LocalEulerAngles(QuarnEngine::Vector3 end, bool relative);
    TweenConfig* RawEulerAngles(QuarnEngine::Vector3 end, bool relative);
    TweenConfig* PositionPath(Spline* path, bool relative, LookAtType lookAtType, QuarnEngine::Transform* lookTarget);
    TweenConfig* ScalePath(Spline* path, bool relative);
    TweenConfig* Shake(QuarnEngine::Vector3 magnitude, int32_t shakeType, int32_t frameMod, bool local);
    TweenConfig* MaterialColor(QuarnEngine::Color end, MaterialColorName name, bool relative);

    TweenConfig* FloatMember(mrt::String* member, float end, bool relative);
    TweenConfig* IntMember(mrt::String* member, int32_t end, bool relative);
    TweenConfig* Vector2Member(mrt::String* member, QuarnEngine::Vector2 end, bool relative);
    TweenConfig* Vector3Member(mrt::String* member, QuarnEngine::Vector3 end, bool relative);
    TweenConfig* Vector4Member(mrt::String* member, QuarnEngine::Vector4 end, bool relative);
    TweenConfig* ColorMember(mrt::String* member, QuarnEngine::Color end, bool relative);
    TweenConfig* Vector3XMember(mrt::String* member, float end, bool relative);
    TweenConfig* Vector3YMember(mrt::String* member, float end, bool relative);
    TweenConfig* Vector3ZMember(mrt::String* member, float end, bool relative);
    TweenConfig* Vector3PathMember(mrt::String* member, Spline* path, bool relative);

    // Accepts a property built by the caller, for kinds that have no call of their own above.
    TweenConfig* AddProperty(TweenProperty* property);
    TweenConfig* ClearProperties();
    TweenConfig* SetDelay(float seconds);
    TweenConfig* SetIterations(int32_t count);
    TweenConfig* SetIterations(int32_t count, LoopType loop);
    TweenConfig* SetTimeScale(int32_t scale);
    TweenConfig* SetEaseType(EaseType ease);
    TweenConfig* StartPaused();
    TweenConfig* SetUpdateType(UpdateType type);
    TweenConfig* SetIsFrom();
    TweenConfig* OnComplete(TweenHandler* handler);
    TweenConfig* OnInit(TweenHandler* handler);
    TweenConfig* SetId(int32_t value);
    // Returns the list itself, not a copy, so changes made by the caller show up in this
    // configuration.
    TweenPropertyList* Properties() { return properties; }
};
} // namespace Game
