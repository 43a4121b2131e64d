/*
 * Steps script enumerators for a behaviour and decides, from the value a step yields, what wakes
 * them next. CreateCoroutine builds a record and hands it to RunStep, which calls MoveNext and
 * lets ProcessCurrent register ContinueCallback with the delayed calls, a web request or an
 * asynchronous operation, or link the record to another one; the wake-up leads back to RunStep.
 * Lifetime is a plain reference count: a pending resume holds one reference, so a coroutine ends
 * when nothing is registered for it. The stop functions cancel delayed resumes first, then cut
 * records off their behaviour. Count and links have no lock.
 */
#include "scripting/Coroutine.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "files/AsyncOperation.h"
#include "net/WWW.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptMethodCalls.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>

namespace
{
// Raised in CreateCoroutine and lowered in FreeCoroutine, so a record that has ended but is still
// referenced from managed code counts as live.
int s_LiveCoroutines = 0;

const int kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

// Callers test the answer for null: scheduling then reports an error, while the stop functions
// just skip the cancelling.
DelayedCallManager* GetDelayedCalls()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromTable(kDelayedCallManagerSlot));
}

// A null base matches nothing, so a yield class that the common table lacks drops through the
// chain in ProcessCurrent to the next-frame case.
bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// Reached from Release when managed code holds no reference, or from ReleaseCoroutine when the
// count is already 0. The two conditions exclude each other, so a record is deleted once.
void FreeCoroutine(Coroutine* coroutine)
{
    --s_LiveCoroutines;
    QuarnDelete(coroutine, kMemMono);
}

void RunStep(Coroutine* coroutine);

// Lets go of the operation the record yielded: a continuation still pending
// for the record is forgotten (the caller accounts for the reference it
// held), then the record's own reference of the operation is released.
bool DropAsyncOperation(Coroutine* coroutine)
{
    AsyncOperation* operation = coroutine->asyncOperation;
    if (operation == nullptr)
        return false;
    // Cleared before the calls out, so that a nested release of the same record finds no operation
    // and cannot give the reference back twice.
    coroutine->asyncOperation = nullptr;
    const bool wasPending = operation->ForgetCompletionCallback(coroutine);
    operation->Release();
    return wasPending;
}

// Drops one holder's reference; at 0 the record is finished.
void Release(Coroutine* coroutine)
{
    // For example, 2 drops to 1 and nothing else happens; 1 drops to 0 and the clean-up below
    // runs.
    if (--coroutine->refCount > 0)
        return;
    coroutine->doneRunning = true;
    // A waiter is still linked here when the coroutine was stopped or threw, because RunStep
    // clears the link after a normal end. The waiter loses the reference its wait held and is not
    // stepped, so without another holder it ends too.
    if (Coroutine* waiting = coroutine->continueWhenFinished)
    {
        coroutine->continueWhenFinished = nullptr;
        waiting->waitingFor = nullptr;
        Release(waiting);
    }
    // The awaited coroutine keeps running; only its pointer back to this record has to go, or its
    // end would step a finished record.
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
    }
    coroutine->listNode.RemoveFromList();
    DropAsyncOperation(coroutine);
    // The enumerator is let go as soon as the coroutine ends, even if a managed object keeps the
    // record itself for longer.
    if (coroutine->enumeratorHandle != 0)
    {
        ScriptingGCHandleFree(coroutine->enumeratorHandle);
        coroutine->enumeratorHandle = 0;
    }
    if (!coroutine->isReferencedByManaged)
        FreeCoroutine(coroutine);
}

// StopRecord sets the record's behaviour to null, so a wake-up that arrives for a stopped record
// fails the comparison and is reported instead of stepping it.
void ContinueCallback(Object* behaviour, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (behaviour == nullptr || static_cast<Object*>(coroutine->behaviour) != behaviour)
    {
        ReportError(LogModeError, 65, "Coroutine continue failure");
        return;
    }
    RunStep(coroutine);
}

