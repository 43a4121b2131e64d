/*
 * Keeps one list of registered tweens and moves them on from the engine's callbacks. A tween
 * enters through AddTween, which refuses invalid and already listed ones, and RunPass then steps
 * the running tweens whose update type matches the pass. Three passes come from Update, LateUpdate
 * and FixedUpdate, the fourth from a coroutine that measures real time. The list, the settings and
 * the driver instance are static, so a driver component must have run Awake before a tween is
 * added. The driver is switched off when the last tween leaves and on again by AddTween.
 */
#include "game/frontend/TweenManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenGroup.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace
{
mrt::String* MessageText(const char* text, mrt::Object* about)
{
    static mrt::String* s_Format = nullptr;
    if (s_Format == nullptr)
        s_Format = mrt::StringNew("{0}{1}");
    return mrt::StringFormat2(s_Format, mrt::StringNew(text), about);
}

// A message that is exactly a String serves as the format for the arguments. Another kind of
// object, or null, is passed through as it is and the arguments are ignored.
mrt::Object* Composite(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments)
{
    if (message != nullptr && message->klass == mrt::GetClass<mrt::String>())
        return mrt::StringFormat(static_cast<mrt::String*>(message), arguments);
    return message;
}

// Turns a missing driver into a NullReferenceException; the instance is set by Awake, not by the
// static constructor.
TweenManager* CheckedInstance()
{
    TweenManager* instance = TweenManager::Statics().instance;
    if (instance == nullptr)
        mrt::RaiseNullReference();
    return instance;
}
} // namespace

void LogTweenMessage(TweenLogLevel level, const char* text, mrt::Object* about)
{
    mrt::String* message = MessageText(text, about);
    switch (level)
    {
        case TweenLogLevel::Errors: QuarnEngine::Debug::LogError(message); break;
        case TweenLogLevel::Warnings: QuarnEngine::Debug::LogWarning(message); break;
        default: QuarnEngine::Debug::Log(message); break;
    }
}

// Runs the class constructor first, so a caller finds the defaults and the tween list in place
// whichever static method is used first.
TweenManagerStatics& TweenManager::Statics()
{
    mrt::Class* klass = mrt::GetClass<TweenManager>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<TweenManagerStatics>(klass);
}

void TweenManager::StaticConstructor()
{
    // Fetches the storage directly, because Statics() would ask for this same constructor again
    // while it is still running.
    TweenManagerStatics& s = *mrt::StaticFields<TweenManagerStatics>(mrt::GetClass<TweenManager>());
    s.defaultEaseType = EaseType::Linear;
    s.defaultLoopType = LoopType::Restart;
    s.defaultUpdateType = UpdateType::Update;
    s.duplicatePropertyRule = DuplicatePropertyRule::Allow;
    s.logLevel = TweenLogLevel::Warnings;
    s.validateTargetsEachStep = true;
    s.tweens = NewList<TweenBase>();
}

Tween* TweenManager::To(mrt::Object* target, float duration, TweenConfig* config)
{
    // The tween is returned even when AddTween turned it down, so a returned tween is no proof
    // that it is registered.
    Tween* tween = Tween::New(target, duration, config, nullptr);
    AddTween(tween);
    return tween;
}

Tween* TweenManager::From(mrt::Object* target, float duration, TweenConfig* config)
{
    if (config == nullptr)
        mrt::RaiseNullReference();
    // The flag is set on the caller's own config object and stays set, so a later To with the same
    // object hands over a from-config as well.
    config->isFrom = true;
    return To(target, duration, config);
}

