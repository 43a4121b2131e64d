#pragma once
// Object services of the scripting API that need both sides of the bridge:
// component searches by managed type, searches of all loaded objects of a
// managed type, destruction from scripts and scriptable-object creation.
// Main thread only.
#include "scripting/ScriptingTypes.h"
#include <cstdint>

class Object;
namespace Quarn
{
class GameObject;
}

struct ComponentQuery
{
    Quarn::GameObject* gameObject = nullptr;
    // The reflection Type object searched for; must not be null.
    ScriptingObjectPtr type = nullptr;
    // A managed generic list that receives the results, or null.
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    // 0: the game object and its children; 1: the game object and its parents.
    int32_t searchParents = 0;
    bool useTypeAsElementClass = false;
    // The results in reverse visiting order.
    bool reverse = false;
    // The starting game object is searched even when it is not active in the
    // hierarchy (includeInactive then only concerns the others).
    bool searchInactiveStart = false;
};

// Single: the first match's wrapper or null. Many: a new array, or null after
// filling resultList. A null type raises ArgumentException.
ScriptingObjectPtr FindComponentsForScripting(const ComponentQuery& query);
ScriptingObjectPtr FindComponentOfTypeForScripting(Quarn::GameObject& gameObject, ScriptingObjectPtr type);
// Every loaded object of the type in instance-ID order: mode 2 all objects,
// mode 1 scene objects only (no hidden, persistent or inactive ones). Null
// with a logged error for a type that is not an engine object type.
ScriptingArrayPtr FindObjectsOfTypeAll(ScriptingObjectPtr type, int mode);
ScriptingArrayPtr CreateScriptingArrayOfObjects(ScriptingObjectPtr* objects, int count, ScriptingClassPtr elementClass);

// What a destruction without delay stops at once, until the object goes:
// a behaviour is disabled either way; a game object and its direct children
// get their behaviours disabled, or are deactivated.
enum DestroyImmediateStop
{
    kDestroyDisablesBehaviours,
    kDestroyDeactivatesGameObjects
};

// Destroys the object after the delay through the delayed-call manager. A
// delay that is not above 0 (a delay that is not a number counts as 0)
// stops the object at once as `stop` says.
void DestroyObjectFromScripting(int instanceID, float delay, DestroyImmediateStop stop = kDestroyDisablesBehaviours);
void UnloadObjectFromScripting(Object* object);

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr type);
ScriptingObjectPtr CreateScriptableObjectFromName(const char* className);
void ScriptableObjectInitFromManaged(ScriptingObjectPtr object);
