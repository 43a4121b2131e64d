/*
 * Keeps enabled behaviours of active objects in intrusive lists, one pair per queue index, and
 * calls their update methods from there. UpdateEnabledState compares the wanted state with
 * m_IsAdded and runs JoinUpdateManagers or LeaveUpdateManagers on a change. A join goes through
 * AddBehaviour into a pending list and waits there until the next CommonUpdate splices it into the
 * active one. The lists do not own their nodes, so a behaviour has to unlink its own before its
 * memory goes. InitializeClass has to run before the first join.
 */
#include "scene/Behaviour.h"
#include "core/memory/MemoryManager.h"
#include "scene/GameObject.h"

// The managers and their lists are used on the main thread only; no locks.

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;
} // namespace

void BehaviourListNode::RemoveFromList()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

void BehaviourListNode::InsertBefore(BehaviourListNode& position)
{
    // Unlinking comes before position.prev is read: if this node stood directly before position,
    // that link would still name the node itself. The position must be a linked node other than
    // this one.
    RemoveFromList();
    prev = position.prev;
    next = &position;
    prev->next = this;
    position.prev = this;
}

BehaviourList::~BehaviourList()
{
    BehaviourListNode* node = m_Head.next;
    while (node != &m_Head)
    {
        BehaviourListNode* next = node->next;
        node->prev = node->next = nullptr;
        node = next;
    }
    // The sentinel still points at the former nodes here. Resetting it keeps m_Head's own
    // destructor, which unlinks as well, from writing into them.
    Abandon();
}

void BehaviourList::SpliceBack(BehaviourList& other)
{
    if (other.IsEmpty())
        return;
    BehaviourListNode* first = other.m_Head.next;
    BehaviourListNode* last = other.m_Head.prev;
    // first and last already hold the chain, so other can be emptied now. Only the ends are
    // relinked: A, B followed by C, D becomes A, B, C, D at the same cost for a chain of any
    // length.
    other.Abandon();
    BehaviourListNode* tail = m_Head.prev;
    tail->next = first;
    first->prev = tail;
    last->next = &m_Head;
    m_Head.prev = last;
}

BaseBehaviourManager::BaseBehaviourManager()
    : m_Lists(std::less<int>(), LabelledAllocator<std::pair<const int, Lists*>>(kMemManager))
{
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (QueueMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        QuarnDelete(it->second, kMemManager);
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    // A queue created during an update does not disturb the walk, because std::map insertion keeps
    // iterators valid. If its index is higher than the current one, the walk still reaches it but
    // finds its active list empty.
    QueueMap::iterator it = m_Lists.find(queueIndex);
    if (it == m_Lists.end())
        it = m_Lists.insert(std::make_pair(queueIndex, QuarnNew<Lists>(kMemManager))).first;
    node.RemoveFromList();
    it->second->pending.PushBack(node);
}

void BaseBehaviourManager::ApplyPendingChanges()
{
    for (QueueMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second->active.SpliceBack(it->second->pending);
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}
FixedBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}
LateBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}
UpdateManager* GetUpdateManagerPtr()
{
    return s_UpdateManager;
}

void Behaviour::InitializeClass()
{
    // The four pointers are set and cleared together, so the first one answers for all.
    if (s_BehaviourManager != nullptr)
        return;
    s_BehaviourManager = QuarnNew<BehaviourManager>(kMemManager);
    s_FixedBehaviourManager = QuarnNew<FixedBehaviourManager>(kMemManager);
    s_LateBehaviourManager = QuarnNew<LateBehaviourManager>(kMemManager);
    s_UpdateManager = QuarnNew<UpdateManager>(kMemManager);
}

void Behaviour::CleanupClass()
{
    QuarnDelete(s_BehaviourManager, kMemManager);
    QuarnDelete(s_FixedBehaviourManager, kMemManager);
    QuarnDelete(s_LateBehaviourManager, kMemManager);
    QuarnDelete(s_UpdateManager, kMemManager);
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
    s_UpdateManager = nullptr;
}

bool Behaviour::IsOwnerActive() const
{
    Quarn::GameObject* owner = GetGameObjectPtr();
    return owner != nullptr && owner->IsActiveInHierarchy();
}

void Behaviour::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    UpdateEnabledState(IsOwnerActive());
}

void Behaviour::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (m_IsAdded)
    {
        // m_Enabled stays as it was, so a later UpdateEnabledState(true) can join the behaviour
        // again.
        m_IsAdded = 0;
        LeaveUpdateManagers();
    }
}

// LeaveUpdateManagers is virtual and still reaches the derived class here; called from ~Behaviour
// it would run only the empty base version. After a Deactivate the flag is already 0 and nothing
// is left twice.
void Behaviour::ReleaseBeforeDelete()
{
    if (m_IsAdded)
    {
        m_IsAdded = 0;
        LeaveUpdateManagers();
    }
    Super::ReleaseBeforeDelete();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsOwnerActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool enabled = m_Enabled != 0;
    if (active && enabled && !m_IsAdded)
    {
        m_IsAdded = 1;
        JoinUpdateManagers();
    }
    else if (m_IsAdded && (!active || !enabled))
    {
        m_IsAdded = 0;
        LeaveUpdateManagers();
    }
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Behaviour)
