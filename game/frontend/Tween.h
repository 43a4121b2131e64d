#pragma once
// Tweens: TweenBase holds the timing shared by every tween (iterations,
// ping-pong, reversal, state, handlers); Tween animates the properties of one
// target object after an optional delay.
#include "game/frontend/TweenProperty.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtCoroutine.h"

namespace Game
{
enum class TweenState : int32_t { Running = 0, Paused = 1, Complete = 2, Destroyed = 3 };
enum class LoopType : int32_t { Restart = 0, PingPong = 1 };
enum class UpdateType : int32_t { Update = 0, LateUpdate = 1, FixedUpdate = 2, WallClock = 3 };
enum class DuplicatePropertyRule : int32_t { Allow = 0, RemoveFromRunning = 1, RejectNew = 2 };
enum class TweenLogLevel : int32_t { Off = 0, Info = 1, Warnings = 2, Errors = 3 };

struct TweenBase;
struct TweenConfig;
using TweenHandler = mrt::corlib::Action1<TweenBase*>;
using TweenPropertyList = mrt::corlib::List<TweenProperty*>;

struct TweenBase : mrt::Object
{
    int32_t id;
    bool initialised;
    bool completionReported;
    float iterationTime;
    float totalTime;
    bool returning;
    int32_t completedIterations;
    TweenHandler* initHandler;
    TweenHandler* completeHandler;
    TweenState state;
    float duration;
    float totalDuration;
    float timeScale;
    UpdateType updateType;
    LoopType loopType;
    int32_t iterations;
    bool removeWhenComplete;
    bool reversed;

    // Virtual operations in slot order; IsValid, RemoveTweenProperty,
    // ContainsTweenProperty, AllTweenProperties and Rewind are abstract.
    void OnInit();
    void OnComplete();
    bool Step(float delta);
    void Destroy();
    void Finish();
    void GoTo(float time);

    void Pause() { state = TweenState::Paused; }
    void Play() { state = TweenState::Running; }
    void PlayForward();
    void PlayBackwards();
    void Restart();
    void Reverse() { reversed = !reversed; }
    void GoToAndPlay(float time);
    mrt::corlib::IEnumerator* WaitForCompletion();

    // Accessors of the managed properties.
    TweenState get_state() const { return state; }
    void set_state(TweenState value) { state = value; }
    float get_duration() const { return duration; }
    void set_duration(float value) { duration = value; }
    float get_totalDuration() const { return totalDuration; }
    void set_totalDuration(float value) { totalDuration = value; }
    float get_timeScale() const { return timeScale; }
    void set_timeScale(float value) { timeScale = value; }
    UpdateType get_updateType() const { return updateType; }
    void set_updateType(UpdateType value) { updateType = value; }
    LoopType get_loopType() const { return loopType; }
    void set_loopType(LoopType value) { loopType = value; }
    int32_t get_iterations() const { return iterations; }
    void set_iterations(int32_t value) { iterations = value; }
    bool get_removeWhenComplete() const { return removeWhenComplete; }
    void set_removeWhenComplete(bool value) { removeWhenComplete = value; }
    bool get_reversed() const { return reversed; }
    void set_reversed(bool value) { reversed = value; }
    float get_totalTime() const { return totalTime; }
    bool get_returning() const { return returning; }
    int32_t get_completedIterations() const { return completedIterations; }
    void set_initHandler(TweenHandler* value) { initHandler = value; }
    void set_completeHandler(TweenHandler* value) { completeHandler = value; }

    // Calls through the class's virtual table.
    static void CallOnInit(TweenBase* tween);
    static void CallOnComplete(TweenBase* tween);
    static bool CallStep(TweenBase* tween, float delta);
    static bool CallIsValid(TweenBase* tween);
    static bool CallRemoveTweenProperty(TweenBase* tween, TweenProperty* property);
    static bool CallContainsTweenProperty(TweenBase* tween, TweenProperty* property);
    static TweenPropertyList* CallAllTweenProperties(TweenBase* tween);
    static void CallDestroy(TweenBase* tween);
    static void CallRewind(TweenBase* tween);
    static void CallFinish(TweenBase* tween);
    static void CallGoTo(TweenBase* tween, float time);

protected:
    // The shared timing step: advances the clocks and sets Complete at the end.
    void BaseStep(float delta);
    // Applies the time of one step to what the tween animates (no-op here).
    // Calls the completion handler once after the step that completed.
    bool ReportCompletion();
};

struct Tween : TweenBase
{
    float delayElapsed;
    bool delayDone;
    TweenPropertyList* properties;
    EaseType easeType;
    mrt::Object* target;
    float delay;
    bool isFrom;

    // A tween of the target from the configuration (which must be present);
    // the override, when given, replaces the configured completion handler.
    static Tween* New(mrt::Object* target, float duration, TweenConfig* config, TweenHandler* completeHandlerOverride);

    void OnInit();
    bool Step(float delta);
    bool IsValid() { return target != nullptr; }
    bool RemoveTweenProperty(TweenProperty* property);
    bool ContainsTweenProperty(TweenProperty* property);
    TweenPropertyList* AllTweenProperties() { return properties; }
    void Destroy();
    void Rewind();
    void Finish();
    void GoTo(float time);

    void AddTweenProperty(TweenProperty* property);
    void ClearTweenProperties();
    void SetEaseType(EaseType ease);
    void RewindKeepingDelay(bool skipDelay);

    mrt::Object* get_target() const { return target; }
    void set_target(mrt::Object* value) { target = value; }
    float get_delay() const { return delay; }
    void set_delay(float value) { delay = value; }
    bool get_isFrom() const { return isFrom; }
    void set_isFrom(bool value) { isFrom = value; }
    EaseType get_easeType() const { return easeType; }

private:
    int32_t IndexOfEqual(TweenProperty* property);
};
} // namespace Game