void TweenManager::AddTween(TweenBase* tween)
{
    if (tween == nullptr)
        mrt::RaiseNullReference();
    TweenManagerStatics& s = Statics();
    if (!TweenBase::CallIsValid(tween))
    {
        LogTweenMessage(TweenLogLevel::Info, GameLiterals::kTweenInvalid, tween);
        return;
    }
    // A second entry for the same tween would make RunPass step it twice in one pass, at double
    // speed.
    if (ListIndexOf(s.tweens, tween) >= 0)
    {
        LogTweenMessage(TweenLogLevel::Errors, GameLiterals::kTweenAlreadyAdded, tween);
        return;
    }
    Tween* single = static_cast<Tween*>(mrt::IsInstance(tween, mrt::GetClass<Tween>()));
    if (s.duplicatePropertyRule != DuplicatePropertyRule::Allow && single != nullptr)
    {
        // Must come before ListAdd: the search for running tweens with this target would otherwise
        // find the new tween itself and see its own properties as duplicates.
        if (ResolveDuplicateProperties(single))
        {
            LogTweenMessage(TweenLogLevel::Errors, GameLiterals::kTweenDuplicateRejected, tween);
            return;
        }
        if (!TweenBase::CallIsValid(tween))
        {
            LogTweenMessage(TweenLogLevel::Errors, GameLiterals::kTweenInvalidAfterDuplicates, tween);
            return;
        }
    }
    // The tween is listed before the coroutine can start, because the wall-clock pass ends itself
    // when it finds the list empty.
    ListAdd(s.tweens, tween);
    TweenManager* instance = CheckedInstance();
    if (!instance->get_enabled())
        instance->set_enabled(true);
    // A from-tween takes its first step now, with no time gone by, instead of waiting for the next
    // pass. A paused one is left alone.
    if (single != nullptr && single->isFrom && single->state != TweenState::Paused)
        TweenBase::CallStep(single, 0.0f);
    // One coroutine serves the wall-clock tweens together; the flag keeps a second one from
    // stepping them again.
    if (!instance->independentPassRunning && tween->updateType == UpdateType::WallClock)
        instance->StartCoroutine(instance->IndependentPass());
}

bool TweenManager::RemoveTween(TweenBase* tween)
{
    TweenManagerStatics& s = Statics();
    const int32_t index = ListIndexOf(s.tweens, tween);
    if (index < 0)
        return false;
    ListRemoveAt(s.tweens, index);
    // With no tweens left the update callbacks have nothing to do, so the component is disabled
    // until AddTween enables it again.
    if (ListCount(s.tweens) == 0)
        CheckedInstance()->set_enabled(false);
    return true;
}

// Gives null, not an empty list, when no tween has the id, whereas TweensWithTarget gives an empty
// list. Tweens inside groups are not searched.
mrt::corlib::List<TweenBase*>* TweenManager::TweensWithId(int32_t id)
{
    TweenList* tweens = Statics().tweens;
    mrt::corlib::List<TweenBase*>* found = nullptr;
    for (int32_t i = 0; i < ListCount(tweens); ++i)
    {
        TweenBase* tween = ListAt(tweens, i);
        if (tween->id != id)
            continue;
        if (found == nullptr)
            found = NewList<TweenBase>();
        ListAdd(found, tween);
    }
    return found;
}

SingleTweenList* TweenManager::TweensWithTarget(mrt::Object* target, bool lookInsideGroups)
{
    TweenList* tweens = Statics().tweens;
    SingleTweenList* found = NewList<Tween>();
    for (int32_t i = 0; i < ListCount(tweens); ++i)
    {
        TweenBase* tween = ListAt(tweens, i);
        if (auto* single = static_cast<Tween*>(mrt::IsInstance(tween, mrt::GetClass<Tween>())))
        {
            if (single->target == target)
                ListAdd(found, single);
        }
        else if (lookInsideGroups)
        {
            if (auto* group = static_cast<TweenGroup*>(mrt::IsInstance(tween, mrt::GetClass<TweenGroup>())))
            {
                // Admit takes a tween away from the driver when it enters a group, so the group
                // has to be asked for it.
                SingleTweenList* inner = group->TweensWithTarget(target);
                for (int32_t k = 0; k < ListCount(inner); ++k)
                    ListAdd(found, ListAt(inner, k));
            }
        }
    }
    return found;
}

void TweenManager::KillAllTweensWithTarget(mrt::Object* target)
{
    // The search fills a list of its own, so the loop is not upset when destroying a tween changes
    // the driver's list.
    SingleTweenList* found = TweensWithTarget(target, true);
    for (int32_t i = 0; i < ListCount(found); ++i)
        TweenBase::CallDestroy(ListAt(found, i));
}

// True means that the new tween must not be added, which happens under RejectNew alone. Under
// RemoveFromRunning the running tween gives up the property and the new one goes ahead.
bool TweenManager::ResolveDuplicateProperties(Tween* tween)
{
    const TweenManagerStatics& s = Statics();
    SingleTweenList* running = TweensWithTarget(tween->target, false);
    TweenPropertyList* added = TweenBase::CallAllTweenProperties(tween);
    for (int32_t r = 0; r < ListCount(running); ++r)
    {
        Tween* other = ListAt(running, r);
        for (int32_t p = 0; p < ListCount(added); ++p)
        {
            TweenProperty* property = ListAt(added, p);
            if (!TweenBase::CallContainsTweenProperty(other, property))
                continue;
            if (s.duplicatePropertyRule == DuplicatePropertyRule::RejectNew)
                return true;
            if (s.duplicatePropertyRule == DuplicatePropertyRule::RemoveFromRunning)
                TweenBase::CallRemoveTweenProperty(other, property);
            return false;
        }
    }
    return false;
}

