#pragma once
// The tween driver: a script component that owns the registered tweens and
// steps them from the engine's update callbacks and from a wall-clock
// coroutine of its own; also the library's entry point (To, From, kill).
#include "game/frontend/Tween.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
using TweenList = mrt::corlib::List<TweenBase*>;
using SingleTweenList = mrt::corlib::List<Tween*>;

struct TweenManagerStatics
{
    EaseType defaultEaseType;
    LoopType defaultLoopType;
    UpdateType defaultUpdateType;
    DuplicatePropertyRule duplicatePropertyRule;
    TweenLogLevel logLevel;
    bool validateTargetsEachStep;
    TweenList* tweens;
    struct TweenManager* instance;
};

struct TweenManager : QuarnEngine::MonoBehaviour
{
    bool independentPassRunning;
    // The real time of the wall-clock pass's last step.
    float wallClockPassTime;

    // The class-wide settings (static storage of the class).
    static TweenManagerStatics& Statics();
    static void StaticConstructor();
    static TweenManager* get_instance() { return Statics().instance; }

    static Tween* To(mrt::Object* target, float duration, TweenConfig* config);
    static Tween* From(mrt::Object* target, float duration, TweenConfig* config);
    static void AddTween(TweenBase* tween);
    static bool RemoveTween(TweenBase* tween);
    static mrt::corlib::List<TweenBase*>* TweensWithId(int32_t id);
    static SingleTweenList* TweensWithTarget(mrt::Object* target, bool lookInsideGroups);
    static void KillAllTweensWithTarget(mrt::Object* target);
    static bool ResolveDuplicateProperties(Tween* tween);
    static void RunPass(UpdateType updateType, float delta);
    // The time by which the passes still to come in this frame advance the
    // running tween: the wall-clock pass (after the frame's updates) by the
    // real time since its last step, the update and late-update passes by
    // the frame's time; the fixed steps of the frame have run by then.
    static float StepStillToCome(TweenBase* tween);
    // Whether the passes still to come in this frame take the running tween
    // to its end: what it moves is drawn in place at the end of the frame.
    static bool EndsThisFrame(TweenBase* tween);

    static void LogInfo(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments);
    static void LogWarning(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments);
    static void LogError(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments);

    void Awake();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    mrt::corlib::IEnumerator* IndependentPass();
};

// Logs a fixed text followed by the object's text at the given level
// (through the driver's level threshold).
void LogTweenMessage(TweenLogLevel level, const char* text, mrt::Object* about);
} // namespace Game
