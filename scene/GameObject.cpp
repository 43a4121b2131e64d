/*
 * Holds a game object's component list and keeps what follows from it in step: the cached active
 * state, the place in the tagged or untagged list of active objects, and the mask of handled
 * messages. Activation walks down the transforms, compares old and new states, and queues newly
 * active components for one common AfterLoad. Messages reach components by class through the
 * dispatch table. SetComponentsFromRead filters a stored list, while CheckConsistency,
 * MergeTransforms and RepairLinksOfLoadedObject make owner, component and transform links agree in
 * both directions and report what they repair.
 */
#include "scene/GameObject.h"
#include "platform/ios/ShownText.h"
#include "scene/LoadedLinks.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/ObjectDataFaults.h"
#include "serialize/StoredValueChecks.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "scene/ClassRegistry.h"
#include "scene/Behaviour.h"
#include "scene/ComponentRequirement.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/TagManager.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <unordered_set>

namespace Quarn
{
namespace
{
// Shared by all game objects. It is null before InitializeClass and after CleanupClass, so code
// that uses the lists tests it first.
ActiveGameObjectLists* s_ActiveLists = nullptr;

void MakeEmptyHead(GameObjectListNode& head)
{
    // An empty list is a head linked to itself, so inserting and removing need no special case at
    // either end. The head has no owner, so a walk must stop at it before reading one.
    head.prev = head.next = &head;
    head.owner = nullptr;
}

void ReportForObject(const std::string& message, int instanceID)
{
    LogOutput(message.c_str(), 0, "", 0, 1, instanceID, 0);
}

// A repair of links that an object's stored data holds (its component list,
// a component's owner, a transform's children): logged as before and, for
// an object read from a file, damage of that file named once with the object
// and the field, so that a headless run ends saying so. Objects made at run
// time are repaired with the log line alone. The line is the object's; the
// damage, where another object's field holds it (a component's owner link),
// that object's.
void ReportRepairOfStored(const std::string& message, int instanceID, const char* field, int damagedInstanceID = 0)
{
    // A damagedInstanceID of 0 means that the object of the log line is also the damaged one.
    ReportForObject(message, instanceID);
    ReportDamagedValueOfStoredObject(damagedInstanceID != 0 ? damagedInstanceID : instanceID, field,
                                     "links its object cannot hold (" + message + ")");
}
} // namespace

void GameObjectListNode::RemoveFromList()
{
    // A null next marks a node that is in no list, so removing it twice does nothing.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    // Leaving the old list first keeps a node in one list at a time. Inserting before a head puts
    // the node last: head, A becomes head, A, new.
    RemoveFromList();
    prev = position.prev;
    next = &position;
    prev->next = this;
    position.prev = this;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveLists;
}

GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label)
{
    // Lets a walk over the active lists get from the embedded node back to its object.
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    // The node is part of this object, so its neighbours would point into freed memory if it
    // stayed linked.
    m_ActiveGONode.RemoveFromList();
}

void GameObject::ReleaseBeforeDelete()
{
    // Just the owner links that point here are cut; a component that names another owner keeps it.
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr && pair.component->GetGameObjectPtr() == this)
            pair.component->SetGameObjectInternal(nullptr);
    m_Component.clear();
    Super::ReleaseBeforeDelete();
}

void GameObject::InitializeClass()
{
    if (s_ActiveLists == nullptr)
    {
        void* storage = AllocateWithLabel(sizeof(ActiveGameObjectLists), 16, kMemBaseObject, 0, "", __LINE__);
        s_ActiveLists = new (storage) ActiveGameObjectLists();
    }
    // InsertBefore follows the prev link of a head, so both heads have to be linked before the
    // first object is listed.
    MakeEmptyHead(s_ActiveLists->tagged);
    MakeEmptyHead(s_ActiveLists->untagged);
}

void GameObject::CleanupClass()
{
    if (s_ActiveLists != nullptr)
    {
        // Unlink whatever is still listed so that no node points at freed heads.
        for (GameObjectListNode* head : {&s_ActiveLists->tagged, &s_ActiveLists->untagged})
            while (head->next != nullptr && head->next != head)
                head->next->RemoveFromList();
        FreeWithLabel(s_ActiveLists, kMemBaseObject);
        s_ActiveLists = nullptr;
    }
    CleanupMessageDispatchTables();
}

void GameObject::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // SetComponentsFromRead updates neither the mask nor the active list, so both are worked out
    // here.
    UpdateHandledMessageMask();
    UpdateActiveListNode();
}

void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    // Components carry the flags of their object; AttachComponent hands them to later arrivals.
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            pair.component->SetHideFlags(flags);
}

// --- component list ---

void GameObject::AppendComponent(Component& component)
{
    // This is the bare link in both directions. Unlike AttachComponent it copies no hide flags,
    // runs no AfterLoad, sends no message and leaves the mask as it was.
    m_Component.push_back(ComponentPair{component.GetClassIDFromBits(), &component});
    component.SetGameObjectInternal(this);
}