void TweenManager::RunPass(UpdateType updateType, float delta)
{
    TweenList* tweens = Statics().tweens;
    const int32_t count = ListCount(tweens);
    if (count == 0)
        return;
    // Walks from the back, so removing the tween at n leaves the indices still to be visited
    // unchanged.
    for (int32_t n = count - 1; n >= 0; --n)
    {
        // A handler may have removed several tweens: continue from the new
        // last index rather than reading past the end.
        const int32_t now = ListCount(tweens);
        if (n >= now)
        {
            // The loop's own decrement turns this into the last valid index. With n at 3 and two
            // tweens left, n becomes 2 and then 1; with none left it becomes 0, then -1, and the
            // loop ends.
            n = now;
            continue;
        }
        TweenBase* tween = ListAt(tweens, n);
        if (tween->updateType != updateType || tween->state != TweenState::Running)
            continue;
        const bool completed = TweenBase::CallStep(tween, delta * tween->timeScale);
        // A completed tween that is neither destroyed nor marked for removal stays in the list.
        if (completed && (tween->state == TweenState::Destroyed || tween->removeWhenComplete))
        {
            RemoveTween(tween);
            TweenBase::CallDestroy(tween);
        }
    }
}

float TweenManager::StepStillToCome(TweenBase* tween)
{
    if (tween == nullptr || tween->state != TweenState::Running)
        return 0.0f;
    float step = 0.0f;
    switch (tween->updateType)
    {
    case UpdateType::WallClock:
        // Without a running coroutine there is no current pass time to measure from, so the step
        // stays 0.
        if (TweenManager* driver = Statics().instance; driver != nullptr && driver->independentPassRunning)
            step = QuarnEngine::Time::get_realtimeSinceStartup() - driver->wallClockPassTime;
        break;
    case UpdateType::Update:
    case UpdateType::LateUpdate:
        step = QuarnEngine::Time::get_deltaTime();
        break;
    default:
        break;
    }
    return step > 0.0f ? step * tween->timeScale : 0.0f;
}

bool TweenManager::EndsThisFrame(TweenBase* tween)
{
    // A tween without an end (endless iterations) never ends.
    if (tween == nullptr || tween->iterations < 0)
        return false;
    // The step that ends a delay moves nothing yet.
    if (auto* single = static_cast<Tween*>(mrt::IsInstance(tween, mrt::GetClass<Tween>())))
        if (!single->delayDone && single->delayElapsed < single->delay)
            return false;
    // The sum the step itself makes, rounded as it rounds it.
    const float step = StepStillToCome(tween);
    // At totalTime 0.98 with a step of 0.03, a tween of 1.0 s ends this frame, since 1.01 reaches
    // the duration. A reversed one at 0.02 ends too, because 0.02 - 0.03 is below 0.
    return tween->reversed ? tween->totalTime - step <= 0.0f : tween->totalTime + step >= tween->totalDuration;
}

void TweenManager::LogInfo(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments)
{
    QuarnEngine::Debug::Log(Composite(message, arguments));
}

void TweenManager::LogWarning(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments)
{
    const TweenLogLevel level = Statics().logLevel;
    if (level != TweenLogLevel::Off && level != TweenLogLevel::Info)
        QuarnEngine::Debug::LogWarning(Composite(message, arguments));
}

void TweenManager::LogError(mrt::Object* message, mrt::ArrayOf<mrt::Object*>* arguments)
{
    const TweenLogLevel level = Statics().logLevel;
    if (level != TweenLogLevel::Off && level != TweenLogLevel::Info && level != TweenLogLevel::Warnings)
        QuarnEngine::Debug::LogError(Composite(message, arguments));
}

// The driver that woke last becomes the one that AddTween and RemoveTween work with.
void TweenManager::Awake() { Statics().instance = this; }

void TweenManager::Update()
{
    if (ListCount(Statics().tweens) != 0)
        RunPass(UpdateType::Update, QuarnEngine::Time::get_deltaTime());
}