// Handed over beside ContinueCallback at each registration, to give back the reference taken
// there.
void ReleaseCallback(void* userData)
{
    Release(static_cast<Coroutine*>(userData));
}

void ScheduleResume(Coroutine* coroutine, int mode, float delay)
{
    DelayedCallManager* calls = GetDelayedCalls();
    if (calls == nullptr)
    {
        // Without the delayed-call manager nothing can resume the coroutine:
        // it takes no reference and ends.
        ReportError(LogModeError, 0, "There is no delayed call manager: a coroutine cannot resume");
        return;
    }
    // This reference belongs to the scheduled call. The call is filed under the behaviour's
    // instance ID, which is also the key the stop functions cancel by.
    ++coroutine->refCount;
    calls->ScheduleCall(&ContinueCallback, coroutine->behaviour->GetInstanceID(), coroutine, &ReleaseCallback, mode, delay,
                        0.0f);
}

ScriptingObjectPtr InvokeOnEnumerator(Coroutine* coroutine, ScriptingMethodPtr method, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(method);
    invocation.object = coroutine->enumerator;
    // A stopped record has no behaviour; the context then falls back to ID 0.
    invocation.contextInstanceID = coroutine->behaviour != nullptr ? coroutine->behaviour->GetInstanceID() : 0;
    invocation.logsException = true;
    return invocation.Invoke(exception);
}

// Turns the yielded value into at most one pending resume. A branch that registers nothing takes
// no reference, so the coroutine ends once its caller's reference drops; an exception from the
// Current getter ends it the same way.
void ProcessCurrent(Coroutine* coroutine)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = InvokeOnEnumerator(coroutine, coroutine->current, &exception);
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        ScheduleResume(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    const CommonScriptingClasses& common = GetMonoManager()->GetCommonClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    // The first matching class wins. A managed Coroutine object that has no record fails its own
    // test and falls through to the next-frame case at the end.
    if (IsOrDerivesFrom(klass, common.waitForSeconds))
    {
        float seconds;
        // The wait is the float at byte 16 of the managed object. A wait of 0 seconds makes the
        // same call as yielding null.
        std::memcpy(&seconds, reinterpret_cast<char*>(value) + 16, sizeof(seconds));
        ScheduleResume(coroutine, kNextFrameMode, seconds);
    }
    else if (IsOrDerivesFrom(klass, common.waitForFixedUpdate))
        ScheduleResume(coroutine, DelayedCallManager::kRunFixedFrameRate, 0.0f);
    else if (IsOrDerivesFrom(klass, common.waitForEndOfFrame))
        ScheduleResume(coroutine, DelayedCallManager::kEndOfFrame, -1.0f);
    else if (IsOrDerivesFrom(klass, common.coroutine) && GetCoroutineFromObject(value) != nullptr)
    {
        Coroutine* awaited = GetCoroutineFromObject(value);
        // An ended coroutine will not wake anyone, so the waiter's next step runs at once, nested
        // inside the current one. The yielded managed object is what keeps the ended record
        // readable.
        if (awaited->doneRunning)
            ContinueCallback(coroutine->behaviour, coroutine);
        else if (awaited->continueWhenFinished != nullptr)
            ReportForObject(LogModeLog, 341, coroutine->behaviour->GetInstanceID(),
                            "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                            "wait for another coroutine!");
        else
        {
            // Linked both ways so that either side can detach if it ends first. The reference
            // belongs to the wait; it is dropped when the awaited record ends or when the waiter
            // is stopped.
            awaited->continueWhenFinished = coroutine;
            coroutine->waitingFor = awaited;
            ++coroutine->refCount;
        }
    }
    else if (IsOrDerivesFrom(klass, common.www))
    {
        // The managed request's one field is its native request; without one
        // the coroutine takes no reference and ends.
        WWW* request;
        std::memcpy(&request, reinterpret_cast<char*>(value) + 16, sizeof(request));
        if (request != nullptr)
        {
            // Counted before the request is handed over, so that a callback made during the
            // registration would already find its reference in place.
            ++coroutine->refCount;
            WWW::CallWhenDone(request, &ContinueCallback, coroutine->behaviour, coroutine, &ReleaseCallback);
        }
    }
    else if (AsyncOperation* operation = IsOrDerivesFrom(klass, common.asyncOperation)
                                             ? *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(value) + 16)
                                             : nullptr)
    {
        if (operation->IsDone())
            ScheduleResume(coroutine, kNextFrameMode, 0.0f);
        else if (operation->HasCompletionCallback())
        {
            // The error does not end the coroutine: it resumes next frame without having waited
            // for the operation.
            ReportError(LogModeError, 381,
                        "This asynchronous operation is already being yielded from another coroutine. An "
                        "asynchronous operation can only be yielded once.");
            ScheduleResume(coroutine, kNextFrameMode, 0.0f);
        }
        else
        {
            // A record holds one operation at a time; an earlier one has
            // completed by now.
            DropAsyncOperation(coroutine);
            // The count covers the callback, while Retain covers the pointer kept in the record.
            // DropAsyncOperation gives back the second and tells its caller whether the first is
            // still owed.
            ++coroutine->refCount;
            operation->SetCompletionCallback(&ContinueCallback, coroutine->behaviour, coroutine, &ReleaseCallback);
            operation->Retain();
            coroutine->asyncOperation = operation;
        }
    }
    else
    {
        // Anything else, an asynchronous operation without a native one among
        // them, resumes next frame as after null.
        ScheduleResume(coroutine, kNextFrameMode, 0.0f);
    }
}

