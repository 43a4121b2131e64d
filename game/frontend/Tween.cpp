#include "game/frontend/Tween.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include <cmath>
#include <limits>

namespace Game
{
namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

const mrt::MethodInfo* FindTweenMethod(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<TweenBase>(), name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}

#define TWEEN_METHOD(name, count)                                                                                      \
    static const mrt::MethodInfo* s_Method = FindTweenMethod(name, count);                                             \
    return s_Method;
const mrt::MethodInfo* OnInitMethod() { TWEEN_METHOD("OnInit", 0) }
const mrt::MethodInfo* OnCompleteMethod() { TWEEN_METHOD("OnComplete", 0) }
const mrt::MethodInfo* StepMethod() { TWEEN_METHOD("Step", 1) }
const mrt::MethodInfo* IsValidMethod() { TWEEN_METHOD("IsValid", 0) }
const mrt::MethodInfo* RemovePropertyMethod() { TWEEN_METHOD("RemoveTweenProperty", 1) }
const mrt::MethodInfo* ContainsPropertyMethod() { TWEEN_METHOD("ContainsTweenProperty", 1) }
const mrt::MethodInfo* AllPropertiesMethod() { TWEEN_METHOD("AllTweenProperties", 0) }
const mrt::MethodInfo* DestroyMethod() { TWEEN_METHOD("Destroy", 0) }
const mrt::MethodInfo* RewindMethod() { TWEEN_METHOD("Rewind", 0) }
const mrt::MethodInfo* FinishMethod() { TWEEN_METHOD("Finish", 0) }
const mrt::MethodInfo* GoToMethod() { TWEEN_METHOD("GoTo", 1) }
#undef TWEEN_METHOD

// The remainder of a division by a duration; a duration of 0 or less
// leaves no time inside the iteration.
float Remainder(float time, float duration) { return duration > 0.0f ? std::fmod(time, duration) : 0.0f; }
// Whole iterations in a time; a duration of 0 or less counts every
// iteration as done.
int32_t WholeIterations(float time, float duration, int32_t iterations)
{
    if (duration > 0.0f)
    {
        const float q = std::floor(time / duration);
        return q >= float(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(q);
    }
    return iterations > 0 ? iterations : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// TweenBase

void TweenBase::CallOnInit(TweenBase* tween) { mrt::CallVirtual<void>(OnInitMethod(), tween); }
void TweenBase::CallOnComplete(TweenBase* tween) { mrt::CallVirtual<void>(OnCompleteMethod(), tween); }
bool TweenBase::CallStep(TweenBase* tween, float delta) { return mrt::CallVirtual<bool>(StepMethod(), tween, delta); }
bool TweenBase::CallIsValid(TweenBase* tween) { return mrt::CallVirtual<bool>(IsValidMethod(), tween); }
bool TweenBase::CallRemoveTweenProperty(TweenBase* tween, TweenProperty* property)
{
    return mrt::CallVirtual<bool>(RemovePropertyMethod(), tween, property);
}
bool TweenBase::CallContainsTweenProperty(TweenBase* tween, TweenProperty* property)
{
    return mrt::CallVirtual<bool>(ContainsPropertyMethod(), tween, property);
}
TweenPropertyList* TweenBase::CallAllTweenProperties(TweenBase* tween)
{
    return mrt::CallVirtual<TweenPropertyList*>(AllPropertiesMethod(), tween);
}
void TweenBase::CallDestroy(TweenBase* tween) { mrt::CallVirtual<void>(DestroyMethod(), tween); }
void TweenBase::CallRewind(TweenBase* tween) { mrt::CallVirtual<void>(RewindMethod(), tween); }
void TweenBase::CallFinish(TweenBase* tween) { mrt::CallVirtual<void>(FinishMethod(), tween); }
void TweenBase::CallGoTo(TweenBase* tween, float time) { mrt::CallVirtual<void>(GoToMethod(), tween, time); }

void TweenBase::OnInit()
{
    initialised = true;
    if (initHandler != nullptr)
        initHandler->Invoke(this);
}

void TweenBase::OnComplete()
{
    completionReported = true;
    if (completeHandler != nullptr)
        completeHandler->Invoke(this);
}

void TweenBase::BaseStep(float delta)
{
    if (!initialised)
        CallOnInit(this);
    totalTime += reversed ? -delta : delta;
    if (totalTime < 0.0f)
        totalTime = 0.0f;
    if (totalTime > totalDuration)
        totalTime = totalDuration;
    completedIterations = WholeIterations(totalTime, duration, iterations);
    returning = false;
    if (loopType == LoopType::PingPong)
    {
        const bool odd = (completedIterations & 1) != 0;
        if (iterations < 0)
            returning = odd;
        else if (iterations >= 1)
            returning = (completedIterations >= iterations && !odd) || (completedIterations < iterations && odd);
    }
    if (iterations >= 1 && completedIterations >= iterations)
    {
        iterationTime = duration;
        if (!reversed)
            state = TweenState::Complete;
    }
    else
        iterationTime = totalTime < duration ? totalTime : Remainder(totalTime, duration);
    if (reversed && totalTime <= 0.0f)
        state = TweenState::Complete;
}

bool TweenBase::ReportCompletion()
{
    if (state != TweenState::Complete)
        return false;
    if (!completionReported)
        CallOnComplete(this);
    return true;
}

bool TweenBase::Step(float delta)
{
    BaseStep(delta);
    return ReportCompletion();
}

void TweenBase::Destroy()
{
    state = TweenState::Destroyed;
    TweenManager::RemoveTween(this);
}

void TweenBase::Finish()
{
    if (iterations < 0)
        return;
    if (reversed)
    {
        iterationTime = totalTime = 0.0f;
        completedIterations = 0;
    }
    else
    {
        iterationTime = duration;
        totalTime = totalDuration;
        completedIterations = iterations;
    }
    state = TweenState::Running;
}

void TweenBase::GoTo(float time)
{
    float t = time < 0.0f ? 0.0f : time;
    if (t > totalDuration)
        t = totalDuration;
    totalTime = iterationTime = t;
    if (iterations != 0)
    {
        completedIterations = WholeIterations(t, duration, iterations);
        if (loopType == LoopType::PingPong)
            returning = (completedIterations & 1) != 0;
        if (iterations < 0 || completedIterations < iterations + 1)
            iterationTime = Remainder(totalTime, duration);
    }
    CallStep(this, 0.0f);
}

void TweenBase::PlayForward()
{
    reversed = false;
    state = TweenState::Running;
}

void TweenBase::PlayBackwards()
{
    reversed = true;
    state = TweenState::Running;
}

void TweenBase::Restart()
{
    completionReported = false;
    CallRewind(this);
    state = TweenState::Running;
}

void TweenBase::GoToAndPlay(float time)
{
    state = TweenState::Running;
    CallGoTo(this, time);
}

namespace
{
mrt::Coroutine WaitForCompletionBody(TweenBase* tween)
{
    while (tween->state != TweenState::Complete && tween->state != TweenState::Destroyed)
        co_yield nullptr;
}
} // namespace

mrt::corlib::IEnumerator* TweenBase::WaitForCompletion()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(WaitForCompletionBody(this).Get());
}

// ---------------------------------------------------------------------------
// Tween

Tween* Tween::New(mrt::Object* target, float duration, TweenConfig* config, TweenHandler* completeHandlerOverride)
{
    Tween* tween = static_cast<Tween*>(mrt::ObjectNew(mrt::GetClass<Tween>()));
    tween->properties = NewList<TweenProperty>();
    tween->removeWhenComplete = true;
    tween->target = target;
    tween->duration = duration;
    if (config == nullptr)
        mrt::RaiseNullReference();
    tween->id = config->id;
    tween->delay = config->delay;
    tween->loopType = config->loopType;
    tween->iterations = config->iterations;
    tween->easeType = config->easeType;
    tween->updateType = config->updateType;
    tween->isFrom = config->isFrom;
    tween->completeHandler = config->completeHandler;
    tween->initHandler = config->initHandler;
    tween->timeScale = float(config->timeScale);
    tween->state = config->startPaused ? TweenState::Paused : TweenState::Running;
    if (completeHandlerOverride != nullptr)
        tween->completeHandler = completeHandlerOverride;
    for (int32_t i = 0; i < ListCount(config->properties); ++i)
    {
        TweenProperty* property = ListAt(config->properties, i);
        if (property != nullptr && property->isInitialized)
            property = property->Clone();
        tween->AddTweenProperty(property);
    }
    tween->totalDuration = tween->iterations < 0 ? std::numeric_limits<float>::infinity()
                                                 : float(tween->iterations) * tween->duration;
    return tween;
}

int32_t Tween::IndexOfEqual(TweenProperty* property)
{
    for (int32_t i = 0; i < ListCount(properties); ++i)
    {
        TweenProperty* held = ListAt(properties, i);
        if (held != nullptr && TweenProperty::CallEquals(held, property))
            return i;
    }
    return -1;
}

void Tween::AddTweenProperty(TweenProperty* property)
{
    if (property == nullptr)
        mrt::RaiseNullReference();
    if (!TweenProperty::CallValidateTarget(property, target))
    {
        LogTweenMessage(TweenLogLevel::Info, GameLiterals::kTweenPropertyInvalidTarget, property);
        return;
    }
    if (IndexOfEqual(property) >= 0)
    {
        LogTweenMessage(TweenLogLevel::Info, GameLiterals::kTweenPropertyDuplicate, property);
        return;
    }
    ListAdd(properties, property);
    TweenProperty::CallInit(property, this);
}

bool Tween::RemoveTweenProperty(TweenProperty* property)
{
    const int32_t index = IndexOfEqual(property);
    if (index < 0)
        return false;
    ListRemoveAt(properties, index);
    return true;
}

bool Tween::ContainsTweenProperty(TweenProperty* property) { return IndexOfEqual(property) >= 0; }

void Tween::ClearTweenProperties() { ListClear(properties); }

void Tween::SetEaseType(EaseType ease)
{
    easeType = ease;
    for (int32_t i = 0; i < ListCount(properties); ++i)
        ListAt(properties, i)->SetEaseType(int32_t(ease));
}

void Tween::OnInit()
{
    TweenBase::OnInit();
    for (int32_t i = 0; i < ListCount(properties); ++i)
        TweenProperty::CallPrepareForUse(ListAt(properties, i));
}

bool Tween::Step(float delta)
{
    if (TweenManager::Statics().validateTargetsEachStep &&
        (target == nullptr ||
         (mrt::IsInstance(target, mrt::GetClass<QuarnEngine::Object>()) != nullptr &&
          !QuarnEngine::Object::op_Implicit(static_cast<QuarnEngine::Object*>(target)))))
    {
        LogTweenMessage(TweenLogLevel::Warnings, GameLiterals::kTweenTargetGone, nullptr);
        removeWhenComplete = true;
        return true;
    }
    if (!delayDone && delayElapsed < delay)
    {
        if (timeScale != 0.0f)
            delayElapsed += delta / timeScale;
        if (delayElapsed >= delay)
            delayDone = true;
        return false;
    }
    BaseStep(delta);
    const float t = returning ? duration - iterationTime : iterationTime;
    for (int32_t i = 0; i < ListCount(properties); ++i)
        TweenProperty::CallTick(ListAt(properties, i), t);
    return ReportCompletion();
}

void Tween::Destroy()
{
    TweenBase::Destroy();
    ListClear(properties);
    target = nullptr;
}

void Tween::Rewind() { RewindKeepingDelay(true); }

void Tween::RewindKeepingDelay(bool skipDelay)
{
    state = TweenState::Paused;
    iterationTime = totalTime = 0.0f;
    returning = false;
    completedIterations = 0;
    delayDone = skipDelay;
    if (!skipDelay)
        delayElapsed = 0.0f;
}

void Tween::Finish()
{
    if (iterations < 0)
        return;
    TweenBase::Finish();
    delayDone = true;
}

void Tween::GoTo(float time)
{
    delayDone = true;
    delayElapsed = delay;
    TweenBase::GoTo(time);
}

// ---------------------------------------------------------------------------
// Registration

MRT_ENUM(TweenState, GameLiterals::kImage, "", "TweenState") {}
MRT_ENUM(LoopType, GameLiterals::kImage, "", "LoopType") {}
MRT_ENUM(UpdateType, GameLiterals::kImage, "", "UpdateType") {}
MRT_ENUM(DuplicatePropertyRule, GameLiterals::kImage, "", "DuplicatePropertyRule") {}
MRT_ENUM(TweenLogLevel, GameLiterals::kImage, "", "TweenLogLevel") {}
MRT_ACTION_INSTANCE(Game::TweenBase*)
MRT_LIST_INSTANCE(Game::TweenProperty*)

MRT_CLASS(TweenBase, mrt::Object, GameLiterals::kImage, "", "TweenBase")
{
    c.Abstract();
    c.Field("id", &TweenBase::id);
    c.Field("initialised", &TweenBase::initialised, mrt::kFieldFamily);
    c.Field("completionReported", &TweenBase::completionReported, mrt::kFieldFamily);
    c.Field("iterationTime", &TweenBase::iterationTime, mrt::kFieldFamily);
    c.Field("totalTime", &TweenBase::totalTime, mrt::kFieldFamily);
    c.Field("returning", &TweenBase::returning, mrt::kFieldFamily);
    c.Field("completedIterations", &TweenBase::completedIterations, mrt::kFieldFamily);
    c.Field("initHandler", &TweenBase::initHandler, mrt::kFieldFamily);
    c.Field("completeHandler", &TweenBase::completeHandler, mrt::kFieldFamily);
    c.Field("state", &TweenBase::state, mrt::kFieldFamily);
    c.Field("duration", &TweenBase::duration, mrt::kFieldFamily);
    c.Field("totalDuration", &TweenBase::totalDuration, mrt::kFieldFamily);
    c.Field("timeScale", &TweenBase::timeScale, mrt::kFieldFamily);
    c.Field("updateType", &TweenBase::updateType, mrt::kFieldFamily);
    c.Field("loopType", &TweenBase::loopType, mrt::kFieldFamily);
    c.Field("iterations", &TweenBase::iterations, mrt::kFieldFamily);
    c.Field("removeWhenComplete", &TweenBase::removeWhenComplete, mrt::kFieldFamily);
    c.Field("reversed", &TweenBase::reversed, mrt::kFieldFamily);
    c.Method<&TweenBase::OnInit>("OnInit", kNewVirtual);
    c.Method<&TweenBase::OnComplete>("OnComplete", kNewVirtual);
    c.Method<&TweenBase::Step>("Step", kNewVirtual);
    c.AbstractMethod<bool()>("IsValid");
    c.AbstractMethod<bool(TweenProperty*)>("RemoveTweenProperty");
    c.AbstractMethod<bool(TweenProperty*)>("ContainsTweenProperty");
    c.AbstractMethod<TweenPropertyList*()>("AllTweenProperties");
    c.Method<&TweenBase::Destroy>("Destroy", kNewVirtual);
    c.AbstractMethod<void()>("Rewind");
    c.Method<&TweenBase::Finish>("Finish", kNewVirtual);
    c.Method<&TweenBase::GoTo>("GoTo", kNewVirtual);
    c.Method<&TweenBase::Pause>("Pause");
    c.Method<&TweenBase::Play>("Play");
    c.Method<&TweenBase::PlayForward>("PlayForward");
    c.Method<&TweenBase::PlayBackwards>("PlayBackwards");
    c.Method<&TweenBase::Restart>("Restart");
    c.Method<&TweenBase::Reverse>("Reverse");
    c.Method<&TweenBase::GoToAndPlay>("GoToAndPlay");
    c.Method<&TweenBase::WaitForCompletion>("WaitForCompletion");
    c.Method<&TweenBase::get_state>("get_state");
    c.Method<&TweenBase::set_state>("set_state");
    c.Method<&TweenBase::get_duration>("get_duration");
    c.Method<&TweenBase::set_duration>("set_duration");
    c.Method<&TweenBase::get_totalDuration>("get_totalDuration");
    c.Method<&TweenBase::set_totalDuration>("set_totalDuration");
    c.Method<&TweenBase::get_timeScale>("get_timeScale");
    c.Method<&TweenBase::set_timeScale>("set_timeScale");
    c.Method<&TweenBase::get_updateType>("get_updateType");
    c.Method<&TweenBase::set_updateType>("set_updateType");
    c.Method<&TweenBase::get_loopType>("get_loopType");
    c.Method<&TweenBase::set_loopType>("set_loopType");
    c.Method<&TweenBase::get_iterations>("get_iterations");
    c.Method<&TweenBase::set_iterations>("set_iterations");
    c.Method<&TweenBase::get_removeWhenComplete>("get_removeWhenComplete");
    c.Method<&TweenBase::set_removeWhenComplete>("set_removeWhenComplete");
    c.Method<&TweenBase::get_reversed>("get_reversed");
    c.Method<&TweenBase::set_reversed>("set_reversed");
    c.Method<&TweenBase::get_totalTime>("get_totalTime");
    c.Method<&TweenBase::get_returning>("get_returning");
    c.Method<&TweenBase::get_completedIterations>("get_completedIterations");
    c.Method<&TweenBase::set_initHandler>("set_initHandler");
    c.Method<&TweenBase::set_completeHandler>("set_completeHandler");
}

MRT_CLASS(Tween, TweenBase, GameLiterals::kImage, "", "Tween")
{
    c.Field("delayElapsed", &Tween::delayElapsed, mrt::kFieldPrivate);
    c.Field("delayDone", &Tween::delayDone, mrt::kFieldPrivate);
    c.Field("properties", &Tween::properties, mrt::kFieldPrivate);
    c.Field("easeType", &Tween::easeType, mrt::kFieldPrivate);
    c.Field("target", &Tween::target, mrt::kFieldPrivate);
    c.Field("delay", &Tween::delay, mrt::kFieldPrivate);
    c.Field("isFrom", &Tween::isFrom, mrt::kFieldPrivate);
    c.Method<&Tween::OnInit>("OnInit", kOverride);
    c.Method<&Tween::Step>("Step", kOverride);
    c.Method<&Tween::IsValid>("IsValid", kOverride);
    c.Method<&Tween::RemoveTweenProperty>("RemoveTweenProperty", kOverride);
    c.Method<&Tween::ContainsTweenProperty>("ContainsTweenProperty", kOverride);
    c.Method<&Tween::AllTweenProperties>("AllTweenProperties", kOverride);
    c.Method<&Tween::Destroy>("Destroy", kOverride);
    c.Method<&Tween::Rewind>("Rewind", kOverride);
    c.Method<&Tween::Finish>("Finish", kOverride);
    c.Method<&Tween::GoTo>("GoTo", kOverride);
    c.Method<&Tween::AddTweenProperty>("AddTweenProperty");
    c.Method<&Tween::ClearTweenProperties>("ClearTweenProperties");
    c.Method<&Tween::SetEaseType>("SetEaseType");
    c.Method<&Tween::RewindKeepingDelay>("RewindKeepingDelay");
    c.Method<&Tween::get_target>("get_target");
    c.Method<&Tween::set_target>("set_target");
    c.Method<&Tween::get_delay>("get_delay");
    c.Method<&Tween::set_delay>("set_delay");
    c.Method<&Tween::get_isFrom>("get_isFrom");
    c.Method<&Tween::set_isFrom>("set_isFrom");
    c.Method<&Tween::get_easeType>("get_easeType");
}
} // namespace Game
