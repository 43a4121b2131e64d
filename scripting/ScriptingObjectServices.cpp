/*
 * Serves managed requests to find components and objects, to destroy them and to create scriptable
 * objects. Component searches turn the managed type into a filter, walk game objects into a
 * temporary list of native pointers, and make managed wrappers only once the list is complete.
 * Searches over all objects start from instance IDs instead and filter by state and wrapper class.
 * The creators share one sequence: produce a native behaviour, give it a class or script, then
 * complete it.
 */
#include "scripting/ScriptingObjectServices.h"
#include "core/log/LogOutput.h"
#include "core/memory/DynamicArray.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectClassIndex.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <cmath>
#include <cstring>

namespace
{
// A null on either side answers false, so a behaviour without a class and a filter without one
// never match. Equality is tested apart from the subclass query, so the class itself counts.
bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// How a managed type is matched against components: by engine class ID when
// the type is an engine class, else by script class (derived or implemented).
struct ComponentTypeFilter
{
    // At most one of the two fields is in use: a class ID of 0 or more decides alone, and
    // scriptClass is consulted only while classID is negative.
    int classID = -1;
    ScriptingClassPtr scriptClass = nullptr;

    bool Matches(Quarn::Component& component) const
    {
        if (classID >= 0)
            return component.IsDerivedFromClassID(classID);
        // The cast below is valid only for a MonoBehaviour, so other components are turned away
        // first.
        if (component.GetClassIDFromBits() != ClassID::MonoBehaviour)
            return false;
        return IsOrDerivesFrom(static_cast<MonoBehaviour&>(component).GetClass(), scriptClass);
    }
};

// A null class gives a filter with neither field set, which matches no component.
ComponentTypeFilter MakeComponentTypeFilter(ScriptingClassPtr klass)
{
    ComponentTypeFilter filter;
    const int classID = klass != nullptr ? ClassIDForManagedClass(klass) : -1;
    if (classID >= 0)
        filter.classID = classID;
    else
        filter.scriptClass = klass;
    return filter;
}

typedef dynamic_array<Quarn::Component*> ComponentList;

// Answers true to stop (single result found).
bool CollectFromGameObject(Quarn::GameObject& gameObject, const ComponentTypeFilter& filter, const ComponentQuery& query,
                           ComponentList& results)
{
    // The exemption covers the start object alone. With searchInactiveStart set and
    // includeInactive clear, an inactive start still yields its components, while each other
    // object visited must be active in the hierarchy.
    const bool searchedAnyway = query.searchInactiveStart && &gameObject == query.gameObject;
    if (!query.includeInactive && !searchedAnyway && !gameObject.IsActiveInHierarchy())
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Quarn::Component& component = gameObject.GetComponentAtIndex(i);
        if (!filter.Matches(component))
            continue;
        results.push_back(&component);
        if (query.singleResult)
            return true;
    }
    return false;
}

// Depth first, parent before children, in child order; a single-result search therefore returns
// the first match in that order. An inactive object adds nothing itself, but its children are
// still visited.
bool CollectInChildren(Quarn::GameObject& gameObject, const ComponentTypeFilter& filter, const ComponentQuery& query,
                       ComponentList& results)
{
    if (CollectFromGameObject(gameObject, filter, query, results))
        return true;
    Transform* transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
        return false;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            if (CollectInChildren(*child, filter, query, results))
                return true;
    return false;
}

// The fallback element class for result arrays; null while there is no MonoManager.
ScriptingClassPtr GetComponentClass()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().component : nullptr;
}

void DisableBehavioursOf(Quarn::GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Quarn::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFromClassID(ClassID::Behaviour))
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}

// Either deactivates the whole game object or leaves it active and disables just its behaviours,
// as the caller chose. Nothing is destroyed here.
void StopForDestroy(Quarn::GameObject& gameObject, DestroyImmediateStop stop)
{
    if (stop == kDestroyDeactivatesGameObjects)
        gameObject.SetActive(false);
    else
        DisableBehavioursOf(gameObject);
}

