// Script messages by method name (send, broadcast, upwards) and delayed
// invokes of script methods. Main thread only.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptMethodCalls.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingRuntime.h"
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const int kInvokeCallMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;

// Looking the ID up again on each use lets callers hold an ID across script code that may destroy
// the object, and test the result for null instead of keeping a stale pointer. An ID that belongs
// to an object of another class also gives null.
Quarn::GameObject* FindGameObject(int instanceID)
{
    Object* object = FindObjectInInstanceIDMap(instanceID);
    return object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject) ? static_cast<Quarn::GameObject*>(object)
                                                                                  : nullptr;
}

// Runs when a delayed call comes due. The name is resolved to a method only now, so a name without
// a matching parameterless method passes silently: the false from CallNamedMethodNoArgs is
// dropped.
void InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->HasInstance())
        CallNamedMethodNoArgs(*behaviour, static_cast<const char*>(userData));
}

// The block comes from QUARN_MALLOC in InvokeDelayed and has to be freed under the same memory
// label.
void FreeInvokeName(void* userData)
{
    QUARN_FREE(kMemScriptManager, userData);
}

// Compares text, not pointers, because each scheduled call owns its own copy of the name. Case
// counts: "Fire" does not match "fire".
int MatchInvokeName(void* callUserData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0 ? 1 : 0;
}

DelayedCallManager* GetDelayedCalls()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromTable(kDelayedCallManagerSlot));
}
} // namespace

// The result tells whether a method of that name was found, not whether it ran well: a receiver
// that throws or rejects the argument still counts as found. An inactive object or a null name
// gives false.
bool SendMessageToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy() || methodName == nullptr)
        return false;
    const int gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    // The count is read again on each pass because a receiver may add or remove components while
    // the loop runs.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        if (!behaviour.HasInstance())
            continue;
        ScriptingMethodPtr method = FindMethod(behaviour, methodName);
        if (!method)
            continue;
        CallMethodOrCoroutine(behaviour, method, argument);
        found = true;
        // The receiver may have destroyed the object, which would leave gameObject dangling.
        // Unless the ID still leads to the same address, the loop must end here without touching
        // it; the answer is true because one method was already called.
        if (FindObjectInInstanceIDMap(gameObjectID) != &gameObject)
            return true;
    }
    return found;
}

bool SendMessageToBehavioursString(Quarn::GameObject& gameObject, const std::string& methodName, ScriptingObjectPtr argument)
{
    return SendMessageToBehaviours(gameObject, methodName.c_str(), argument);
}

// Works depth first: the object's own scripts, then the whole subtree of each child in turn.
bool BroadcastMessageToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool found = SendMessageToBehaviours(gameObject, methodName, argument);
    // The object's own receivers have run by now, so it is found again by ID before its transform
    // is read.
    Quarn::GameObject* self = FindGameObject(gameObjectID);
    Transform* transform = self != nullptr ? self->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return found;
    // Child IDs are collected before any child is called, since receivers may reparent or destroy
    // siblings and shift the indices. With IDs 11, 12 and 13, if 11 destroys 12, the lookup of 12
    // gives null and 13 is still reached. Children added during the broadcast are not visited.
    std::vector<int, LabelledAllocator<int>> children{LabelledAllocator<int>(kMemTempAlloc)};
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    for (int childID : children)
        if (Quarn::GameObject* child = FindGameObject(childID))
            found |= BroadcastMessageToBehaviours(*child, methodName, argument);
    return found;
}

bool BroadcastMessageToBehavioursString(Quarn::GameObject& gameObject, const std::string& methodName,
                                        ScriptingObjectPtr argument)
{
    return BroadcastMessageToBehaviours(gameObject, methodName.c_str(), argument);
}

// Calls the object first and then each ancestor up to the root, where the ID 0 stands for no
// parent. If a receiver destroys the next parent, its ID finds nothing and the walk stops there.
bool SendMessageUpwardsToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    bool found = false;
    int nextID = gameObject.GetInstanceID();
    while (Quarn::GameObject* current = FindGameObject(nextID))
    {
        // The parent is taken before the receivers run, as they may move or
        // destroy the object.
        Transform* transform = current->GetTransformPtr();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        Quarn::GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        nextID = parentObject != nullptr ? parentObject->GetInstanceID() : 0;
        found |= SendMessageToBehaviours(*current, methodName, argument);
    }
    return found;
}

void MonoBehaviour::InvokeDelayed(MonoBehaviour* behaviour, ScriptingStringPtr name, float delay, float repeatRate)
{
    // The test is written as a negated acceptance so that NaN, which fails both comparisons, is
    // rejected too. Zero passes, while 0.00001 itself does not. The raise does not return, so
    // nothing is scheduled.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseQuarnException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* calls = GetDelayedCalls();
    if (calls == nullptr)
    {
        ReportError(LogModeError, 0, "There is no delayed call manager: the invoke was not scheduled");
        return;
    }
    const std::string text = ScriptingStringToCpp(name);
    // The call outlives this function, so it needs a name of its own; the extra byte holds the
    // terminator, making "Fire" take 5 bytes. ScheduleCall receives FreeInvokeName along with the
    // block to release it.
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemScriptManager, text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    // A delay that is not a number would break the time order of the calls.
    if (std::isnan(delay))
        delay = 0.0f;
    calls->ScheduleCall(&InvokeCallback, behaviour != nullptr ? behaviour->GetInstanceID() : 0, copy, &FreeInvokeName,
                        kInvokeCallMode, delay, repeatRate);
}

void MonoBehaviour::CancelInvokeNamed(MonoBehaviour* behaviour, ScriptingStringPtr name)
{
    DelayedCallManager* calls = GetDelayedCalls();
    if (calls == nullptr || behaviour == nullptr)
        return;
    const std::string text = ScriptingStringToCpp(name);
    // InvokeCallback in the request keeps other kinds of delayed calls on the same behaviour out
    // of it. The cast is needed for the parameter type only, as MatchInvokeName just reads the
    // text.
    calls->CancelCalls(behaviour->GetInstanceID(), &InvokeCallback, &MatchInvokeName, const_cast<char*>(text.c_str()));
}

void MonoBehaviour::CancelInvokeAllDelayed(MonoBehaviour* behaviour)
{
    DelayedCallManager* calls = GetDelayedCalls();
    if (calls == nullptr || behaviour == nullptr)
        return;
    // Without a matcher no names are compared; behaviour ID and callback alone describe the calls
    // to cancel.
    calls->CancelCalls(behaviour->GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}