// Builds the list from stored pairs of class ID and pointer, replacing what was there. Owner links
// stay as they were read, so that the later checks can compare them with this list.
void GameObject::SetComponentsFromRead(const std::vector<std::pair<int, PPtr<Component>>>& stored, uint32_t transferFlags)
{
    m_Component.clear();
    m_Component.reserve(stored.size());
    for (const std::pair<int, PPtr<Component>>& entry : stored)
    {
        Object* object = ResolvePointerReferenceForRead(entry.second.GetInstanceID(), transferFlags);
        char buffer[1024];
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::Component))
        {
            // Not producible, not in the file, or not a component: an entry
            // without component would reach every walk over the list.
            std::snprintf(buffer, sizeof(buffer), "Failed to load component (%s)! Removing it!", ClassNameOfID(entry.first));
            ReportRepairOfStored(buffer, GetInstanceID(), "m_Component");
            continue;
        }
        Component* component = static_cast<Component*>(object);
        // A component listed twice would get each delivered message twice.
        if (GetComponentIndex(component) != -1)
        {
            std::snprintf(buffer, sizeof(buffer),
                          "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                          GetClassName(), GetName(), ClassNameOfID(entry.first));
            ReportRepairOfStored(buffer, GetInstanceID(), "m_Component");
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        // A foreign owner alone is no reason to refuse. If that owner does not list the component,
        // the entry stays here and the later owner check decides.
        if (owner != nullptr && owner != this && owner->GetComponentIndex(component) != -1)
        {
            // The first owner's claim stands: a second list holding the
            // component would keep it after its deletion.
            std::snprintf(buffer, sizeof(buffer),
                          "Object %s (named '%s') lists the %s component of game object '%s', which owns it. Removing it!",
                          GetClassName(), GetName(), component->GetClassName(), owner->GetName());
            ReportRepairOfStored(buffer, GetInstanceID(), "m_Component");
            continue;
        }
        // The list's class IDs decide casts (the transform lookup): they
        // come from the component, not from the stored entry.
        m_Component.push_back(ComponentPair{component->GetClassIDFromBits(), component});
    }
}

void GameObject::AttachComponent(Component& component, bool announce)
{
    // The component is listed and knows its owner before AfterLoad runs, so code called from there
    // can reach the game object and the other components.
    m_Component.push_back(ComponentPair{component.GetClassIDFromBits(), &component});
    component.SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    // An active object passes 8, the same mode that the activation queue uses; an inactive one
    // passes 0.
    component.AfterLoad(IsActiveInHierarchy() ? 8 : 0);
    if (announce)
        AnnounceAddedComponent(component);
    else
        UpdateHandledMessageMask();
}

void GameObject::AnnounceAddedComponent(Component& component)
{
    MessageData data = MessageData::ObjectPointer(ClassID::Component, &component);
    // Delivery goes by the class tables and not by the mask, so the new component can get this
    // message although its bits are not in the mask yet.
    DeliverMessage(kDidAddComponent, data);
    UpdateHandledMessageMask();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // This also covers the -1 that GetComponentIndex answers for an unlisted component.
    if (index < 0 || index >= GetComponentCount())
        return;
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
    {
        // The component is out of the list and without an owner before the message goes out, so
        // the remaining components get it and the removed one does not. The component still exists
        // afterwards; MergeTransforms, for example, destroys it itself.
        component->SetGameObjectInternal(nullptr);
        MessageData data = MessageData::ObjectPointer(ClassID::Component, component);
        DeliverMessage(kDidRemoveComponent, data);
    }
    UpdateHandledMessageMask();
}

void GameObject::ForgetDeletedComponent(Component& component)
{
    const int index = GetComponentIndex(&component);
    if (index == -1)
        return;
    // Unlike RemoveComponentAtIndex, this tells the remaining components nothing about the removal
    // itself.
    m_Component.erase(m_Component.begin() + index);
    component.SetGameObjectInternal(nullptr);
    // When the whole object is going away, the mask is not worked out again for the components
    // that are left.
    if (!IsBeingDestroyed())
        UpdateHandledMessageMask();
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return int(i);
    return -1;
}

Component* GameObject::QueryComponentExactClass(int classID) const
{
    // Compares the IDs for equality, so asking for a base class does not find a component of a
    // derived one; QueryComponentByClass does.
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == classID)
            return pair.component;
    return nullptr;
}

Component* GameObject::QueryComponentByClass(int classID) const
{
    // The first match in list order wins, so the order of the components matters when several
    // derive from the class.
    for (const ComponentPair& pair : m_Component)
        if (::IsDerivedFromClassID(pair.classID, classID))
            return pair.component;
    return nullptr;
}

Component* GameObject::GetComponentByClassAndScript(int classID, MonoScript* script) const
{
    // The engine class does not tell script behaviours apart, so they are compared by the managed
    // class of their instance. The script's own class matches, and so does a class derived from
    // it.
    if (classID != ClassID::MonoBehaviour)
        return QueryComponentByClass(classID);
    // Without a script class nothing can match, and null is answered instead of just the first
    // behaviour.
    ScriptingClassPtr scriptClass = script != nullptr ? script->GetClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (!::IsDerivedFromClassID(pair.classID, ClassID::MonoBehaviour))
            continue;
        // A behaviour that has no managed instance is passed over, whichever script it belongs to.
        ScriptingObjectPtr instance = static_cast<MonoBehaviour*>(pair.component)->GetInstance();
        ScriptingClassPtr klass = instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
        if (klass != nullptr && (klass == scriptClass || ScriptingClassIsSubclassOf(klass, scriptClass)))
            return pair.component;
    }
    return nullptr;
}

Transform* GameObject::GetTransformPtr() const
{
    // Searched for and not read from index 0, because the transform may stand elsewhere until
    // MergeTransforms has moved it to the front. The cast relies on the class ID of the entry
    // being that of the component.
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == ClassID::Transform || pair.classID == ClassID::RectTransform)
            return static_cast<Transform*>(pair.component);
    return nullptr;
}

int GameObject::CountComponentsDerivedFrom(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
        if (::IsDerivedFromClassID(pair.classID, classID))
            ++count;
    return count;
}

Component* GameObject::GetComponentInParents(int classID) const
{
    // The walk begins with this object's own transform, so its own components count too. Without a
    // transform nothing is found, not even on the object itself.
    for (Transform* transform = GetTransformPtr(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        // A transform without a game object is skipped and the walk goes on with its parent.
        if (gameObject == nullptr)
            continue;
        if (Component* found = gameObject->QueryComponentExactClass(classID))
            return found;
    }
    return nullptr;
}

Component* GameObject::FindConflictingComponent(int classID) const
{
    const dynamic_array<int>& conflicts = GetConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    // A component derived from a conflicting class counts as well. The first one in list order is
    // answered, whichever rule it meets.
    for (const ComponentPair& pair : m_Component)
        for (int conflict : conflicts)
            if (::IsDerivedFromClassID(pair.classID, conflict))
                return pair.component;
    return nullptr;
}

void GameObject::GetComponentsInChildrenExact(int classID, dynamic_array<Component*>& out) const
{
    // Works depth first: own matches, then those of each child in turn, inactive children
    // included. Results are appended, so what out already holds stays.
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == classID)
            out.push_back(pair.component);
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            child->GetComponentsInChildrenExact(classID, out);
}

// --- settings ---

void GameObject::SetLayer(int layer)
{
    // A value outside the range is logged, and the old layer stays without a message being sent.
    if (layer < 0 || layer >= 32)
    {
        ReportForObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                        GetInstanceID());
        return;
    }
    m_Layer = uint32_t(layer);
    DeliverMessage(kLayersChanged);
}

void GameObject::SetTag(uint32_t tag)
{
    // The tag is kept in 16 bits, so 65537 would be stored as 1.
    m_Tag = uint16_t(tag);
    // A change between tag 0 and another tag moves the object to the other list. An unlisted
    // object gets its place when it becomes active.
    if (m_ActiveGONode.IsInList())
        UpdateActiveListNode();
}

void GameObject::CopyStateFrom(const GameObject& source)
{
    // Copies plain fields alone: components are not touched, no message is sent and the place in
    // the active lists is not renewed.
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    SetName(source.GetName());
    // The cached state was computed from the old flag; 255 makes the next query compute it again.
    m_IsActiveCached = 255;
}

// --- activation ---

bool GameObject::ComputeActiveInHierarchy() const
{
    // A persistent object is inactive whatever its own flag says.
    if (!m_IsActive || IsPersistent())
        return false;
    // With a parent, the own flag is not enough and the parent is asked, which asks upward in
    // turn. Flags of 1 for the root, 0 for the middle and 1 for the leaf make the leaf inactive.
    Transform* transform = GetTransformPtr();
    if (transform != nullptr && transform->GetParent() != nullptr)
    {
        GameObject* parent = transform->GetParent()->GetGameObjectPtr();
        // A parent transform that has no game object makes the child inactive.
        return parent != nullptr && parent->IsActiveInHierarchy();
    }
    return true;
}

bool GameObject::IsActiveInHierarchy() const
{
    // 255 stands for not computed yet. A stored 0 or 1 is answered as it is, so code that changes
    // the flag or the parent has to reset the cache or run the activation walk.
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    m_IsActiveCached = ComputeActiveInHierarchy() ? 1 : 0;
    return m_IsActiveCached != 0;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::Activate()
{
    // Under an inactive parent the object gets past this test: its flag is set, the walk finds it
    // still inactive, and its components wait until the parent is activated.
    if (IsActiveInHierarchy())
        return;
    m_IsActive = 1;
    ActivateRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    // The object is inactive already, so its components need no Deactivate and the flag alone
    // changes. It then stays off when its parent is activated.
    if (!IsActiveInHierarchy())
    {
        m_IsActive = 0;
        return;
    }
    m_IsActive = 0;
    ActivateRecursively(operation);
}

void GameObject::SetActiveRecursively(bool active)
{
    // Every flag first, then one activation walk from this object.
    struct Setter
    {
        static void Set(GameObject& gameObject, bool value)
        {
            gameObject.m_IsActive = value ? 1 : 0;
            Transform* transform = gameObject.GetTransformPtr();
            if (transform == nullptr)
                return;
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
                if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                    Set(*child, value);
        }
    };
    // All flags are final before the walk starts, so the state of a child is computed once from
    // its new flag and that of its parent.
    Setter::Set(*this, active);
    ActivateRecursively(kNormalDeactivate);
}

// Components get AfterLoad(8) in the order the loaders use: by class bucket,
// script behaviours last in execution order. Most walks queue nothing (a
// parent change that leaves every active state as it was, an object without
// components yet), so the queue is made when the first component comes.
class ActivationQueue
{
public:
    ActivationQueue() = default;
    ActivationQueue(const ActivationQueue&) = delete;
    ActivationQueue& operator=(const ActivationQueue&) = delete;
    ~ActivationQueue()
    {
        // The queue was made by placement new in m_Storage, so its destructor is called by hand
        // and there is no memory to free.
        if (m_Queue != nullptr)
            m_Queue->~AfterLoadQueue();
    }

    void Add(Component& component)
    {
        if (m_Queue == nullptr)
            m_Queue = new (m_Storage) AfterLoadQueue(kMemTempAlloc);
        m_Queue->Add(component);
    }

    void RunAfterLoad()
    {
        if (m_Queue != nullptr && m_Queue->Size() != 0)
            m_Queue->RunAfterLoad(8, false);
    }

private:
    // Left unwritten until the queue is made in it.
    alignas(AfterLoadQueue) unsigned char m_Storage[sizeof(AfterLoadQueue)];
    AfterLoadQueue* m_Queue = nullptr;
};

void GameObject::ActivateRecursively(DeactivateOperation operation)
{
    ActivationQueue queue;
    ActivateRecursivelyInternal(operation, queue);
    // AfterLoad waits until the walk is over, so code that runs in it sees the final active state
    // of the whole subtree and not a half-updated one.
    queue.RunAfterLoad();
}

void GameObject::ActivateRecursivelyInternal(DeactivateOperation operation, ActivationQueue& queue)
{
    // Guards against a component that switches this object again from its Deactivate while the
    // walk is still on it.
    if (m_IsActivating)
    {
        ReportForObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = 1;

    bool changed;
    bool nowActive;
    // With no earlier state to compare, the object counts as changed, so the components of an
    // inactive one get Deactivate as well.
    if (m_IsActiveCached == 255)
    {
        changed = true;
        nowActive = IsActiveInHierarchy();
    }
    else
    {
        const uint8_t old = m_IsActiveCached;
        // Reset first, or the query would just answer the old value. An old 1 under a parent now
        // switched off gives 0, a change; an old 0 that stays 0 leaves the components alone.
        m_IsActiveCached = 255;
        nowActive = IsActiveInHierarchy();
        changed = (nowActive ? 1 : 0) != old;
    }

    // The cache of this object is fresh by now, so the children compute their state from the new
    // one. Their components are deactivated before those of this object.
    if (Transform* transform = GetTransformPtr())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateRecursivelyInternal(operation, queue);
    }

    if (changed)
    {
        // The count is read again on each pass, so a list that shrinks during Deactivate is not
        // read past its end.
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (nowActive)
            {
                // Renews the owner link before the component is queued, so that AfterLoad finds it
                // set.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
                component->Deactivate(operation);
        }
        if (nowActive)
            UpdateActiveListNode();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_IsActivating = 0;
}

void GameObject::ReactivateAfterParentChange()
{
    // With an unset cache there is no earlier state to correct; the next query works it out under
    // the new parent.
    if (m_IsActiveCached != 255)
        ActivateRecursively(kNormalDeactivate);
}

void GameObject::UpdateActiveListNode()
{
    // Taken out first, so an object that became inactive or changed its tag does not stay in its
    // old list. Being put before the head, it becomes the last entry of the new one.
    m_ActiveGONode.RemoveFromList();
    if (s_ActiveLists == nullptr || !IsActiveInHierarchy())
        return;
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged);
}

// --- messages ---

void GameObject::UpdateHandledMessageMask()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    // Once destruction has begun the mask stays 0 and the components are not told of it.
    if (m_IsDestroying)
        return;
    // The masks are joined bit by bit: components with 0x1 and 0x4 give the object 0x5.
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            m_SupportedMessages |= pair.component->GetHandledMessageMask();
    // Components hear of the mask only when it differs, although loading, adding and removing all
    // come through here.
    if (m_SupportedMessages == old)
        return;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* component = m_Component[i].component)
            component->OnMessageMaskChanged(m_SupportedMessages);
}

void GameObject::DeliverMessage(const MessageIdentifier& message, MessageData& data)
{
    // Without a dispatch table, or for a message with a negative ID, nothing is delivered.
    const MessageHandler* handler = GetMessageDispatchTable();
    const int index = message.messageID;
    if (handler == nullptr || index < 0)
        return;
    // The walk goes by index and reads the size on each pass, because a handler may add or remove
    // components, which would make an iterator invalid.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handler->HasMessageCallback(classID, index))
            continue;
        if (MessageHandlerFunction function = handler->GetHandlerOrForwarder(classID, index))
            function(m_Component[i].component, index, data);
    }
}

bool GameObject::HandlesMessage(const MessageIdentifier& message) const
{
    const MessageHandler* handler = GetMessageDispatchTable();
    const int index = message.messageID;
    if (handler == nullptr || index < 0)
        return false;
    for (const ComponentPair& pair : m_Component)
    {
        if (!handler->HasMessageCallback(pair.classID, index))
            continue;
        if (handler->GetHandler(pair.classID, index) != nullptr)
            return true;
        // Without a handler of its own, a class may still forward messages to scripts. The
        // component itself is then asked, since the answer depends on the instance and not just on
        // its class.
        const ClassMessageTable& table = handler->GetClassTable(pair.classID);
        if (table.forwarder != nullptr && (handler->GetMessage(index).options & kMessageSendToScripts) &&
            table.canHandle != nullptr)
        {
            MessageData empty;
            if (table.canHandle(pair.component, index, empty))
                return true;
        }
    }
    return false;
}

