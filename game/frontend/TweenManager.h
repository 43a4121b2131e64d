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