// Runs one MoveNext and acts on the result. Traced from CreateCoroutine with a null yield: the
// count goes from 1 to 2 here, back to 1 after MoveNext, to 2 when the resume is scheduled, and to
// 1 when CreateCoroutine lets go, which leaves the resume as the only holder.
void RunStep(Coroutine* coroutine)
{
    ++coroutine->refCount;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation invocation(coroutine->moveNext);
    invocation.object = coroutine->enumerator;
    invocation.contextInstanceID = coroutine->behaviour != nullptr ? coroutine->behaviour->GetInstanceID() : 0;
    invocation.logsException = true;
    const bool moved = invocation.InvokeReturningBool(&exception);
    // Read before Release, which may free the record. A count of 1 means the other holders let go
    // during MoveNext, so the record is finished and must not be touched again.
    const int count = coroutine->refCount;
    Release(coroutine);
    if (count == 1 || exception != nullptr)
        return;
    if (moved)
    {
        // MoveNext may have stopped its own coroutine, which clears the behaviour; the yielded
        // value is then ignored and nothing is scheduled.
        if (coroutine->behaviour != nullptr)
            ProcessCurrent(coroutine);
        return;
    }
    if (Coroutine* waiting = coroutine->continueWhenFinished)
    {
        // Both links are cleared before the waiter runs, because its step may yield another
        // coroutine and set waitingFor anew. The reference of the old wait is dropped only after
        // that step, so the waiter stays valid throughout.
        waiting->waitingFor = nullptr;
        coroutine->continueWhenFinished = nullptr;
        if (waiting->behaviour != nullptr)
            RunStep(waiting);
        Release(waiting);
    }
}

// Cuts one record off its behaviour; its remaining references drop as the
// resumes that hold them are cancelled or complete.
void StopRecord(Coroutine* coroutine)
{
    // StopAllCoroutines loops until the list is empty, so it depends on this unlinking to get to
    // its end.
    coroutine->listNode.RemoveFromList();
    coroutine->behaviour = nullptr;
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
        Release(coroutine);
    }
    else if (coroutine->asyncOperation != nullptr && coroutine->asyncOperation->HasCompletionCallback())
    {
        // The operation's pending continuation is forgotten, so that its
        // completion neither reaches the stopped record nor releases it twice.
        if (DropAsyncOperation(coroutine))
            Release(coroutine);
    }
}