MonoBehaviour* ProduceScriptObject()
{
    Object* object = ProduceObject(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    return object != nullptr ? static_cast<MonoBehaviour*>(object) : nullptr;
}

// Runs after the behaviour has been given its class or script, as the creators below do: defaults
// first, then the reset in context, then the load step.
void CompleteScriptObject(MonoBehaviour& behaviour)
{
    behaviour.ResetToDefaults();
    behaviour.ResetUsingContext();
    behaviour.AfterLoad(4);
}
} // namespace

// Returns null when the array cannot be made. A count of 0 asks for an empty array, so callers can
// tell no matches from a failure.
ScriptingArrayPtr CreateScriptingArrayOfObjects(ScriptingObjectPtr* objects, int count, ScriptingClassPtr elementClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, i, objects[i]);
    return array;
}

ScriptingObjectPtr FindComponentsForScripting(const ComponentQuery& query)
{
    // Raising does not return, so the code below can rely on a type being present.
    if (query.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(query.type);
    const ComponentTypeFilter filter = MakeComponentTypeFilter(klass);
    ComponentList results(kMemTempAlloc);
    if (query.gameObject != nullptr)
    {
        // Three ways to search: recursive with searchParents 0 goes down the hierarchy, recursive
        // with searchParents 1 goes up, and other combinations look at the given object alone.
        // Without a game object the result list stays empty.
        if (query.searchParents == 0 && query.recursive)
            CollectInChildren(*query.gameObject, filter, query, results);
        else if (query.searchParents == 1 && query.recursive)
        {
            // Climbs from the start object towards the root, nearest first. It ends at the first
            // match of a single-result search, or where there is no parent transform or the parent
            // has no game object.
            for (Quarn::GameObject* current = query.gameObject; current != nullptr;)
            {
                if (CollectFromGameObject(*current, filter, query, results))
                    break;
                Transform* transform = current->GetTransformPtr();
                Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
                current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
            }
        }
        else
            CollectFromGameObject(*query.gameObject, filter, query, results);
    }

    // Returns the wrapper itself, not an array, and comes before the reversal and the list
    // handling, so reverse and resultList have no effect on a single-result search.
    if (query.singleResult)
        return results.empty() ? nullptr : GetOrCreateScriptingObject(results[0]);
    // A parent search collects child, parent, root; reversed, the caller gets root, parent, child.
    if (query.reverse)
        std::reverse(results.begin(), results.end());

    ScriptingClassPtr elementClass = query.useTypeAsElementClass && klass != nullptr ? klass : GetComponentClass();
    const int count = int(results.size());
    if (query.resultList != nullptr)
    {
        // The core library's List`1: backing array +16, count +24, version +28.
        char* list = reinterpret_cast<char*>(query.resultList);
        ScriptingArrayPtr items;
        // The list's fields are reached by raw offset, so these offsets must agree with the
        // managed class layout.
        std::memcpy(&items, list + 16, sizeof(items));
        // A large enough array is reused. Otherwise one of exactly count elements replaces it, and
        // the list must be pointed at the new array before it is filled.
        if (items == nullptr || int(ScriptingArrayGetLength(items)) < count)
        {
            // The new backing array keeps the list's own element type.
            ScriptingClassPtr listElement = items != nullptr ? items->klass->elementClass : elementClass;
            items = ScriptingArrayNew(listElement, sizeof(ScriptingObjectPtr), count);
            std::memcpy(list + 16, &items, sizeof(items));
        }
        const int length = int(ScriptingArrayGetLength(items));
        // Runs over the full capacity, not just the results. With capacity 8 and 3 results, slots
        // 0 to 2 get wrappers and 3 to 7 become null, so old entries are not kept alive by the
        // list.
        for (int i = 0; i < length; ++i)
            ScriptingArraySetRef(items, i, i < count ? GetOrCreateScriptingObject(results[i]) : nullptr);
        int32_t size = count;
        std::memcpy(list + 24, &size, sizeof(size));
        // The managed enumerators compare this number, so raising it makes an enumeration begun
        // before the refill fail instead of reading changed contents.
        int32_t version;
        std::memcpy(&version, list + 28, sizeof(version));
        ++version;
        std::memcpy(list + 28, &version, sizeof(version));
        return nullptr;
    }
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, i, GetOrCreateScriptingObject(results[i]));
    return array;
}

// Engine classes are answered by a direct scan, without a result list. Script classes go through
// the general search, with includeInactive set so that, as in the scan, an inactive object is
// still searched. A null type also ends up there and raises its argument exception.
ScriptingObjectPtr FindComponentOfTypeForScripting(Quarn::GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    const int classID = klass != nullptr ? ClassIDForManagedClass(klass) : -1;
    if (classID >= 0)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (gameObject.GetComponentAtIndex(i).IsDerivedFromClassID(classID))
                return GetOrCreateScriptingObject(&gameObject.GetComponentAtIndex(i));
        return nullptr;
    }
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.singleResult = true;
    query.includeInactive = true;
    query.useTypeAsElementClass = true;
    return FindComponentsForScripting(query);
}

ScriptingArrayPtr FindObjectsOfTypeAll(ScriptingObjectPtr type, int mode)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        ReportError(LogModeError, 0, "FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // The engine class ID only chooses which IDs to collect. It can be wider than the requested
    // type, which is why the wrapper's class is tested again at the end.
    const int classID = ScriptClassToEngineClassID(klass);
    if (classID < 0 || classID >= kLargestRegisteredClassIDBound)
    {
        ReportError(LogModeError, 0, "FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is %s.",
                    ScriptingClassGetName(klass));
        return nullptr;
    }
    dynamic_array<int> ids(kMemTempAlloc);
    // In the order of their instance IDs (the collections sort them). A
    // behaviour is found through its wrapper only (none is made for it
    // here), so a look-up by script class visits the behaviours whose wrapper
    // is of the class, not every behaviour.
    if (classID == ClassID::MonoBehaviour)
        CollectIndexedBehaviours(
            [](ScriptingClassPtr wrapperClass, void* data) {
                // The lambda captures nothing; klass comes back to it through the untyped data
                // argument.
                return IsOrDerivesFrom(wrapperClass, static_cast<ScriptingClassPtr>(data));
            },
            klass, &ids);
    else
        CollectInstanceIDsOfClass(classID, &ids, true);
    dynamic_array<ScriptingObjectPtr> kept(kMemTempAlloc);
    for (int id : ids)
    {
        // The look-up does not load anything, so an ID without a loaded object is skipped.
        Object* object = FindObjectInInstanceIDMap(id);
        if (object == nullptr)
            continue;
        // Objects with this flag bit are listed in mode 2 only.
        if ((object->GetHideFlags() & 4) != 0 && mode != 2)
            continue;
        // Mode 1 narrows the result to objects that are not persistent and, for game objects and
        // components, are active in the hierarchy.
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            if (object->IsDerivedFromClassID(ClassID::GameObject) &&
                !static_cast<Quarn::GameObject*>(object)->IsActiveInHierarchy())
                continue;
            if (object->IsDerivedFromClassID(ClassID::Component))
            {
                Quarn::GameObject* owner = static_cast<Quarn::Component*>(object)->GetGameObjectPtr();
                // A behaviour whose script derives from ScriptableObject is not judged by a game
                // object, so the owner test below must not drop it.
                const bool scriptable = object->GetClassIDFromBits() == ClassID::MonoBehaviour &&
                                        static_cast<MonoBehaviour*>(object)->GetScriptType() ==
                                            kScriptTypeScriptableObjectDerived;
                if (!scriptable && (owner == nullptr || !owner->IsActiveInHierarchy()))
                    continue;
            }
        }
        ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(object);
        if (wrapper != nullptr && IsOrDerivesFrom(ScriptingObjectGetClass(wrapper), klass))
            kept.push_back(wrapper);
    }
    return CreateScriptingArrayOfObjects(kept.data(), int(kept.size()), klass);
}

