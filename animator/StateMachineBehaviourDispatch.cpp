/*
 * Calls script callbacks on the behaviours that belong to a state or state machine. The two send
 * methods pack their values into arguments and form a key from an ID and a layer. Dispatch looks
 * that key up in the range map, walks the run of behaviour indices it finds and invokes the
 * callback on each behaviour that is ready for it. The lookup is a binary search, so the ranges
 * must be sorted in the order that Less defines.
 */
#include "animator/StateMachineBehaviourDispatch.h"
#include "core/log/LogOutput.h"
#include "scene/Object.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <cstdio>
#include <cstring>

namespace
{
// The callback entry of a message, or -1 for a value outside the table.
int CallbackForMessage(int32_t message)
{
    // The values are single bits but are not combined: 3 is neither enter nor exit and gives -1.
    switch (message)
    {
    case 1: return kOnStateEnter;
    case 2: return kOnStateExit;
    case 4: return kOnStateUpdate;
    case 8: return kOnStateMove;
    case 16: return kOnStateIK;
    case 32: return kOnStateMachineEnter;
    case 64: return kOnStateMachineExit;
    default: return -1;
    }
}
} // namespace

const BehaviourRange* BehaviourRangeMap::LowerBound(const BehaviourRange* first, const BehaviourRange* last,
                                                    const Key& key)
{
    // Finds the first range that is not less than the key, or last if there is none. With five
    // ranges half is 2; if the range at 2 is less, the search goes on at 3 with 5 - 3 = 2 ranges
    // left.
    size_t length = size_t(last - first);
    while (length > 0)
    {
        const size_t half = length / 2;
        const BehaviourRange* middle = first + half;
        if (Less(*middle, key))
        {
            first = middle + 1;
            length -= half + 1;
        }
        else
            length = half;
    }
    return first;
}

const BehaviourRange* BehaviourRangeMap::Find(const Key& key) const
{
    const BehaviourRange* begin = m_Ranges.data();
    const BehaviourRange* end = begin + m_Ranges.size();
    const BehaviourRange* found = LowerBound(begin, end, key);
    // The search returns the place where the key would be, so the entry there may belong to
    // another key. The test against end comes first because end, also the result for an empty map,
    // must not be read.
    if (found == end || found->m_ID != key.id || found->m_Layer != key.layer)
        return nullptr;
    return found;
}

bool StateMachineBehaviourDispatch::SendStateMessage(const QuarnEngine::AnimatorStateInfo& info, int32_t layer,
                                                     int32_t message)
{
    ScriptingArguments arguments;
    arguments.AddObject(GetOrCreateScriptingObject(m_Sender.GetSenderObject()));
    // The callee receives its own copy; this one lives until the calls end.
    QuarnEngine::AnimatorStateInfo copy = info;
    arguments.AddStruct(&copy);
    arguments.AddInt(layer);
    // The cast keeps the bits of a negative ID: -1 becomes 4294967295, so the map has to hold its
    // IDs in the same unsigned form.
    return Dispatch(BehaviourRangeMap::Key{uint32_t(info.m_FullPath), layer}, arguments, message);
}

bool StateMachineBehaviourDispatch::SendStateMachineMessage(int32_t stateMachineID, int32_t layer, int32_t message)
{
    ScriptingArguments arguments;
    arguments.AddObject(GetOrCreateScriptingObject(m_Sender.GetSenderObject()));
    arguments.AddInt(stateMachineID);
    return Dispatch(BehaviourRangeMap::Key{uint32_t(stateMachineID), layer}, arguments, message);
}

bool StateMachineBehaviourDispatch::Dispatch(const BehaviourRangeMap::Key& key, ScriptingArguments& arguments,
                                             int32_t message)
{
    const BehaviourRange* range = m_Map.Find(key);
    // An unknown key gives an empty run, so the loop is skipped and the result is false.
    const uint32_t first = range != nullptr ? range->m_First : 0;
    const uint32_t count = range != nullptr ? range->m_Count : 0;
    bool succeeded = false;
    for (uint32_t position = first; position < first + count && position < m_Map.m_Indices.size(); ++position)
    {
        // Tested before each behaviour, because a callback that has just run may have deactivated
        // the sender. The rest are then skipped, and the result covers the calls made so far.
        if (!m_Sender.IsSenderActive())
            return succeeded;
        const uint32_t index = m_Map.m_Indices[position];
        if (index >= m_Behaviours.size())
            continue;
        MonoBehaviour* behaviour = m_Behaviours[index].DereferenceChecked();
        if (behaviour == nullptr || !behaviour->HasInstance() || !behaviour->GetEnabled())
            continue;
        // Comes after the checks on the behaviour, so an unknown message is reported only where a
        // behaviour would have received it.
        const int entry = CallbackForMessage(message);
        if (entry < 0)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unknow Message ID: %x", unsigned(message));
            Object* sender = m_Sender.GetSenderObject();
            LogOutput(text, 0, "", __LINE__, 512, sender != nullptr ? sender->GetInstanceID() : 0, 0);
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetMethod(entry);
        if (!method)
            continue;
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.contextInstanceID = behaviour->GetInstanceID();
        // The exception is logged here, once, with the behaviour's ID.
        invocation.logsException = false;
        // Each call gets its own argument record, since the one passed in is used again for the
        // next behaviour.
        std::memcpy(invocation.arguments.scalars, arguments.scalars, sizeof(arguments.scalars));
        std::memcpy(invocation.arguments.kinds, arguments.kinds, sizeof(arguments.kinds));
        invocation.arguments.count = arguments.count;
        for (int i = 0; i < arguments.count; ++i)
        {
            // Scalars point into their own record: re-point the copies.
            const bool scalar = arguments.arguments[i] == &arguments.scalars[i];
            // Without this, a copied scalar argument would still point into the caller's record.
            // Pointers to objects and structs are passed on as they are.
            invocation.arguments.arguments[i] =
                scalar ? static_cast<void*>(&invocation.arguments.scalars[i]) : arguments.arguments[i];
        }
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // An exception does not stop the loop. If the first of two behaviours throws and the
        // second returns normally, the result is true.
        if (exception != nullptr)
            LogScriptingException(exception, behaviour->GetInstanceID(), "");
        else
            succeeded = true;
    }
    return succeeded;
}
