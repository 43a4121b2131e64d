#pragma once
// Coroutines of script components: a script method that returns an
// enumerator is stepped by the engine, one MoveNext at a time, and resumes
// according to the value it yields (next frame, after some seconds, after a
// fixed step, at the end of the frame, when another coroutine or an
// asynchronous operation finishes). One native record per running coroutine,
// linked into its behaviour's list. Main thread only.
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>

class AsyncOperation;

struct Coroutine
{
    // Links in the owning behaviour's list; first member, so a list node is
    // the record.
    CoroutineListNode listNode;
    ScriptingObjectPtr enumerator = nullptr;
    ScriptingGCHandle enumeratorHandle = 0;
    ScriptingMethodPtr originMethod;
    ScriptingMethodPtr moveNext;
    ScriptingMethodPtr current;
    MonoBehaviour* behaviour = nullptr;
    // Plain integer: every holder runs on the main thread.
    int32_t refCount = 0;
    int32_t isReferencedByManaged = 0;
    bool doneRunning = false;
    Coroutine* waitingFor = nullptr;     // the coroutine this one yielded
    Coroutine* continueWhenFinished = nullptr; // the coroutine waiting for this one
    AsyncOperation* asyncOperation = nullptr;  // the operation this one yielded (retained)

    bool IsInList() const { return listNode.IsInList(); }
    static Coroutine* FromNode(CoroutineListNode* node) { return reinterpret_cast<Coroutine*>(node); }
};

// Creates the record, runs its first step and answers it while it is
// suspended; null when the enumerator lacks MoveNext/Current or the coroutine
// finished (or was stopped) in its first step.
Coroutine* CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr origin);
// StartCoroutine by method name: the method runs and, when it returns an
// enumerator, becomes a coroutine. The managed Coroutine object, or null.
ScriptingObjectPtr StartCoroutine(MonoBehaviour& behaviour, const char* methodName, ScriptingObjectPtr argument);
// StartCoroutine with an enumerator.
ScriptingObjectPtr StartCoroutine_Auto(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
// Ends the delayed-call waits of coroutines of the named method and stops
// the oldest remaining one of that method.
void StopCoroutine(MonoBehaviour& behaviour, const char* methodName);
// Stops the coroutine a managed Coroutine object refers to, when it belongs
// to this behaviour.
void StopCoroutineFromObject(MonoBehaviour& behaviour, ScriptingObjectPtr coroutineObject);
void StopAllCoroutines(MonoBehaviour& behaviour);
// The managed Coroutine object of a record (null for null).
ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);
// The finalizer of the managed Coroutine object. Main thread only: managed
// finalizers that release coroutines run on the main thread.
void ReleaseCoroutine(Coroutine* coroutine);
// The internal call behind the managed finalizer: the record's address.
void ReleaseCoroutineFromManaged(void* record);
// The record a managed Coroutine object refers to (null when none).
Coroutine* GetCoroutineFromObject(ScriptingObjectPtr coroutineObject);

// Live records (tests and leak checks).
int GetLiveCoroutineCount();