void DestroyObjectFromScripting(int instanceID, float delay, DestroyImmediateStop stop)
{
    if (!IsInPlayMode())
    {
        ReportError(LogModeError, 0,
                    "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    // An ID that leads to no object ends the call without a message.
    Object* object = PPtr<Object>(instanceID).Dereference();
    if (object == nullptr)
        return;
    // A delay that is not a number counts as 0: the object is destroyed and
    // the delayed calls stay in time order.
    if (std::isnan(delay))
        delay = 0.0f;
    // Zero and negative delays stop the object at once, though its destruction is still left to
    // the scheduler. With a delay of 2 nothing is stopped here, and the object keeps running until
    // its time comes.
    if (!(delay > 0.0f))
    {
        if (object->IsDerivedFromClassID(ClassID::Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFromClassID(ClassID::GameObject))
        {
            Quarn::GameObject& gameObject = *static_cast<Quarn::GameObject*>(object);
            StopForDestroy(gameObject, stop);
            // Only direct children are stopped here, after their parent; the loop does not descend
            // to grandchildren.
            if (Transform* transform = gameObject.GetTransformPtr())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        StopForDestroy(*child, stop);
        }
    }
    ScheduleObjectDestruction(object, delay);
}

void UnloadObjectFromScripting(Object* object)
{
    if (object == nullptr)
        return;
    // Deletion belongs under the object mutex, which the lock holds until the function returns.
    // Unlike the scheduled path, the object is destroyed before the call ends.
    ObjectCreationLock lock;
    DestroySingleObject(object);
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceScriptObject();
    if (behaviour == nullptr)
        return nullptr;
    // There is no managed object yet, hence the null instance; the one to return is read from the
    // behaviour after completion.
    behaviour->SetClassAndInstance(klass, nullptr);
    CompleteScriptObject(*behaviour);
    return behaviour->GetInstance();
}

ScriptingObjectPtr CreateScriptableObjectFromName(const char* className)
{
    // A std::string must not be built from a null pointer, so a null name is replaced first.
    const std::string name = className != nullptr ? className : "";
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    if (script == nullptr)
    {
        ReportError(LogModeError, 0, "Instance of %s couldn't be created because there is no script with that name.",
                    name.c_str());
        return nullptr;
    }
    // The checks run from missing script to wrong base to missing class, so the first that fails
    // gives the message, and no native object is produced before all have passed.
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ReportError(LogModeError, 0,
                    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                    name.c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ReportError(LogModeError, 0, "Instance of %s couldn't be created. All script needs to successfully compile first!",
                    name.c_str());
        return nullptr;
    }
    MonoBehaviour* behaviour = ProduceScriptObject();
    if (behaviour == nullptr)
        return nullptr;
    // Bound by the script's instance ID rather than by a bare class as in
    // CreateScriptableObjectFromType, so the behaviour refers to the script object.
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    CompleteScriptObject(*behaviour);
    return behaviour->GetInstance();
}

void ScriptableObjectInitFromManaged(ScriptingObjectPtr object)
{
    // A nonzero instance ID means the managed object is already tied to a native one, so a second
    // call does nothing.
    if (object == nullptr || ScriptingObjectGetInstanceID(object) != 0)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    const char* namespaze = ScriptingClassGetNamespace(klass);
    // Decides whether the dot is printed: class Settings in namespace Game reads "Game.Settings",
    // and without a namespace just "Settings".
    const bool hasNamespace = namespaze != nullptr && namespaze[0] != '\0';
    const char* name = ScriptingClassGetName(klass);
    ReportError(LogModeWarning, 0, "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                hasNamespace ? namespaze : "", hasNamespace ? "." : "", name, name);
    MonoBehaviour* behaviour = ProduceScriptObject();
    if (behaviour == nullptr)
        return;
    // Passes the existing managed object, so the native behaviour is attached to the one the
    // script made with new. The message above is only a warning, and the object is still
    // completed.
    behaviour->SetClassAndInstance(klass, object);
    CompleteScriptObject(*behaviour);
}