void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    // The same lookup as in DeliverMessage, but for one object by its own class; if that is a game
    // object, its components are not visited.
    const MessageHandler* handler = GetMessageDispatchTable();
    const int index = message.messageID;
    const int classID = object.GetClassIDFromBits();
    if (handler == nullptr || index < 0 || !handler->HasMessageCallback(classID, index))
        return;
    if (MessageHandlerFunction function = handler->GetHandlerOrForwarder(classID, index))
        function(&object, index, data);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    CollectObjectsOfClass(ClassID::GameObject, &gameObjects, false);
    // IDs are kept instead of pointers because a handler may destroy objects whose turn is still
    // to come. The set also makes delivery follow ascending instance IDs.
    std::set<int, std::less<int>, LabelledAllocator<int>> ids{LabelledAllocator<int>(kMemTempAlloc)};
    for (Object* object : gameObjects)
        if (static_cast<GameObject*>(object)->IsActiveInHierarchy())
            ids.insert(object->GetInstanceID());
    for (int id : ids)
    {
        // Looked up and tested again, as an earlier handler may have destroyed or deactivated the
        // object.
        Object* object = FindObjectInInstanceIDMap(id);
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::GameObject))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActiveInHierarchy())
            gameObject->DeliverMessage(message, data);
    }
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so a mask update caused by BeforeDestroy gives 0 and
    // notifies no component.
    m_IsDestroying = 1;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* component = m_Component[i].component)
            component->BeforeDestroy();
}

