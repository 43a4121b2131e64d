// Natives of script behaviours (delayed invocation and coroutines), the
// managed MonoBehaviour, Coroutine and WaitForSeconds members that call them,
// and their registration.
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scene/ClassRegistry.h"
#include "scripting/Coroutine.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingRuntime.h"
#include <string>

using EngineMonoBehaviour = ::MonoBehaviour;

namespace
{
// The engine behaviour a coroutine is started on. A null `this` raises
// NullReferenceException; anything but a live script behaviour with an
// instance ID raises ArgumentException.
EngineMonoBehaviour& CoroutineOwnerOrRaise(QuarnEngine::MonoBehaviour* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    // Unwrapped as the general engine object, not as a script behaviour, so that an object of
    // another class reaches the test below and raises the exception with the coroutine message.
    Object* object = UnwrapOrNull<::Object>(self);
    // The order matters: the null test has to come before the two calls on the object. The class
    // test is also what makes the static_cast at the end valid.
    if (object == nullptr || object->GetInstanceID() == 0 || !object->IsDerivedFromClassID(ClassID::MonoBehaviour))
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return static_cast<EngineMonoBehaviour&>(*object);
}

QuarnEngine::Coroutine* AsCoroutine(ScriptingObjectPtr object) { return reinterpret_cast<QuarnEngine::Coroutine*>(object); }
} // namespace

namespace icall
{
void MonoBehaviour_Invoke(QuarnEngine::MonoBehaviour* self, mrt::String* methodName, float time)
{
    // The name is handed on as the managed string, with no null test here, unlike the coroutine
    // natives, which convert it to a C++ string first.
    EngineMonoBehaviour::InvokeDelayed(UnwrapSelfOrRaise<EngineMonoBehaviour>(self), methodName, time, 0.0f);
}

void MonoBehaviour_CancelInvoke(QuarnEngine::MonoBehaviour* self, mrt::String* methodName)
{
    EngineMonoBehaviour::CancelInvokeNamed(UnwrapSelfOrRaise<EngineMonoBehaviour>(self), methodName);
}

void MonoBehaviour_Internal_CancelInvokeAll(QuarnEngine::MonoBehaviour* self)
{
    EngineMonoBehaviour::CancelInvokeAllDelayed(UnwrapSelfOrRaise<EngineMonoBehaviour>(self));
}

QuarnEngine::Coroutine* MonoBehaviour_StartCoroutine_Auto(QuarnEngine::MonoBehaviour* self, mrt::corlib::IEnumerator* routine)
{
    // The argument is tested before the owner, so with a null routine the behaviour is never
    // looked at.
    CheckNotNullOrRaise(routine);
    EngineMonoBehaviour& behaviour = CoroutineOwnerOrRaise(self);
    return AsCoroutine(StartCoroutine_Auto(behaviour, reinterpret_cast<ScriptingObjectPtr>(routine)));
}

QuarnEngine::Coroutine* MonoBehaviour_StartCoroutine(QuarnEngine::MonoBehaviour* self, mrt::String* methodName,
                                                     mrt::Object* value)
{
    CheckNotNullOrRaise(methodName);
    EngineMonoBehaviour& behaviour = CoroutineOwnerOrRaise(self);
    // The converted copy lives only until this function returns, so the pointer from c_str() is
    // good just for the duration of the call.
    const std::string name = ScriptingStringToCpp(methodName);
    return AsCoroutine(StartCoroutine(behaviour, name.c_str(), reinterpret_cast<ScriptingObjectPtr>(value)));
}

void MonoBehaviour_StopCoroutine(QuarnEngine::MonoBehaviour* self, mrt::String* methodName)
{
    // The behaviour is unwrapped before the name is tested, so a bad self raises even when the
    // name is null. With a good self, a null name quietly stops nothing, whereas starting a
    // coroutine by a null name raises.
    EngineMonoBehaviour* behaviour = UnwrapSelfOrRaise<EngineMonoBehaviour>(self);
    if (methodName == nullptr)
        return;
    const std::string name = ScriptingStringToCpp(methodName);
    StopCoroutine(*behaviour, name.c_str());
}

void MonoBehaviour_StopAllCoroutines(QuarnEngine::MonoBehaviour* self)
{
    StopAllCoroutines(*UnwrapSelfOrRaise<EngineMonoBehaviour>(self));
}

void Coroutine_ReleaseCoroutine(QuarnEngine::Coroutine* self)
{
    // This is reached from the finalizer of the handle, and a null handle is simply ignored here
    // instead of raising.
    if (self == nullptr)
        return;
    // Cleared first: a second release of the same handle finds nothing.
    ::Coroutine* record = static_cast<::Coroutine*>(self->m_Ptr);
    self->m_Ptr = nullptr;
    // Uses the local copy because the field is already null. A second pass through here calls
    // ReleaseCoroutine with null, not with the old record.
    ReleaseCoroutine(record);
}
} // namespace icall