void TweenManager::LateUpdate()
{
    if (ListCount(Statics().tweens) != 0)
        RunPass(UpdateType::LateUpdate, QuarnEngine::Time::get_deltaTime());
}

void TweenManager::FixedUpdate()
{
    if (ListCount(Statics().tweens) != 0)
        RunPass(UpdateType::FixedUpdate, QuarnEngine::Time::get_deltaTime());
}

namespace
{
// The wall-clock pass. It measures the engine's real-time clock, which is
// monotonic, so a change of the device's date and time cannot make tweens
// jump or run backwards.
mrt::Coroutine IndependentPassBody(TweenManager* driver)
{
    driver->independentPassRunning = true;
    // Reading the clock before the loop keeps the first delta near zero instead of the whole time
    // since start-up.
    float previous = QuarnEngine::Time::get_realtimeSinceStartup();
    driver->wallClockPassTime = previous;
    for (;;)
    {
        if (ListCount(TweenManager::Statics().tweens) == 0)
        {
            // Cleared before the coroutine ends, so that AddTween can start a new one. The whole
            // list must be empty for this; tweens of other update types keep the pass alive.
            driver->independentPassRunning = false;
            co_return;
        }
        const float now = QuarnEngine::Time::get_realtimeSinceStartup();
        const float delta = now - previous;
        previous = now;
        // Recorded before the tweens run, so a handler that asks StepStillToCome gets the time
        // since this pass, not the one before.
        driver->wallClockPassTime = now;
        TweenManager::RunPass(UpdateType::WallClock, delta);
        co_yield nullptr;
    }
}
} // namespace

mrt::corlib::IEnumerator* TweenManager::IndependentPass()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(IndependentPassBody(this).Get());
}

MRT_LIST_INSTANCE(Game::TweenBase*)
MRT_LIST_INSTANCE(Game::Tween*)

MRT_CLASS(TweenManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TweenManager")
{
    c.StaticField("defaultEaseType", &TweenManagerStatics::defaultEaseType);
    c.StaticField("defaultLoopType", &TweenManagerStatics::defaultLoopType);
    c.StaticField("defaultUpdateType", &TweenManagerStatics::defaultUpdateType);
    c.StaticField("duplicatePropertyRule", &TweenManagerStatics::duplicatePropertyRule);
    c.StaticField("logLevel", &TweenManagerStatics::logLevel);
    c.StaticField("validateTargetsEachStep", &TweenManagerStatics::validateTargetsEachStep);
    c.StaticField("tweens", &TweenManagerStatics::tweens);
    c.StaticField("instance", &TweenManagerStatics::instance, mrt::kFieldPrivate);
    // Kept out of serialization, since a flag restored as true with no coroutine behind it would
    // stop AddTween from starting the wall-clock pass.
    c.Field("independentPassRunning", &TweenManager::independentPassRunning,
            mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("wallClockPassTime", &TweenManager::wallClockPassTime, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticConstructor<&TweenManager::StaticConstructor>();
    c.Method<&TweenManager::get_instance>("get_instance");
    c.Method<&TweenManager::To>("To");
    c.Method<&TweenManager::From>("From");
    c.Method<&TweenManager::AddTween>("AddTween");
    c.Method<&TweenManager::RemoveTween>("RemoveTween");
    c.Method<&TweenManager::TweensWithId>("TweensWithId");
    c.Method<&TweenManager::TweensWithTarget>("TweensWithTarget");
    c.Method<&TweenManager::KillAllTweensWithTarget>("KillAllTweensWithTarget");
    c.Method<&TweenManager::ResolveDuplicateProperties>("ResolveDuplicateProperties");
    c.Method<&TweenManager::RunPass>("RunPass");
    c.Method<&TweenManager::LogInfo>("LogInfo");
    c.Method<&TweenManager::LogWarning>("LogWarning");
    c.Method<&TweenManager::LogError>("LogError");
    c.Method<&TweenManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&TweenManager::Update>("Update", mrt::kMethodPrivate);
    c.Method<&TweenManager::LateUpdate>("LateUpdate", mrt::kMethodPrivate);
    c.Method<&TweenManager::FixedUpdate>("FixedUpdate", mrt::kMethodPrivate);
    c.Method<&TweenManager::IndependentPass>("IndependentPass", mrt::kMethodPrivate);
}
} // namespace Game
