/*
 * Calls the script methods that a clip's events name on the behaviours of a game object.
 * FireAnimationEvent walks the components and puts the sender into its own copy of the event;
 * CallEventMethod then picks the argument by the method's signature and invokes it. A method that
 * takes the whole event gets a managed object filled by ToManaged, which reads the sender fields,
 * so they have to be set before the call. A result returned without an exception is offered to the
 * coroutine code.
 */
#include "animation/AnimationEvent.h"
#include "animation/Animation.h"
#include "animation/AnimationState.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "platform/runtime/Mrt.h"
#include "scene/GameObject.h"
#include "scene/Object.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptMethodCalls.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>

namespace
{
ScriptingObjectPtr WrapperOfReference(const PPtr<Object>& reference)
{
    // An unset reference, or one whose object no longer exists, reaches the script as null.
    Object* object = reference.Dereference();
    if (object == nullptr)
        return nullptr;
    // A script behaviour is reached through its own instance.
    if (object->GetClassID() == ClassID::MonoBehaviour)
        return static_cast<MonoBehaviour*>(object)->GetInstance();
    return GetOrCreateScriptingObject(object);
}

ScriptingStringPtr ManagedString(const std::string& text)
{
    return ScriptingStringNewLen(text.data(), text.size());
}

void ReportUnsuitableSignature(MonoBehaviour& behaviour, ScriptingMethodPtr method)
{
    // Without a script class the message is still logged, with an empty class name.
    ScriptingClassPtr scriptClass = behaviour.GetClass();
    const std::string message = FormatString(
        "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
        "parameter can only be: string, float, int, enum, Object and AnimationEvent.",
        ScriptingMethodGetName(method), scriptClass != nullptr ? ScriptingClassGetName(scriptClass) : "");
    LogOutput(message.c_str(), 0, "", 106, LogModeError, behaviour.GetInstanceID(), 0);
}

// Adds the argument for the method's one parameter; false when the
// parameter is of a class an event cannot pass.
bool AddEventArgument(ScriptingArguments& arguments, ScriptingMethodPtr method, const AnimationEvent& event)
{
    MonoManager* manager = GetMonoManager();
    ScriptingTypePtr parameter = ScriptingMethodGetParam(method, 0);
    const int kind = ScriptingTypeGetKind(parameter);
    ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(parameter);
    // The kinds are compared exactly, so a double or a long matches no branch and is refused. An
    // enum does not have the int kind; it is recognised later by its class and also receives
    // intParameter. The event class has to match exactly, whereas classes derived from the engine
    // object class are accepted too.
    if (kind == mrt::kTypeR4)
        arguments.AddFloat(event.floatParameter);
    else if (kind == mrt::kTypeI4)
        arguments.AddInt(event.intParameter);
    else if (kind == mrt::kTypeString)
        arguments.AddObject(ManagedString(event.data));
    else if (manager != nullptr && parameterClass != nullptr &&
             parameterClass == manager->GetCommonClasses().animationEvent)
    {
        auto* managed = static_cast<QuarnEngine::AnimationEvent*>(ScriptingObjectNew(parameterClass));
        if (managed == nullptr)
            return false;
        // The managed event is filled from the record before it is added, so the method sees the
        // parameters and the sender together.
        AnimationEvent::ToManaged(event, *managed);
        arguments.AddObject(managed);
    }
    else if (manager != nullptr && parameterClass != nullptr && manager->GetCommonClasses().engineObject != nullptr &&
             (parameterClass == manager->GetCommonClasses().engineObject ||
              ScriptingClassIsSubclassOf(parameterClass, manager->GetCommonClasses().engineObject)))
        arguments.AddObject(WrapperOfReference(event.objectReferenceParameter));
    else if (parameterClass != nullptr && ScriptingClassIsEnum(parameterClass))
        arguments.AddInt(event.intParameter);
    else
        return false;
    return true;
}

void CallEventMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method, const AnimationEvent& event)
{
    ScriptingInvocation invocation(method);
    invocation.object = behaviour.GetInstance();
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logsException = true;
    const int count = ScriptingMethodGetParamCount(method);
    // The order of the tests matters: with two or more parameters no argument is built, with none
    // the list stays empty, and only a single parameter is looked at for its type.
    if (count > 1 || (count == 1 && !AddEventArgument(invocation.arguments, method, event)))
    {
        ReportUnsuitableSignature(behaviour, method);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        // The scope ends before the coroutine code runs, so it covers the method call alone. It
        // matters to FireAnimationEvent, which goes on using the game object after each call.
        ImmediateDestroyForbiddenScope forbid;
        result = invocation.Invoke(&exception);
    }
    // A void method gives no result and ends here. After an exception the result is ignored.
    if (result != nullptr && exception == nullptr)
        TryCreateAndRunCoroutine(behaviour, method, result);
}
} // namespace