namespace QuarnEngine
{
// These wrappers do not test `this` or the arguments themselves; the natives above do what
// checking there is.
void MonoBehaviour::Invoke(mrt::String* methodName, float time) { QUARN_ICALL(MonoBehaviour_Invoke)(this, methodName, time); }
// Without a name all delayed calls of the behaviour are cancelled; the overload below cancels by
// method name.
void MonoBehaviour::CancelInvoke() { Internal_CancelInvokeAll(); }
void MonoBehaviour::CancelInvoke(mrt::String* methodName) { QUARN_ICALL(MonoBehaviour_CancelInvoke)(this, methodName); }
void MonoBehaviour::Internal_CancelInvokeAll() { QUARN_ICALL(MonoBehaviour_Internal_CancelInvokeAll)(this); }
// The enumerator overload has no internal call under its own name; it goes through
// StartCoroutine_Auto, which is the entry in the list.
Coroutine* MonoBehaviour::StartCoroutine(mrt::corlib::IEnumerator* routine) { return StartCoroutine_Auto(routine); }
Coroutine* MonoBehaviour::StartCoroutine_Auto(mrt::corlib::IEnumerator* routine)
{
    return QUARN_ICALL(MonoBehaviour_StartCoroutine_Auto)(this, routine);
}
Coroutine* MonoBehaviour::StartCoroutine(mrt::String* methodName, mrt::Object* value)
{
    return QUARN_ICALL(MonoBehaviour_StartCoroutine)(this, methodName, value);
}
void MonoBehaviour::StopCoroutine(mrt::String* methodName) { QUARN_ICALL(MonoBehaviour_StopCoroutine)(this, methodName); }
void MonoBehaviour::StopAllCoroutines() { QUARN_ICALL(MonoBehaviour_StopAllCoroutines)(this); }

// Stores the number as given; zero and negative values are neither refused nor changed here.
void WaitForSeconds::Constructor(float seconds) { m_Seconds = seconds; }
WaitForSeconds* WaitForSeconds::New(float seconds)
{
    WaitForSeconds* created = static_cast<WaitForSeconds*>(mrt::ObjectNew(mrt::GetClass<WaitForSeconds>()));
    // A failed allocation ends in a managed exception instead of a constructor call on null.
    if (created == nullptr)
        mrt::RaiseNullReference();
    created->Constructor(seconds);
    return created;
}

void Coroutine::Finalize()
{
    // The base finalizer runs even when the release raises.
    try
    {
        // Goes through the same internal call slot as the other members, which clears m_Ptr and
        // lets go of the engine's record.
        QUARN_ICALL(Coroutine_ReleaseCoroutine)(this);
    }
    catch (...)
    {
        // Exactly one of the two base calls runs on each path: this one when the release raised,
        // the one at the end otherwise. The bare throw then passes the same exception on.
        mrt::Object::Finalize();
        throw;
    }
    mrt::Object::Finalize();
}
} // namespace QuarnEngine

// Expands the header's list once more, so a native added there is registered here without a change
// to this line.
void RegisterMonoBehaviourInternalCalls() { QUARN_MONOBEHAVIOUR_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
