#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/CommonString.h"
#include "scene/ObjectRegistry.h"
#include "scene/ClassRegistry.h"
#include "scene/Component.h"
#include "scene/EditorExtension.h"
#include "scene/MessageIdentifier.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/ReadScratch.h"
#include "serialize/StoredValueChecks.h"
#include <string>
#include <utility>

class Transform;
class MonoScript;
class Behaviour;

// A scene object: a named container of components with a layer, a tag and an
// active flag. Its hierarchy lives in its transform (always entry 0 of the
// component list once consistent). Active game objects are linked into one of
// two global lists: tagged and untagged.
class AfterLoadQueue;

namespace Quarn
{
class GameObject;
// The components an activation walk hands AfterLoad(8) afterwards.
class ActivationQueue;

// Intrusive link of a game object into an active-object list. A list head is
// a node whose owner is null; lists are circular.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
    // Appends this node at the end of the list with the given head.
    void InsertBefore(GameObjectListNode& position);
};

// The two heads: [0] game objects with a tag, [1] untagged ones.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};
ActiveGameObjectLists* GetActiveGameObjectLists();

class GameObject : public EditorExtension
{
    QUARN_DECLARE_OBJECT(GameObject, EditorExtension)
public:
    struct ComponentPair
    {
        int classID;
        Component* component;
    };
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemLabelIdentifier label, ObjectCreationMode mode);
    // Components are not destroyed here: destruction destroys them first.
    ~GameObject() override;
    // Deleted ahead of its components (a low-level delete of the game object
    // alone), it leaves every component it still lists without an owner.
    void ReleaseBeforeDelete() override;

    // Class hooks run by the class registry: the active-object lists; the
    // clean-up frees them and the message dispatch tables.
    static void InitializeClass();
    static void CleanupClass();

    void AfterLoad(int loadMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Also sets the hide flags of every component.
    void SetHideFlags(int flags) override;

    // --- component list ---
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    const Container& GetComponentContainer() const { return m_Component; }
    Container& GetComponentContainerInternal() { return m_Component; }

    // Appends and sets the owner; no messages, no after-load call.
    void AppendComponent(Component& component);
    // Appends, passes the hide flags, sets the owner, AfterLoad (8 when active
    // in the hierarchy, else 0), OnDidAddComponent (unless announce is false),
    // then the mask update.
    void AttachComponent(Component& component, bool announce = true);
    // OnDidAddComponent for a component attached without it, then the mask
    // update: a script component is announced once its script is bound.
    void AnnounceAddedComponent(Component& component);
    // Removes the entry (the component is not destroyed), clears its owner,
    // OnDidRemoveComponent, then the mask update.
    void RemoveComponentAtIndex(int index);
    // A component that is being deleted leaves the list and its owner
    // without messages (the mask is updated unless this game object is being
    // destroyed too); nothing when the list does not hold it.
    void ForgetDeletedComponent(Component& component);
    int GetComponentIndex(const Component* component) const;
    Component* QueryComponentExactClass(int classID) const;
    Component* QueryComponentByClass(int classID) const;
    // QueryComponentByClass, except for script behaviours (class 114): the
    // first one whose managed instance's class is the script's class or
    // derives from it; null for a null script or one without class.
    Component* GetComponentByClassAndScript(int classID, MonoScript* script) const;
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentByClass(T::kClassID)); }
    // The first Transform or RectTransform, else null.
    Transform* GetTransformPtr() const;
    int CountComponentsDerivedFrom(int classID) const;
    Component* GetComponentInParents(int classID) const;
    // The first component whose class derives from a class the given class
    // conflicts with, else null.
    Component* FindConflictingComponent(int classID) const;
    // Exact class matches of this object, then its children depth first.
    void GetComponentsInChildrenExact(int classID, dynamic_array<Component*>& out) const;

    // --- settings ---
    uint32_t GetLayer() const { return m_Layer; }
    // Refused (and reported) from 32 up; else stores and delivers OnLayersChanged.
    void SetLayer(int layer);
    int GetTag() const { return m_Tag; }
    // Stores the tag and moves an active object to the matching list.
    void SetTag(uint32_t tag);
    bool IsStatic() const { return false; }
    void CopyStateFrom(const GameObject& source);
    bool IsSelfActive() const { return m_IsActive != 0; }
    // Only the stored flag: nothing is activated or deactivated. For tools
    // that write objects whose scripts must not wake while they are written.
    void SetStoredActiveFlag(bool active)
    {
        m_IsActive = active ? 1 : 0;
        m_IsActiveCached = 255;
    }
    bool IsBeingDestroyed() const { return m_IsDestroying != 0; }
    bool IsActivating() const { return m_IsActivating != 0; }

    // --- activation ---
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);
    void Activate();
    void Deactivate(DeactivateOperation operation);
    void SetActiveRecursively(bool active);
    void ActivateRecursively(DeactivateOperation operation);
    void ReactivateAfterParentChange();
    void UpdateActiveListNode();
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveGONode; }

    // --- messages ---
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateHandledMessageMask();
    // To every component whose class handles the message, in list order
    // (the count is read again after every call).
    void DeliverMessage(const MessageIdentifier& message, MessageData& data);
    void DeliverMessage(const MessageIdentifier& message)
    {
        MessageData data;
        DeliverMessage(message, data);
    }
    bool HandlesMessage(const MessageIdentifier& message) const;

    // --- destruction prelude ---
    void WillDestroyGameObject();

    // Merges surplus transforms into one survivor at index 0; true when
    // exactly one transform was found.
    bool MergeTransforms(bool preferTransform, bool allowPrefab);

    // The serialized form (version 4): m_Component, m_Layer, m_Name, m_Tag, m_IsActive.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The component list from its stored entries, each resolved to its
    // component; an entry that resolves to no component, to one listed
    // already, or to one that another game object owns and lists, is dropped
    // with an error: a component has one owner, whose list alone it leaves
    // when it is deleted.
    void SetComponentsFromRead(const std::vector<std::pair<int, PPtr<Component>>>& stored, uint32_t transferFlags);
    void ActivateRecursivelyInternal(DeactivateOperation operation, ActivationQueue& queue);
    bool ComputeActiveInHierarchy() const;

    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    mutable uint8_t m_IsActiveCached = 255;
    uint8_t m_IsDestroying = 0;
    uint8_t m_IsActivating = 0;
    uint32_t m_SupportedMessages = 0;
    CommonStringRef m_Name;
    GameObjectListNode m_ActiveGONode;
};

// One stored entry of m_Component: the class ID and the component reference.
typedef std::pair<int, PPtr<Component>> ComponentPairForTransfer;

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    const bool withComponents = !(transfer.GetFlags() & 0x4000);
    ReadScratch<ComponentPairForTransfer> scratch;
    std::vector<ComponentPairForTransfer>& components = scratch.Get();
    if (withComponents)
    {
        if (!transfer.IsReading())
            for (const ComponentPair& pair : m_Component)
                components.push_back(ComponentPairForTransfer(pair.classID, PPtr<Component>(pair.component)));
        transfer.Transfer(components, "m_Component", 0x10041);
    }
    transfer.Transfer(m_Layer, "m_Layer", 0);
    // A layer is a bit of 32-bit masks.
    CheckStoredEnumeration(transfer, m_Layer, "m_Layer", 0, 31, decltype(m_Layer)(0));
    // The string aligns inside its own transfer.
    std::string name = m_Name.c_str();
    transfer.Transfer(name, "m_Name", 0);
    if (transfer.IsReading())
        SetName(name.c_str());
    // The list is taken once the name is read, so that its errors name the
    // object.
    if (withComponents && transfer.IsReading())
    {
        // Every stored game object lists its transform: a list that names
        // none (or a stored layout whose list reads as none) is damage;
        // the load's consistency check gives the object what it keeps.
        bool transform = false;
        for (const ComponentPairForTransfer& stored : components)
            transform = transform || ::IsDerivedFromClassID(stored.first, ClassID::Transform);
        if (!transform)
            ReportDamagedStoredValue(transfer, "m_Component",
                                     "a list of " + std::to_string(components.size()) +
                                         " components without a transform: the game object '" + name +
                                         "' is not whole");
        SetComponentsFromRead(components, transfer.GetFlags());
    }
    transfer.Transfer(m_Tag, "m_Tag", 0);
    bool isActive = m_IsActive != 0;
    transfer.Transfer(isActive, "m_IsActive", 0);
    if (transfer.IsReading())
    {
        m_IsActive = isActive ? 1 : 0;
        // Objects stored before version 4 were always active.
        if (transfer.IsOldVersion(3) && IsPersistent())
            m_IsActive = 1;
    }
}

// The camera of the main view: among the game objects active in the
// hierarchy that carry the built-in "MainCamera" tag, in the order of the
// tagged active-object list, the first with an enabled component of exactly
// class Camera; null when there is none.
Behaviour* FindMainCamera();

// "a/b/c" from the root of the object's transform chain; for a component its
// owner's path; empty for other objects.
std::string GetHierarchyPath(const Object* object);
// "Scene hierarchy path \"...\"" or empty.
std::string GetHierarchyPathForLog(const Object* object);
// "null", or "<name> (QuarnEngine.<class>)".
std::string ObjectToString(const Object* object);

// To the single object (a component, or an asset with handlers) when its
// class handles the message.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);
// To every game object active in the hierarchy, in ascending instance-ID
// order; objects destroyed or deactivated meanwhile are skipped.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
} // namespace Quarn
