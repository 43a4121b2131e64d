#pragma once
// The internal calls of script behaviours: delayed invocation by method name,
// coroutines started and stopped from scripts, and the release of a managed
// Coroutine handle. One list gives both the full managed names the wrappers
// resolve and the registrations of the natives. Entries: native, full name.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_MONOBEHAVIOUR_INTERNAL_CALLS(X)                                                                          \
    X(MonoBehaviour_Invoke, "QuarnEngine.MonoBehaviour::Invoke(System.String,System.Single)")                          \
    X(MonoBehaviour_CancelInvoke, "QuarnEngine.MonoBehaviour::CancelInvoke(System.String)")                            \
    X(MonoBehaviour_Internal_CancelInvokeAll, "QuarnEngine.MonoBehaviour::Internal_CancelInvokeAll()")                 \
    X(MonoBehaviour_StartCoroutine_Auto,                                                                               \
      "QuarnEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)")                                \
    X(MonoBehaviour_StartCoroutine, "QuarnEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)")          \
    X(MonoBehaviour_StopCoroutine, "QuarnEngine.MonoBehaviour::StopCoroutine(System.String)")                          \
    X(MonoBehaviour_StopAllCoroutines, "QuarnEngine.MonoBehaviour::StopAllCoroutines()")                               \
    X(Coroutine_ReleaseCoroutine, "QuarnEngine.Coroutine::ReleaseCoroutine()")

namespace icall
{
void MonoBehaviour_Invoke(QuarnEngine::MonoBehaviour* self, mrt::String* methodName, float time);
void MonoBehaviour_CancelInvoke(QuarnEngine::MonoBehaviour* self, mrt::String* methodName);
void MonoBehaviour_Internal_CancelInvokeAll(QuarnEngine::MonoBehaviour* self);
QuarnEngine::Coroutine* MonoBehaviour_StartCoroutine_Auto(QuarnEngine::MonoBehaviour* self,
                                                          mrt::corlib::IEnumerator* routine);
QuarnEngine::Coroutine* MonoBehaviour_StartCoroutine(QuarnEngine::MonoBehaviour* self, mrt::String* methodName,
                                                     mrt::Object* value);
void MonoBehaviour_StopCoroutine(QuarnEngine::MonoBehaviour* self, mrt::String* methodName);
void MonoBehaviour_StopAllCoroutines(QuarnEngine::MonoBehaviour* self);
void Coroutine_ReleaseCoroutine(QuarnEngine::Coroutine* self);
} // namespace icall

QUARN_MONOBEHAVIOUR_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterMonoBehaviourInternalCalls();
