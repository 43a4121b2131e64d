#include "scene/GameObjectUtility.h"
#include "platform/ios/ShownText.h"
#include "scene/ManagerContext.h"
#include "core/log/LogOutput.h"
#include "scene/BatchDelete.h"
#include "scene/ClassRegistry.h"
#include "scene/ComponentRequirement.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "serialize/PersistentManager.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

using Quarn::Component;
using Quarn::GameObject;

namespace
{
const char* const kDestroyMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kDestroyWhileActivating = "Cannot destroy GameObject while it is being activated or deactivated.";
const char* const kTransformRemoval =
    "Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
    "game object instead. Destroying the transform component is not allowed.";
const char* const kRectTransformRemoval =
    "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
    "the game object instead. Destroying the RectTransform component is not allowed.";
// Call mode of a destruction after a delay (runs at the frame's run points and
// still runs when the manager is torn down).
const int kDestroyCallMode = 67;

void LogErrorForObject(const std::string& message, int instanceID)
{
    LogOutput(message.c_str(), 0, "", 0, LogModeError, instanceID, 0);
}

std::string FormatText(const char* format, const char* argument)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format, argument);
    return buffer;
}

// Tells whether a component that ProduceObject just made (and so registered
// under a new run-time ID) is still there after a step that may run code which
// destroys it. While the instance-ID map's change count stays where it was
// when the component was registered, the map still holds the component under
// its ID and no look-up is needed; after any change the ID is looked up.
class ProducedObjectWatch
{
public:
    explicit ProducedObjectWatch(const Object& object)
        : m_InstanceID(object.GetInstanceID()), m_ChangeCount(GetInstanceIDMapChangeCount()),
          m_Registered(GetInstanceIDToObjectMap() != nullptr && m_InstanceID != 0 &&
                       m_InstanceID != kInstanceIDMapEmptyKey && m_InstanceID != kInstanceIDMapDeletedKey)
    {
    }

    bool IsAlive() const
    {
        if (m_Registered && GetInstanceIDMapChangeCount() == m_ChangeCount)
            return true;
        return FindObjectInInstanceIDMap(m_InstanceID) != nullptr;
    }

private:
    int m_InstanceID;
    uint32_t m_ChangeCount;
    bool m_Registered;
};

// Entries a component plan holds without a block of its own: adding one class
// plans it and its required classes, rarely more than a few.
const size_t kInlinePlanEntries = 8;

GameObject& ProduceGameObject(const char* name, bool setHideFlags, int hideFlags)
{
    Object* object = ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault);
    GameObject& gameObject = *static_cast<GameObject*>(object);
    if (setHideFlags)
        gameObject.SetHideFlags(hideFlags);
    gameObject.ResetToDefaults();
    gameObject.SetName(name);
    gameObject.AfterLoad(4);
    return gameObject;
}
} // namespace

// --- adding components ---

Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, MonoScript* script,
                        std::string* error)
{
    if (classID == ClassID::Transform && gameObject.QueryComponentExactClass(ClassID::Transform) != nullptr)
    {
        if (error != nullptr)
            *error = FormatText("Can't add a %s component because one is already added.",
                                ClassNameOfID(ClassID::Transform));
        return nullptr;
    }
    // Only components can be attached; anything else counts as not producible here.
    Object* object = IsDerivedFromClassID(classID, ClassID::Component)
                         ? ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault)
                         : nullptr;
    if (object == nullptr)
    {
        if (error != nullptr)
            *error = FormatText("Can't add component because the component '%s' can't be produced.",
                                ClassNameOfID(classID));
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    const ProducedObjectWatch watch(*component);
    component->ResetToDefaults();
    // The other components hear of a script component once its script is
    // bound, so that they see what the script does (an audio filter).
    const bool isScript = component->IsDerivedFromClassID(ClassID::MonoBehaviour);
    gameObject.AttachComponent(*component, !isScript);
    if (!watch.IsAlive())
        return nullptr;
    if (isScript)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        if (script != nullptr)
            behaviour->SetScript(script->GetInstanceID(), nullptr);
        else
            behaviour->SetClassAndInstance(scriptClass, nullptr);
        if (!watch.IsAlive())
            return nullptr;
        gameObject.AnnounceAddedComponent(*component);
        if (!watch.IsAlive())
            return nullptr;
    }
    component->ResetToDefaults();
    component->ResetUsingContext();
    if (classID == ClassID::Transform || classID == ClassID::RectTransform)
    {
        gameObject.MergeTransforms(classID == ClassID::Transform, true);
        if (!watch.IsAlive())
            return nullptr;
    }
    component->AfterLoad(4);
    return component;
}

Component* AddComponentWithScriptClass(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                       std::string& error)
{
    // The script asset of a managed class comes from the scripting manager;
    // engine classes have none.
    MonoManager* manager = scriptClass != nullptr ? GetMonoManager() : nullptr;
    MonoScript* script = manager != nullptr ? manager->FindScriptByClass(scriptClass) : nullptr;
    return AddComponent(gameObject, classID, scriptClass, script, &error);
}

Component* AddComponentResolvingRequirements(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                             std::string& error)
{
    // Both plans start in buffers of their own here and take a block only
    // when they outgrow them.
    ComponentPlanEntry toAddBuffer[kInlinePlanEntries];
    ComponentPlanEntry plannedBuffer[kInlinePlanEntries];
    ComponentPlan toAdd(toAddBuffer, kInlinePlanEntries, kMemTempAlloc);
    ComponentPlan planned(plannedBuffer, kInlinePlanEntries, kMemTempAlloc);
    toAdd.clear();
    planned.clear();
    if (!CanAddComponent(gameObject, classID, scriptClass, toAdd, planned, error))
        return nullptr;
    Component* added = nullptr;
    for (const ComponentPlanEntry& entry : toAdd)
    {
        std::string entryError;
        added = AddComponentWithScriptClass(gameObject, entry.classID, entry.scriptClass, entryError);
        if (!entryError.empty())
            error += entryError;
    }
    return added;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    static const char kPrefix[] = "QuarnEngine.";
    // The first letter settles most names without the library call.
    if (name[0] == kPrefix[0] && std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0)
        name += sizeof(kPrefix) - 1;
    const int classID = ClassIDOfName(name);
    if (classID != -1 && IsDerivedFromClassID(classID, ClassID::Component))
    {
        std::string localError;
        Component* component = AddComponentResolvingRequirements(gameObject, classID, nullptr, localError);
        if (error != nullptr)
            *error = localError;
        return component;
    }
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    if (script != nullptr)
    {
        std::string localError;
        Component* component =
            AddComponentResolvingRequirements(gameObject, ClassID::MonoBehaviour, script->GetClass(), localError);
        if (error != nullptr)
            *error = localError;
        return component;
    }
    if (error != nullptr)
    {
        if (classID == -1)
            *error = FormatText("Can't add component because class '%s' doesn't exist!", name);
        else
            *error = FormatText("Can't add component because '%s' is not derived from Component.", name);
    }
    return nullptr;
}

void AddComponentsByNameV(GameObject& gameObject, const char* name, va_list names)
{
    for (; name != nullptr; name = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            LogErrorForObject(error, 0);
    }
}

void AddComponentsByName(GameObject& gameObject, const char* name, ...)
{
    va_list names;
    va_start(names, name);
    AddComponentsByNameV(gameObject, name, names);
    va_end(names);
}

ScriptingObjectPtr AddComponentFromManagedType(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        LogOutput("AddComponent asking for invalid type", 0, "", 0, LogModeWarning, 0, 0);
        return nullptr;
    }
    const int gameObjectID = gameObject.GetInstanceID();
    MonoManager* manager = GetMonoManager();
    ScriptingClassPtr behaviourClass = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    std::string error;
    Component* added = nullptr;
    if (behaviourClass != nullptr && (klass == behaviourClass || ScriptingClassIsSubclassOf(klass, behaviourClass)))
    {
        if (manager->FindScriptByClass(klass) == nullptr)
            MonoScript::CreateForClass(klass);
        added = AddComponentResolvingRequirements(gameObject, ClassID::MonoBehaviour, klass, error);
    }
    else
    {
        const char* className = ScriptingClassGetName(klass);
        const int classID = ClassIDOfName(className);
        if (classID == -1)
        {
            LogOutput(FormatText("AddComponent asking for \"%s\" which is not a Quarn engine type.", className).c_str(),
                      0, "", 0, LogModeWarning, 0, 0);
            return nullptr;
        }
        added = AddComponentResolvingRequirements(gameObject, classID, nullptr, error);
    }
    if (added != nullptr)
        return GetOrCreateScriptingObject(added);
    const int contextID = FindObjectInInstanceIDMap(gameObjectID) != nullptr ? gameObjectID : 0;
    LogOutput(error.c_str(), 0, "", 0, LogModeLog, contextID, 0);
    return nullptr;
}

// --- creating game objects ---

GameObject& CreateGameObjectWithComponents(const char* name, ...)
{
    GameObject& gameObject = ProduceGameObject(name, false, 0);
    gameObject.Activate();
    va_list names;
    va_start(names, name);
    AddComponentsByNameV(gameObject, va_arg(names, const char*), names);
    va_end(names);
    return gameObject;
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, ...)
{
    GameObject& gameObject = ProduceGameObject(name, true, hideFlags);
    if (activate)
        gameObject.Activate();
    va_list names;
    va_start(names, hideFlags);
    AddComponentsByNameV(gameObject, va_arg(names, const char*), names);
    va_end(names);
    return gameObject;
}

GameObject& CreateGameObjectWithTransform(const char* name)
{
    if (name == nullptr)
        name = "New Game Object";
    // A registered transform class is the class of that name: it is added by
    // its ID without looking the name up. Otherwise the name takes its way
    // (and its error).
    if (!IsClassIDRegistered(ClassID::Transform))
        return CreateGameObjectWithComponents(name, "Transform", nullptr);
    GameObject& gameObject = ProduceGameObject(name, false, 0);
    gameObject.Activate();
    std::string error;
    if (AddComponentResolvingRequirements(gameObject, ClassID::Transform, nullptr, error) == nullptr)
        LogErrorForObject(error, 0);
    return gameObject;
}

// --- destroying objects ---

bool CanRemoveComponent(Component& component, std::string& error)
{
    GameObject* owner = component.GetGameObjectPtr();
    if (owner == nullptr || owner->GetComponentIndex(&component) == -1)
        return false;
    const int classID = component.GetClassIDFromBits();
    if (classID == ClassID::Transform)
    {
        error = FormatText(kTransformRemoval, ios::ShownText(owner->GetName(), true).c_str());
        return false;
    }
    std::string dependents;
    int sameKind = 0;
    for (int i = 0; i < owner->GetComponentCount(); ++i)
    {
        const int entryClass = owner->GetComponentClassIDAtIndex(i);
        const dynamic_array<int>& required = GetRequiredComponents(entryClass);
        if (std::find(required.begin(), required.end(), classID) != required.end())
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += ClassNameOfID(entryClass);
        }
        // Script behaviours are told apart by their script class.
        if (classID == ClassID::MonoBehaviour)
        {
            ScriptingClassPtr scriptClass = static_cast<MonoBehaviour&>(component).GetClass();
            if (entryClass == classID && scriptClass != nullptr &&
                static_cast<MonoBehaviour&>(owner->GetComponentAtIndex(i)).GetClass() == scriptClass)
                ++sameKind;
        }
        else if (entryClass == classID)
            ++sameKind;
    }
    if (sameKind < 2 && !dependents.empty())
    {
        const std::string description = classID == ClassID::MonoBehaviour
                                            ? static_cast<MonoBehaviour&>(component).GetScriptClassName() + " (Script)"
                                            : std::string(ClassNameOfID(classID));
        char buffer[1024];
        std::snprintf(buffer, sizeof(buffer), "Can't remove %s because %s depends on it", description.c_str(),
                      dependents.c_str());
        error = buffer;
        return false;
    }
    error.clear();
    return true;
}

namespace
{
void DestroyComponentWithChecks(Component& component, bool force)
{
    const int instanceID = component.GetInstanceID();
    if (component.GetClassIDFromBits() == ClassID::MonoBehaviour && static_cast<MonoBehaviour&>(component).IsDestroying())
    {
        LogErrorForObject(kDestroyMultipleTimes, 0);
        return;
    }
    GameObject* owner = component.GetGameObjectPtr();
    if (owner == nullptr)
    {
        component.BeforeDestroy();
        if (Object* still = FindObjectInInstanceIDMap(instanceID))
        {
            if (still->IsDerivedFromClassID(ClassID::Transform))
                static_cast<Transform*>(still)->DetachAllLinks();
            DestroySingleObject(still);
        }
        return;
    }
    if (IsImmediateDestroyForbidden())
    {
        LogErrorForObject("Destroying components immediately is not permitted during physics trigger/contact, animation "
                          "event callbacks or OnValidate. You must use Destroy instead.",
                          instanceID);
        return;
    }
    if (owner->IsBeingDestroyed())
    {
        LogErrorForObject(kDestroyMultipleTimes, 0);
        return;
    }
    if (owner->IsActivating())
    {
        LogErrorForObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          owner->GetInstanceID());
        return;
    }
    const int classID = component.GetClassIDFromBits();
    if (!force)
    {
        std::string error;
        if (!CanRemoveComponent(component, error))
        {
            LogErrorForObject(error, instanceID);
            return;
        }
    }
    // Transforms hold the hierarchy: removing one, forced or not, would leave
    // its parent and children pointing at freed memory. Only destroying the
    // game object removes it.
    if (classID == ClassID::RectTransform)
    {
        LogErrorForObject(FormatText(kRectTransformRemoval, ios::ShownText(owner->GetName(), true).c_str()), instanceID);
        return;
    }
    if (classID == ClassID::Transform || component.IsDerivedFromClassID(ClassID::Transform))
    {
        LogErrorForObject(FormatText(kTransformRemoval, ios::ShownText(owner->GetName(), true).c_str()), instanceID);
        return;
    }
    if (owner->IsActiveInHierarchy())
    {
        component.Deactivate(Quarn::kWillDestroySingleComponentDeactivate);
        if (FindObjectInInstanceIDMap(instanceID) == nullptr)
            return;
    }
    component.BeforeDestroy();
    if (FindObjectInInstanceIDMap(instanceID) == nullptr)
        return;
    GameObject* currentOwner = component.GetGameObjectPtr();
    const int index = currentOwner != nullptr ? currentOwner->GetComponentIndex(&component) : -1;
    if (index == -1)
        LogErrorForObject("Component Removing internal failure", instanceID);
    else
        currentOwner->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

void DestroyGameObjectWithChecks(GameObject& gameObject)
{
    if (IsImmediateDestroyForbidden())
    {
        LogErrorForObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsBeingDestroyed())
    {
        LogErrorForObject(kDestroyMultipleTimes, 0);
        return;
    }
    Transform* transform = gameObject.GetTransformPtr();
    GameObject* parentObject =
        transform != nullptr && transform->GetParent() != nullptr ? transform->GetParent()->GetGameObjectPtr() : nullptr;
    if (gameObject.IsActivating() || (parentObject != nullptr && parentObject->IsActivating()))
    {
        LogErrorForObject(kDestroyWhileActivating, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

// The game object a child transform stands for in the hierarchy: its owner,
// when the owner's transform is that child. A transform that a damaged file
// left without its game object, or that its game object does not use as its
// transform, stands for none; the destruction walks leave it out.
GameObject* HierarchyOwner(Transform& child)
{
    GameObject* owner = child.GetGameObjectPtr();
    return owner != nullptr && owner->GetTransformPtr() == &child ? owner : nullptr;
}

// Pre-order: marks every game object that can go as being destroyed and
// counts it with its components.
void PrepareForDestruction(GameObject& gameObject, int& count)
{
    if (gameObject.IsActivating())
    {
        LogErrorForObject(kDestroyWhileActivating, gameObject.GetInstanceID());
        return;
    }
    gameObject.WillDestroyGameObject();
    count += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = HierarchyOwner(transform->GetChild(i)))
                PrepareForDestruction(*child, count);
}

struct DeletionBatcher
{
    BatchDelete batch;

    explicit DeletionBatcher(int count) : batch(CreateBatchDelete(count)) {}

    void Add(Object& object)
    {
        if (object.IsPersistent())
        {
            if (PersistentManager* manager = GetPersistentManager())
                manager->DetachObjectFromFile(object.GetInstanceID(), true);
        }
        batch.objects[batch.count++] = &object;
        if (batch.count == batch.capacity)
        {
            CommitBatchDelete(batch);
            batch = CreateBatchDelete(kMaxBatchDeleteObjects);
        }
    }

    void Finish() { CommitBatchDelete(batch); }
};

// Post-order: descendants first, then the components in list order, then the
// game object. A game object being activated or deactivated survives with its
// subtree; it is detached from its parent, which is deleted.
void CollectForDeletion(GameObject& gameObject, DeletionBatcher& batcher)
{
    Transform* transform = gameObject.GetTransformPtr();
    if (gameObject.IsActivating())
    {
        LogErrorForObject(kDestroyWhileActivating, gameObject.GetInstanceID());
        if (transform != nullptr && transform->GetParent() != nullptr)
        {
            transform->RemoveFromParent(false);
            transform->SetParentInternal(nullptr);
            transform->InvalidateMatrixCaches();
        }
        return;
    }
    if (transform != nullptr)
    {
        // Survivors leave the child list while it is walked: walk a copy.
        dynamic_array<Transform*> children(transform->GetChildrenInternal(), kMemTempAlloc);
        for (Transform* child : children)
        {
            if (child == nullptr)
                continue;
            if (GameObject* owner = HierarchyOwner(*child))
                CollectForDeletion(*owner, batcher);
            else if (child->GetParent() == transform)
            {
                // A child that stands for no game object stays, without a
                // parent.
                child->SetParentInternal(nullptr);
                child->InvalidateMatrixCaches();
            }
        }
    }
    // A full batch is deleted while the list is walked, and a deleted
    // component leaves the list: walk a copy.
    const GameObject::Container components(gameObject.GetComponentContainer(), kMemTempAlloc);
    for (const GameObject::ComponentPair& pair : components)
        if (pair.component != nullptr)
            batcher.Add(*pair.component);
    batcher.Add(gameObject);
}
} // namespace

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    const int instanceID = gameObject.GetInstanceID();
    gameObject.Deactivate(Quarn::kWillDestroyGameObjectDeactivate);
    if (FindObjectInInstanceIDMap(instanceID) != &gameObject)
        return;
    int count = 0;
    PrepareForDestruction(gameObject, count);
    if (Transform* transform = gameObject.GetTransformPtr())
        transform->RemoveFromParent(true);
    if (count == 0)
        return;
    DeletionBatcher batcher(count);
    CollectForDeletion(gameObject, batcher);
    batcher.Finish();
}

void DestroyObjectWithChecks(Object* object, bool force)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFromClassID(ClassID::Component))
        DestroyComponentWithChecks(*static_cast<Component*>(object), force);
    else if (object->IsDerivedFromClassID(ClassID::GameObject))
        DestroyGameObjectWithChecks(*static_cast<GameObject*>(object));
    else if (object->IsDerivedFromClassID(ClassID::AssetBundle))
        LogErrorForObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                          "an AssetBundle.",
                          object->GetInstanceID());
    else
        DestroySingleObject(object);
}

namespace
{
void DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectWithChecks(object, false);
}
} // namespace

void ScheduleObjectDestruction(Object* object, float delay)
{
    const int instanceID = object != nullptr ? object->GetInstanceID() : 0;
    // Start-up fills slot 8 before any script runs; a program without the
    // manager is told instead of crashing on the empty slot.
    Object* manager = GetManagerPtrFromTable(kDelayedCallManagerSlot);
    if (manager == nullptr)
    {
        ReportError(LogModeError, 0, "There is no delayed call manager: the destruction of instance %d was not scheduled",
                    instanceID);
        return;
    }
    static_cast<DelayedCallManager*>(manager)->ScheduleCall(&DelayedDestroyCallback, instanceID, nullptr, nullptr,
                                                            kDestroyCallMode, delay, 0.0f);
}
