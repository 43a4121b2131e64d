#pragma once
// Component and object searches by managed type, as the scripting API's
// natives run them.
#include "platform/runtime/Mrt.h"
#include "scripting/ScriptingTypes.h"

namespace Quarn
{
class GameObject;
}
namespace QuarnEngine
{
struct Component;
}

// A component lookup request.
struct ComponentSearch
{
    Quarn::GameObject* gameObject = nullptr;
    mrt::SystemType* type = nullptr;
    mrt::Object* resultList = nullptr; // a managed List`1, or null for an array result
    bool recursive = false;            // also the children, depth first
    bool includeInactive = false;      // children whose game object is inactive are searched too
    bool reverse = false;              // the order of the result reversed
    bool typedArray = false;           // array elements of the searched type, else Component
};

// True for a class of the game's scripts: derived from the managed engine
// Object without an engine class of its own (script components and script
// objects).
bool IsScriptClass(ScriptingClassPtr klass);

// The wrapper of the game object's first component of the type (list order),
// or null. A null type raises ArgumentException "Type cannot be null.".
QuarnEngine::Component* FindFirstComponentOfType(Quarn::GameObject& gameObject, mrt::SystemType* type);
// All matches: a new array, or with a result list the list filled and null.
mrt::Array* FindComponentsOfType(const ComponentSearch& search);
// The live scene objects of the type, ascending by instance ID; null (logged)
// for a bad type.
mrt::Array* FindObjectsOfTypeForScripting(mrt::SystemType* type);
