#pragma once
// Delivers a state machine's behaviour messages to the script behaviours
// registered for a state or a sub state machine: a sorted range map from
// (identifier, layer) to a run of behaviour indices, the list of behaviour
// references, and the fixed table from message to script callback.
#include "core/memory/DynamicArray.h"
#include "scene/PPtr.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>

class MonoBehaviour;
class Object;
struct ScriptingArguments;

namespace QuarnEngine
{
struct AnimatorStateInfo;
}

struct BehaviourRange
{
    uint32_t m_ID;    // state identifier, or state machine identifier
    int32_t m_Layer;
    uint32_t m_First; // first entry of the run in the index list
    uint32_t m_Count;
};

// Ranges sorted by identifier (unsigned), then layer (signed).
struct BehaviourRangeMap
{
    dynamic_array<BehaviourRange> m_Ranges{kMemAnimation};
    dynamic_array<uint32_t> m_Indices{kMemAnimation};

    struct Key
    {
        uint32_t id;
        int32_t layer;
    };
    static bool Less(const BehaviourRange& range, const Key& key)
    {
        return range.m_ID != key.id ? range.m_ID < key.id : range.m_Layer < key.layer;
    }
    static const BehaviourRange* LowerBound(const BehaviourRange* first, const BehaviourRange* last, const Key& key);
    // The range of exactly this key, or null.
    const BehaviourRange* Find(const Key& key) const;
};

// What the Animator offers the dispatch, in this order.
class IStateMachineBehaviourSender
{
public:
    // True while the Animator still holds its bound evaluation state; a
    // callback that unbinds or destroys it makes this false.
    virtual bool IsSenderActive() const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const = 0;
    virtual const BehaviourRangeMap& GetBehaviourRangeMap() const = 0;
    virtual Object* GetSenderObject() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// Built on the stack for one pass over the behaviours.
class StateMachineBehaviourDispatch
{
public:
    explicit StateMachineBehaviourDispatch(IStateMachineBehaviourSender& sender)
        : m_Map(sender.GetBehaviourRangeMap()), m_Behaviours(sender.GetBehaviours()), m_Sender(sender) {}

    // Calls the state callback of the message on every behaviour of
    // (info's state identifier, layer) with (Animator, state info, layer).
    bool SendStateMessage(const QuarnEngine::AnimatorStateInfo& info, int32_t layer, int32_t message);
    // Calls the state machine callback with (Animator, identifier).
    bool SendStateMachineMessage(int32_t stateMachineID, int32_t layer, int32_t message);
    // True when at least one callback ran without an exception.
    bool Dispatch(const BehaviourRangeMap::Key& key, ScriptingArguments& arguments, int32_t message);
    bool IsSenderActive() const { return m_Sender.IsSenderActive(); }

private:
    const BehaviourRangeMap& m_Map;
    const dynamic_array<PPtr<MonoBehaviour>>& m_Behaviours;
    IStateMachineBehaviourSender& m_Sender;
};