// --- consistency after loading ---

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const int id = GetInstanceID();

    // 1. Duplicate references: the first one stays.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Empty entries count as ID 0, so several of them shrink to one here, and the steps below
        // deal with that one.
        const int first = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        // j moves on only when nothing was erased. With A, B, A, A the entry at 2 goes, the last A
        // moves down to 2, and it is tested and erased in turn.
        for (size_t j = i + 1; j < m_Component.size();)
        {
            const int other = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
            if (other != first)
            {
                ++j;
                continue;
            }
            char buffer[1024];
            std::snprintf(buffer, sizeof(buffer),
                          "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                          GetClassName(), GetName(), ClassNameOfID(m_Component[i].classID));
            ReportRepairOfStored(buffer, id, "m_Component");
            m_Component.erase(m_Component.begin() + j);
        }
    }

    // 2. Entries whose object can be neither found nor loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int componentID = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        if (m_Component[i].component != nullptr || IsObjectLoadedOrLoadable(componentID))
        {
            ++i;
            continue;
        }
        const int classID = m_Component[i].classID;
        m_Component.erase(m_Component.begin() + i);
        if (classID == 17)
        {
            if (componentID != 0)
                DestroyObjectByInstanceID(componentID);
            continue;
        }
        char buffer[1024];
        std::snprintf(buffer, sizeof(buffer), "Component %s could not be loaded when loading game object. Cleaning up!",
                      ClassNameOfID(classID));
        ReportRepairOfStored(buffer, id, "m_Component");
    }

    // 3. The entry's class ID is the component's.
    for (ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            pair.classID = pair.component->GetClassIDFromBits();

    // 4. Owner references.
    for (size_t i = 0; i < m_Component.size();)
    {
        // An entry that gets through this loop is not null and names this object as its owner.
        // After an erase i stays, because the next entry has moved into its place.
        Component* component = m_Component[i].component;
        char buffer[1024];
        if (component == nullptr)
        {
            std::snprintf(buffer, sizeof(buffer), "Failed to load component (%s)! Removing it!",
                          ClassNameOfID(m_Component[i].classID));
            ReportRepairOfStored(buffer, id, "m_Component");
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner != nullptr && owner != this)
        {
            component->SetHideFlags(61);
            std::snprintf(buffer, sizeof(buffer), "Failed to load component (%s)! Removing it!",
                          component->GetClassName());
            // The damage is where the two links disagree with the rest: an
            // owner that lists the component makes this list's entry the
            // stray one; one that does not, the component's owner link.
            if (owner->GetComponentIndex(component) != -1)
                ReportRepairOfStored(buffer, id, "m_Component");
            else
                ReportRepairOfStored(buffer, id, "m_GameObject", component->GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        if (owner == nullptr)
        {
            // A component of the data always names its game object: the
            // component's owner link is what was lost.
            component->SetGameObjectInternal(this);
            std::snprintf(buffer, sizeof(buffer), "Component (%s) has a broken GameObject reference. Fixing!",
                          component->GetClassName());
            ReportRepairOfStored(buffer, id, "m_GameObject", component->GetInstanceID());
        }
        ++i;
    }

    // 5. Exactly one transform, at index 0.
    int transforms = 0;
    // Counted before the merge, which can bring the number down to one and would then hide that
    // there is something to report.
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == ClassID::Transform || pair.classID == ClassID::RectTransform)
            ++transforms;
    MergeTransforms(false, false);
    // A persistent object still has its several transforms at this point, because MergeTransforms
    // gives up at the second one when allowPrefab is false.
    if (transforms >= 2)
    {
        if (IsPersistent())
            ReportRepairOfStored("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                                 id, "m_Component");
        else
            ReportRepairOfStored("GameObject has multiple Transform components! Merged into single one.", id, "m_Component");
    }
}

namespace
{
bool IsTransformClass(int classID)
{
    return classID == ClassID::Transform || classID == ClassID::RectTransform;
}

// The survivor takes the other's parent slot and children.
void TakeOverLinks(Transform& survivor, Transform& other)
{
    if (Transform* parent = other.GetParent())
    {
        const bool survivorHasParent = survivor.GetParent() != nullptr;
        Transform::TransformComList& siblings = parent->GetChildrenInternal();
        auto it = std::find(siblings.begin(), siblings.end(), &other);
        // Taking over the slot keeps the sibling order: A, other, B becomes A, survivor, B. If the
        // survivor has a parent or is in this list already, the other is just taken out, so the
        // survivor is not listed twice.
        if (!survivorHasParent && it != siblings.end() && std::find(siblings.begin(), siblings.end(), &survivor) == siblings.end())
            *it = &survivor;
        else
            parent->RemoveChild(&other);
        if (!survivorHasParent)
            survivor.SetParentInternal(parent);
    }
    other.SetParentInternal(nullptr);
    Transform::TransformComList& children = other.GetChildrenInternal();
    for (Transform* child : children)
    {
        if (child == nullptr)
            continue;
        // The survivor may list the child already. The child's parent link is changed in either
        // case, so both directions agree.
        if (survivor.FindChild(child) == survivor.GetChildrenInternal().end())
            survivor.GetChildrenInternal().push_back(child);
        child->SetParentInternal(&survivor);
    }
    // The other is about to be destroyed and must not list children that now belong to the
    // survivor.
    children.clear();
}
} // namespace

bool GameObject::MergeTransforms(bool preferTransform, bool allowPrefab)
{
    // Brings the list down to one transform and moves it to the front. True is answered only if
    // exactly one was there from the start; merging, adding or refusing answers false.
    Transform* survivor = nullptr;
    int found = 0;
    bool mergedKinds = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!IsTransformClass(m_Component[i].classID) || m_Component[i].component == nullptr)
        {
            ++i;
            continue;
        }
        Transform* current = static_cast<Transform*>(m_Component[i].component);
        ++found;
        if (survivor == nullptr)
        {
            survivor = current;
            ++i;
            continue;
        }
        // Tested at the second transform, so a persistent object with just one gets through.
        if (!allowPrefab && IsPersistent())
            return false;

        Transform* keep = survivor;
        Transform* drop = current;
        const bool otherKind = survivor->GetClassIDFromBits() != current->GetClassIDFromBits();
        // When the two kinds first meet, the kept transform also takes the local values of the
        // dropped one. Otherwise it keeps its own values and takes over the links alone.
        if (otherKind && !mergedKinds)
        {
            mergedKinds = true;
            const bool survivorIsRect = survivor->GetClassIDFromBits() == ClassID::RectTransform;
            if (!(survivorIsRect && !preferTransform))
                std::swap(keep, drop);
            TakeOverLinks(*keep, *drop);
            keep->CopyLocalTransform(*drop);
            keep->InvalidateMatrixCaches();
        }
        else
            TakeOverLinks(*keep, *drop);

        // The dropped transform may be the earlier survivor and not entry i, so its place is
        // looked up.
        const int dropIndex = GetComponentIndex(drop);
        // Leaves the list and loses its owner before it is destroyed, so the list does not hold a
        // deleted component.
        RemoveComponentAtIndex(dropIndex);
        DestroySingleObject(drop);
        survivor = keep;
        // The entries behind the removed one moved down: index i is the next unvisited one.
    }

    if (survivor == nullptr)
    {
        ReportRepairOfStored("Transform component could not be found on game object. Adding one!", GetInstanceID(),
                             "m_Component");
        Object* object = ProduceObject(ClassID::Transform, 0, GetMemoryLabel(), kCreateObjectDefault);
        // If no transform can be produced, the object stays without one.
        if (object == nullptr)
            return false;
        survivor = static_cast<Transform*>(object);
        survivor->ResetToDefaults();
        AttachComponent(*survivor);
    }

    // A plain swap, so the entry from index 0 goes to the transform's old place. A transform just
    // attached at the end is brought forward here too.
    const int index = GetComponentIndex(survivor);
    if (index > 0)
        std::swap(m_Component[0], m_Component[index]);
    return found == 1;
}

// --- queries ---

Behaviour* FindMainCamera()
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr || !lists->tagged.IsInList())
        return nullptr;
    // The loop stops at the head, which has no owner; in an empty list that is at once. Only
    // active objects are listed, so the active state needs no test, and the first enabled camera
    // in list order is answered.
    for (GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        GameObject& gameObject = *node->owner;
        if (gameObject.GetTag() != TagManager::kMainCameraTag)
            continue;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != ClassID::Camera)
                continue;
            Behaviour& camera = static_cast<Behaviour&>(gameObject.GetComponentAtIndex(i));
            if (camera.GetEnabled())
                return &camera;
        }
    }
    return nullptr;
}

// --- descriptions ---