// A coroutine started directly from an enumerator carries no origin method and therefore matches
// no name.
bool OriginNamed(const Coroutine* coroutine, const char* name)
{
    return coroutine->originMethod && std::strcmp(ScriptingMethodGetName(coroutine->originMethod), name) == 0;
}

int MatchOriginName(void* callUserData, void* matchData)
{
    return OriginNamed(static_cast<Coroutine*>(callUserData), static_cast<const char*>(matchData)) ? 1 : 0;
}

int MatchRecord(void* callUserData, void* matchData)
{
    return callUserData == matchData ? 1 : 0;
}

bool IsGameObjectActive(const MonoBehaviour& behaviour)
{
    Quarn::GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

Coroutine* CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr origin)
{
    MonoManager* manager = GetMonoManager();
    ScriptingMethodPtr moveNext, current;
    if (manager != nullptr && enumerator != nullptr)
    {
        const CommonScriptingClasses& common = manager->GetCommonClasses();
        if (common.iEnumeratorMoveNext)
            moveNext = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorMoveNext);
        if (common.iEnumeratorGetCurrent)
            current = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorGetCurrent);
    }
    // One missing method is enough to refuse the start. No record exists yet, so there is nothing
    // to undo.
    if (!moveNext || !current)
    {
        if (!origin)
            ReportForObject(LogModeLog, 741, behaviour.GetInstanceID(), "Coroutine couldn't be started!");
        else
            ReportForObject(LogModeLog, 741, behaviour.GetInstanceID(), "Coroutine '%s' couldn't be started!",
                            ScriptingMethodGetName(origin));
        return nullptr;
    }

    Coroutine* coroutine = QuarnNew<Coroutine>(kMemMono);
    ++s_LiveCoroutines;
    coroutine->refCount = 1;
    coroutine->enumerator = enumerator;
    // Calls go through the plain pointer above; the handle is taken beside it for as long as the
    // coroutine runs and is freed in Release.
    coroutine->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    coroutine->originMethod = origin;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = &behaviour;
    CoroutineListNode& head = behaviour.GetCoroutineList();
    // Inserted right after the head, so head.next is the newest record and head.prev the oldest.
    // StopCoroutine walks backwards from the head to reach the oldest match first.
    coroutine->listNode.prev = &head;
    coroutine->listNode.next = head.next;
    head.next->prev = &coroutine->listNode;
    head.next = &coroutine->listNode;

    RunStep(coroutine);
    // Above 1, something besides this function holds the record and it outlives the Release. At 1
    // the first step left nothing pending, so the Release ends the record and its pointer must not
    // be handed out.
    const int count = coroutine->refCount;
    Release(coroutine);
    return count > 1 ? coroutine : nullptr;
}

ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    MonoManager* manager = GetMonoManager();
    if (coroutine == nullptr || manager == nullptr || manager->GetCommonClasses().coroutine == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(manager->GetCommonClasses().coroutine);
    if (object == nullptr)
        return nullptr;
    // Set only once the object exists. With the flag set, Release leaves the record for
    // ReleaseCoroutine to free, and without an object no finalizer would ask for that.
    coroutine->isReferencedByManaged = 1;
    std::memcpy(reinterpret_cast<char*>(object) + 16, &coroutine, sizeof(coroutine));
    return object;
}

// Reads back the address that WrapCoroutine stored at byte 16. The class is not checked here, so
// the caller must pass a managed Coroutine object.
Coroutine* GetCoroutineFromObject(ScriptingObjectPtr coroutineObject)
{
    if (coroutineObject == nullptr)
        return nullptr;
    Coroutine* coroutine;
    std::memcpy(&coroutine, reinterpret_cast<char*>(coroutineObject) + 16, sizeof(coroutine));
    return coroutine;
}

