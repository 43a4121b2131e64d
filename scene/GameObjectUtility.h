#pragma once
#include "scripting/ScriptingTypes.h"
#include <cstdarg>
#include <string>

// Creating game objects from code, adding components under the component
// rules, and destroying objects with the object model's refusals.

class Object;
class MonoScript;
namespace Quarn
{
class Component;
class GameObject;
} // namespace Quarn

// --- adding components ---

// Plans the class with everything it requires and, when the plan is valid,
// adds each planned component in order. Answers the component asked for, or
// null with the reason in the error text (nothing is added then).
Quarn::Component* AddComponentResolvingRequirements(Quarn::GameObject& gameObject, int classID,
                                                    ScriptingClassPtr scriptClass, std::string& error);
// AddComponent with the script asset of the script class (none for engine classes).
Quarn::Component* AddComponentWithScriptClass(Quarn::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                              std::string& error);
// Produces and attaches one component without checking the rules. Without an
// error text its refusals are silent.
Quarn::Component* AddComponent(Quarn::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                               MonoScript* script, std::string* error);
// By class name ("QuarnEngine." in front is ignored).
Quarn::Component* AddComponentByName(Quarn::GameObject& gameObject, const char* name, std::string* error);
// Each name in order (the list ends with null); failures are logged as errors.
void AddComponentsByName(Quarn::GameObject& gameObject, const char* name, ...);
void AddComponentsByNameV(Quarn::GameObject& gameObject, const char* name, va_list names);
// The scripting API's AddComponent for a type object: a script class (its
// script asset is created when missing) or an engine class by name. Answers
// the added component's managed wrapper; otherwise warns or logs the reason
// and answers null.
ScriptingObjectPtr AddComponentFromManagedType(Quarn::GameObject& gameObject, ScriptingObjectPtr type);

// --- creating game objects ---

// A new active game object with the named components (list ends with null).
Quarn::GameObject& CreateGameObjectWithComponents(const char* name, ...);
// The same with hide flags set first; when activate is false the game object
// stays inactive.
Quarn::GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, ...);
// A game object with only a transform; "New Game Object" without a name.
Quarn::GameObject& CreateGameObjectWithTransform(const char* name);

// --- destroying objects ---

// Immediate destruction with the object model's refusals (each logged as an
// error; the object then stays). Force skips only the dependency check of
// components. Null does nothing.
void DestroyObjectWithChecks(Object* object, bool force);
// Asks the delayed-call manager to run DestroyObjectWithChecks (no force) on
// the object, held by instance ID, after the delay in seconds.
void ScheduleObjectDestruction(Object* object, float delay);
// True when the component may be removed: it is not a Transform and no other
// component of its game object depends on it (unless a second one of its kind
// stays). Otherwise false, with the reason in the error text when there is one.
bool CanRemoveComponent(Quarn::Component& component, std::string& error);
// Deactivation, preparation and batched deletion of the game object and all its
// descendants, children before parents, each game object after its components.
void DestroyGameObjectHierarchy(Quarn::GameObject& gameObject);