std::string GetHierarchyPath(const Object* object)
{
    if (object == nullptr)
        return std::string();
    // A component is described by the path of its owner. Other kinds of object, and game objects
    // without a transform, give an empty path.
    const GameObject* gameObject = nullptr;
    if (object->IsDerivedFromClassID(ClassID::GameObject))
        gameObject = static_cast<const GameObject*>(object);
    else if (object->IsDerivedFromClassID(ClassID::Component))
        gameObject = static_cast<const Component*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return std::string();
    Transform* transform = gameObject->GetTransformPtr();
    if (transform == nullptr)
        return std::string();
    std::string path;
    for (; transform != nullptr; transform = transform->GetParent())
    {
        const std::string name = transform->GetGameObjectPtr() ? transform->GetGameObjectPtr()->GetName() : "";
        // Built from the object upward: Hand, then Arm/Hand, then Body/Arm/Hand.
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

std::string GetHierarchyPathForLog(const Object* object)
{
    const std::string path = GetHierarchyPath(object);
    // An empty path stays empty instead of becoming a sentence around empty quotes.
    if (path.empty())
        return path;
    // Object names come from data files: shown as outside text, so that a
    // name cannot break the line or forge another.
    return "Scene hierarchy path \"" + ios::ShownText(path, true, ios::kShownPathLength) + "\"";
}

std::string ObjectToString(const Object* object)
{
    if (object == nullptr)
        return "null";
    // A script behaviour is shown with the name of its script, since its engine class does not
    // tell which script it runs.
    if (object->IsDerivedFromClassID(ClassID::MonoBehaviour))
        return std::string(object->GetName()) + " (" + static_cast<const MonoBehaviour*>(object)->GetScriptFullName() +
               ")";
    return std::string(object->GetName()) + " (QuarnEngine." + object->GetClassName() + ")";
}
} // namespace Quarn

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Quarn::GameObject)

namespace Quarn
{
namespace
{
// Lists this long are checked for repeated children through a set of the
// children seen; shorter ones by scanning the entries before each child.
const size_t kChildListScanLimit = 32;

// Where the last searches of long child lists found their child (a few
// lists, replaced in turn): the next child of that parent, in list order, is
// most likely the entry after it. Only a hint: any list may be passed.
struct ChildListHint
{
    const void* list = nullptr;
    size_t index = 0;
};
// Each thread has its own hints, so searches need no lock and do not disturb those of another
// thread.
thread_local ChildListHint t_ChildListHints[4];
thread_local unsigned t_NextChildListHint = 0;

// Whether the list holds the transform. A long list is searched from the
// entry after the last hit in it, wrapping around, so walking a wide
// parent's children in list order costs one comparison each.
bool ListsTransform(const Transform::TransformComList& list, const Transform* transform)
{
    const size_t count = list.size();
    if (count <= kChildListScanLimit)
        return std::find(list.begin(), list.end(), transform) != list.end();
    ChildListHint* hint = nullptr;
    // A list is recognised by the address of its data. If another list has come to use that
    // address, only the starting point is poor, as the search still covers the whole list.
    for (ChildListHint& candidate : t_ChildListHints)
        if (candidate.list == static_cast<const void*>(list.data()))
            hint = &candidate;
    if (hint == nullptr)
    {
        // The running counter modulo 4 picks the hint to replace. Its index is then set to count,
        // which makes the first search start at 0.
        hint = &t_ChildListHints[t_NextChildListHint++ % 4];
        hint->list = list.data();
        hint->index = count;
    }
    // After a hit at 40 in a list of 100 the search starts at 41. After a hit on the last entry,
    // or when the list has shrunk below the hint, it starts at 0.
    const size_t start = hint->index + 1 < count ? hint->index + 1 : 0;
    for (size_t n = 0; n < count; ++n)
    {
        // Wraps around the end: with 100 entries, a start of 98 and n of 3, the index is 101 - 100
        // = 1.
        const size_t i = start + n < count ? start + n : start + n - count;
        if (list[i] == transform)
        {
            hint->index = i;
            return true;
        }
    }
    return false;
}

void RepairTransformLinks(Transform& transform)
{
    // Works downward first, dropping children that name another parent or are repeated, and then
    // upward, making sure that the parent lists this transform.
    Transform::TransformComList& children = transform.GetChildrenInternal();
    std::unordered_set<const Transform*> seen;
    const bool useSet = children.size() > kChildListScanLimit;
    if (useSet)
        seen.reserve(children.size());
    for (size_t i = 0; i < children.size();)
    {
        // Entries are read without a null test, so empty ones have to be gone from the list by
        // now.
        Transform* child = children[i];
        if (child->GetParent() != &transform)
        {
            ReportRepairOfStored("CheckConsistency: Transform child has another parent", transform.GetInstanceID(),
                                 "m_Children");
            children.erase(children.begin() + i);
            continue;
        }
        // The insert reports false for a child seen before. The scan looks at the entries before
        // i, which have all been kept, so the first link stays and later ones go.
        const bool repeated = useSet ? !seen.insert(child).second
                                     : std::find(children.begin(), children.begin() + i, child) != children.begin() + i;
        if (repeated)
        {
            ReportRepairOfStored("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                                 "links from parent",
                                 transform.GetInstanceID(), "m_Children");
            children.erase(children.begin() + i);
            continue;
        }
        ++i;
    }
    Transform* parent = transform.GetParent();
    if (parent == nullptr)
        return;
    // Comes before the sibling check, because a transform taken out of a cycle is a root now and
    // must not be entered in its old parent's list again.
    if (BreakParentCycle(transform))
        return;
    Transform::TransformComList& siblings = parent->GetChildrenInternal();
    // A missing entry is added at the end, since the child's own link says nothing about its place
    // among the siblings.
    if (!ListsTransform(siblings, &transform))
        siblings.push_back(&transform);
}
} // namespace
} // namespace Quarn