void ReleaseCoroutine(Coroutine* coroutine)
{
    // The count is a plain integer of the main thread; a finalizer on any
    // other thread would race with the steps.
    if (coroutine == nullptr || !CurrentThreadIsMainThread() || !coroutine->isReferencedByManaged)
        return;
    // The coroutine is still running: clearing the flag hands the freeing over to Release, which
    // does it when the count reaches 0.
    if (coroutine->refCount != 0)
    {
        coroutine->isReferencedByManaged = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        ReportError(LogModeError, 151, "coroutine->IsInList()");
        coroutine->listNode.RemoveFromList();
    }
    FreeCoroutine(coroutine);
}

void ReleaseCoroutineFromManaged(void* record)
{
    ReleaseCoroutine(static_cast<Coroutine*>(record));
}

ScriptingObjectPtr StartCoroutine(MonoBehaviour& behaviour, const char* methodName, ScriptingObjectPtr argument)
{
    const char* name = methodName != nullptr ? methodName : "";
    if (!IsGameObjectActive(behaviour))
    {
        ReportForObject(LogModeError, 944, behaviour.GetInstanceID(),
                        "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                        behaviour.GetName());
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(behaviour, name);
    if (!method)
    {
        ReportForObject(LogModeError, 951, behaviour.GetInstanceID(), "Coroutine '%s' couldn't be started!", name);
        return nullptr;
    }
    return WrapCoroutine(CallMethodOrCoroutine(behaviour, method, argument));
}

ScriptingObjectPtr StartCoroutine_Auto(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (!IsGameObjectActive(behaviour))
    {
        ReportForObject(LogModeError, 804, behaviour.GetInstanceID(),
                        "Coroutine couldn't be started because the the game object '%s' is inactive!",
                        behaviour.GetName());
        return nullptr;
    }
    // A coroutine that ends within its first step gives a null record, and the script then gets
    // null instead of a Coroutine object.
    return WrapCoroutine(CreateCoroutine(behaviour, enumerator, ScriptingMethodPtr()));
}

void StopCoroutine(MonoBehaviour& behaviour, const char* methodName)
{
    if (methodName == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCalls())
        calls->CancelCalls(behaviour.GetInstanceID(), &ContinueCallback, &MatchOriginName, const_cast<char*>(methodName));
    CoroutineListNode& head = behaviour.GetCoroutineList();
    for (CoroutineListNode* node = head.prev; node != &head; node = node->prev)
    {
        Coroutine* coroutine = Coroutine::FromNode(node);
        if (OriginNamed(coroutine, methodName))
        {
            // The loop must end after this call: the record is unlinked and perhaps freed, so its
            // prev link can no longer be followed.
            StopRecord(coroutine);
            return;
        }
    }
}

void StopCoroutineFromObject(MonoBehaviour& behaviour, ScriptingObjectPtr coroutineObject)
{
    Coroutine* coroutine = GetCoroutineFromObject(coroutineObject);
    // A stopped record has a null behaviour, so a second stop ends here, as does a request for
    // another behaviour's coroutine.
    if (coroutine == nullptr || coroutine->doneRunning || coroutine->behaviour != &behaviour)
        return;
    // Keeps the record readable while its pending resume is cancelled.
    ++coroutine->refCount;
    if (DelayedCallManager* calls = GetDelayedCalls())
        calls->CancelCalls(behaviour.GetInstanceID(), &ContinueCallback, &MatchRecord, coroutine);
    if (coroutine->behaviour == &behaviour)
        StopRecord(coroutine);
    Release(coroutine);
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    CoroutineListNode& head = behaviour.GetCoroutineList();
    if (head.next == &head)
        return;
    if (DelayedCallManager* calls = GetDelayedCalls())
        calls->CancelCallsByCallback(behaviour.GetInstanceID(), &ContinueCallback, &WWW::PollWaitForDone);
    // The tail is read afresh on each turn, since StopRecord may free the record and can also end
    // a waiter that sits in the same list.
    while (head.prev != &head)
        StopRecord(Coroutine::FromNode(head.prev));
}

int GetLiveCoroutineCount()
{
    return s_LiveCoroutines;
}
