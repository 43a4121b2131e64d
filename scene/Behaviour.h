#pragma once
#include "core/memory/LabelledAllocator.h"
#include "scene/Component.h"
#include <functional>
#include <map>

// A component that can be enabled and disabled. An enabled behaviour on an
// active game object is joined to the update managers its class needs; the
// player loop runs the managers at fixed points of every frame.

class Behaviour;

// Link of a behaviour into one manager's lists. Lists are circular and doubly
// linked through a sentinel node (owner null); an unlinked node has null links.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    explicit BehaviourListNode(Behaviour* behaviour = nullptr) : owner(behaviour) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { RemoveFromList(); }

    bool IsInList() const { return next != nullptr; }
    // Joins the neighbours and clears the node's links; nothing when unlinked.
    void RemoveFromList();
    // Unlinks the node, then inserts it before position (for a sentinel: at
    // the end of its list).
    void InsertBefore(BehaviourListNode& position);
};

// A circular list with its sentinel. It must not move while it holds nodes.
class BehaviourList
{
public:
    BehaviourList() { m_Head.prev = m_Head.next = &m_Head; }
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;
    // Leaves the remaining nodes unlinked rather than pointing at a dead sentinel.
    ~BehaviourList();

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    BehaviourListNode* First() { return IsEmpty() ? nullptr : m_Head.next; }
    void PushBack(BehaviourListNode& node) { node.InsertBefore(m_Head); }
    // Moves every node of other, in order, to the end of this list.
    void SpliceBack(BehaviourList& other);
    // Detaches the nodes from the sentinel without touching their links
    // (the nodes are relinked or released by their owners).
    void Abandon() { m_Head.prev = m_Head.next = &m_Head; }

private:
    BehaviourListNode m_Head;
};

// Queues of behaviours by int queue index, each an active and a pending list.
// Joining appends to the pending list; an update first moves pending nodes to
// the active lists, then walks the queues in ascending index. Leaving is a
// plain unlink by the behaviour itself, so it is safe at any time, also during
// an update.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Unlinks the node from wherever it is and appends it to the pending list
    // of the queue (created on first use).
    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    // Per queue in ascending order: pending nodes go to the end of the active list.
    void ApplyPendingChanges();

protected:
    // The update walk shared by the four managers.
    template<class Call>
    void CommonUpdate(Call call);

private:
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    typedef std::map<int, Lists*, std::less<int>, LabelledAllocator<std::pair<const int, Lists*>>> QueueMap;
    QueueMap m_Lists;
};

// Calls Behaviour::Update once per frame.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// Calls Behaviour::FixedUpdate in every fixed time step.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// Calls Behaviour::LateUpdate once per frame after animation.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// Calls Behaviour::Update late in the frame; no engine class joins it.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The process-wide managers, null outside the Behaviour class's lifetime.
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();
UpdateManager* GetUpdateManagerPtr();
inline BehaviourManager& GetBehaviourManager() { return *GetBehaviourManagerPtr(); }
inline FixedBehaviourManager& GetFixedBehaviourManager() { return *GetFixedBehaviourManagerPtr(); }
inline LateBehaviourManager& GetLateBehaviourManager() { return *GetLateBehaviourManagerPtr(); }
inline UpdateManager& GetUpdateManager() { return *GetUpdateManagerPtr(); }

class Behaviour : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Behaviour, Quarn::Component)
public:
    // Enabled, not joined.
    Behaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry: create and delete the four managers.
    static void InitializeClass();
    static void CleanupClass();

    // Component's, then joins or leaves by the owner's active state.
    void AfterLoad(int loadMode) override;
    // A joined behaviour leaves its managers.
    void Deactivate(Quarn::DeactivateOperation operation) override;
    // A behaviour deleted without deactivation (batch deletion, tear-down)
    // still leaves its managers here, on the deleting caller's thread, so no
    // manager list keeps a node of freed memory.
    void ReleaseBeforeDelete() override;

    // The three update operations; empty in the base.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the value and joins or leaves; nothing when it is unchanged.
    virtual void SetEnabled(bool enabled);
    // Each behaviour class adds its nodes to the managers it needs / unlinks
    // them. The base joins nothing.
    virtual void JoinUpdateManagers() {}
    virtual void LeaveUpdateManagers() {}

    // Joined exactly when enabled and active.
    void UpdateEnabledState(bool active);
    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // The Component fields, m_Enabled (UInt8), then alignment.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }

protected:
    // For constructors of derived classes that set the fields themselves.
    void SetEnabledFieldRaw(bool enabled) { m_Enabled = enabled ? 1 : 0; }

private:
    bool IsOwnerActive() const;

    uint8_t m_Enabled = 1;
    uint8_t m_IsAdded = 0;
};

template<class Call>
void BaseBehaviourManager::CommonUpdate(Call call)
{
    ApplyPendingChanges();
    for (typename QueueMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        Lists& lists = *it->second;
        // The run walks a list of its own: behaviours that leave are unlinked
        // from it, and ones that join wait in the pending list.
        BehaviourList running;
        running.SpliceBack(lists.active);
        while (BehaviourListNode* node = running.First())
        {
            lists.active.PushBack(*node);
            call(*node->owner);
        }
    }
}