namespace
{
std::string QuotedTransformName(const Transform& transform)
{
    const Quarn::GameObject* gameObject = transform.GetGameObjectPtr();
    // Without a game object the name appears as a pair of empty quotes.
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    return "'" + std::string(name != nullptr ? name : "") + "'";
}
} // namespace

bool BreakParentCycle(Transform& transform)
{
    using namespace Quarn;
    // Floyd's walk finds any loop in the chain; this transform lies on it
    // when walking the loop once meets it.
    const Transform* slow = &transform;
    const Transform* fast = &transform;
    bool loops = false;
    // One pointer takes one step while the other takes two. With parents A to B to C to A and a
    // start at A, they stand at B and C, then at C and B, then both at A. In a chain that ends,
    // fast reaches the top and nothing is found.
    while (fast != nullptr && fast->GetParent() != nullptr)
    {
        slow = slow->GetParent();
        fast = fast->GetParent()->GetParent();
        if (slow == fast)
        {
            const Transform* walker = slow;
            do
            {
                // The meeting point lies on the loop, so one round from it visits every member. A
                // transform that merely hangs below a cycle is not met, and false is answered for
                // it.
                loops = loops || walker == &transform;
                walker = walker->GetParent();
            } while (walker != slow);
            break;
        }
    }
    if (!loops)
        return false;
    // The text is put together before any link is cut, because it follows the parents to name
    // them.
    std::string what;
    Transform* parent = transform.GetParent();
    if (parent == &transform)
        what = " as its own parent; it is made a root";
    else
    {
        what = " in a cycle of parents (";
        // The walk comes back to the transform because it lies on the loop. For A, B and C the
        // text reads 'A' -> 'B' -> 'C' -> 'A'.
        for (const Transform* walk = &transform;; walk = walk->GetParent())
        {
            what += QuotedTransformName(*walk) + " -> ";
            if (walk->GetParent() == &transform)
                break;
        }
        what += QuotedTransformName(transform) + "); it leaves its parent " + QuotedTransformName(*parent) +
                " and is made a root";
    }
    // Parents read from a file that close a cycle are damage of the file.
    std::string file;
    int64_t place = 0;
    if (FindStoredPlace(transform.GetInstanceID(), &file, &place))
        ReportObjectDataFault(transform, "the transform " + QuotedTransformName(transform) + what);
    else
    {
        const std::string message = parent == &transform ? "Transform " + QuotedTransformName(transform) +
                                                               " is its own parent; it is made a root"
                                                         : "Transform " + QuotedTransformName(transform) + " is" + what;
        ReportForObject(message.c_str(), transform.GetInstanceID());
    }
    // Cutting this single link on both sides opens the loop; the other members keep their parents.
    // The cached matrices go as well, since they may have been computed with the old parent.
    parent->RemoveChild(&transform);
    transform.SetParentInternal(nullptr);
    transform.InvalidateMatrixCaches();
    return true;
}

void RepairLinksOfLoadedObject(Object& object)
{
    using namespace Quarn;
    char buffer[1024];
    // A game object settles the owner links of the components it lists. A component checks the
    // opposite direction, and a transform its parent and children as well; other objects are left
    // alone.
    if (object.IsDerivedFromClassID(ClassID::GameObject))
    {
        GameObject& gameObject = static_cast<GameObject&>(object);
        GameObject::Container& entries = gameObject.GetComponentContainerInternal();
        for (size_t i = 0; i < entries.size();)
        {
            // Relies on a list without empty entries, which is how SetComponentsFromRead leaves
            // it.
            Component& component = *entries[i].component;
            GameObject* owner = component.GetGameObjectPtr();
            // As the consistency check names them: a lost owner link is
            // the component's field; a second owner, the list that does not
            // hold its owner's claim.
            if (owner == nullptr)
            {
                component.SetGameObjectInternal(&gameObject);
                std::snprintf(buffer, sizeof(buffer), "Component (%s) has a broken GameObject reference. Fixing!",
                              component.GetClassName());
                ReportRepairOfStored(buffer, gameObject.GetInstanceID(), "m_GameObject", component.GetInstanceID());
            }
            else if (owner != &gameObject)
            {
                component.SetHideFlags(61);
                std::snprintf(buffer, sizeof(buffer), "Failed to load component (%s)! Removing it!", component.GetClassName());
                if (owner->GetComponentIndex(&component) != -1)
                    ReportRepairOfStored(buffer, gameObject.GetInstanceID(), "m_Component");
                else
                    ReportRepairOfStored(buffer, gameObject.GetInstanceID(), "m_GameObject", component.GetInstanceID());
                entries.erase(entries.begin() + i);
                continue;
            }
            ++i;
        }
        return;
    }
    if (!object.IsDerivedFromClassID(ClassID::Component))
        return;
    Component& component = static_cast<Component&>(object);
    GameObject* owner = component.GetGameObjectPtr();
    // The component names an owner that does not list it. Its link is cut, and it is not entered
    // in the owner's list.
    if (owner != nullptr && owner->GetComponentIndex(&component) == -1)
    {
        std::snprintf(buffer, sizeof(buffer), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                      component.GetClassName());
        ReportRepairOfStored(buffer, owner->GetInstanceID(), "m_Component");
        component.SetGameObjectInternal(nullptr);
    }
    // Parent and child links are checked even if the owner link has just been cut.
    if (object.IsDerivedFromClassID(ClassID::Transform))
        RepairTransformLinks(static_cast<Transform&>(object));
}