void AnimationEvent::ToManaged(const AnimationEvent& event, QuarnEngine::AnimationEvent& managed)
{
    managed.m_Time = event.time;
    managed.m_FunctionName = ManagedString(event.functionName);
    managed.m_StringParameter = ManagedString(event.data);
    managed.m_ObjectReferenceParameter =
        reinterpret_cast<QuarnEngine::Object*>(WrapperOfReference(event.objectReferenceParameter));
    managed.m_FloatParameter = event.floatParameter;
    managed.m_IntParameter = event.intParameter;
    managed.m_MessageOptions = event.messageOptions;
    // The source is 1 for a legacy state, 2 for an animator clip and 0 for neither. The state wins
    // if both are set.
    managed.m_Source = event.stateSender != nullptr ? 1 : event.animatorClipInfo != nullptr ? 2 : 0;
    // Null is written first, so the field is defined even when there is no state or its managed
    // class is not available.
    managed.m_StateSender = nullptr;
    if (event.stateSender != nullptr)
    {
        MonoManager* manager = GetMonoManager();
        ScriptingClassPtr stateClass = manager != nullptr ? manager->GetCommonClasses().animationState : nullptr;
        if (stateClass != nullptr)
            managed.m_StateSender = event.stateSender->GetOrCreateManagedWrapper(stateClass);
    }
    // The size is that of the managed field, so the block passed in has to be at least that large
    // and laid out alike. Without state info the managed field is left as it was.
    if (event.animatorStateInfo != nullptr)
        std::memcpy(&managed.m_AnimatorStateInfo, event.animatorStateInfo, sizeof(managed.m_AnimatorStateInfo));
    if (event.animatorClipInfo != nullptr)
    {
        const AnimatorClipInfo& info = *static_cast<const AnimatorClipInfo*>(event.animatorClipInfo);
        // The clip's ID is passed on only while it still resolves to an object, otherwise 0. The
        // weight is copied in both cases.
        managed.m_AnimatorClipInfo.m_ClipInstanceID =
            PPtr<Object>(info.clipInstanceID).Dereference() != nullptr ? info.clipInstanceID : 0;
        managed.m_AnimatorClipInfo.m_Weight = info.weight;
    }
}

bool FireAnimationEvent(AnimationEvent& clipEvent, Quarn::Component& receiver, AnimationState* state,
                        const void* animatorStateInfo, const AnimatorClipInfo* animatorClipInfo)
{
    // The calls work on a copy: a handler may change the clip's event list,
    // which would move or free the record passed in.
    AnimationEvent event = clipEvent;
    Quarn::GameObject* gameObject = receiver.GetGameObjectPtr();
    // The active state is read once, before the loop, so a handler that deactivates the object
    // does not keep the remaining behaviours from being called.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // By index: a handler may add or remove components of the object.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
        // A behaviour without a script instance has nothing to call the method on and is passed
        // over, as is one whose class lacks the method.
        if (!behaviour.HasInstance())
            continue;
        ScriptingMethodPtr method = FindMethod(behaviour, event.functionName.c_str());
        if (!method)
            continue;
        // The sender is written to the local copy around each call, so the clip's stored event
        // does not keep pointers that belong to the caller.
        event.stateSender = state;
        event.animatorStateInfo = animatorStateInfo;
        event.animatorClipInfo = animatorClipInfo;
        CallEventMethod(behaviour, method, event);
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
    return true;
}

bool DispatchLegacyAnimationEvent(AnimationEvent& event, Animation& component, AnimationState* state)
{
    // Both animator pointers are null, so for a given state ToManaged reports source 1 and leaves
    // the animator fields alone.
    return FireAnimationEvent(event, component, state, nullptr, nullptr);
}
