#pragma once
#include "core/memory/DynamicArray.h"
#include "scripting/ScriptingTypes.h"
#include <string>

// The component rules: which classes a component class requires, which it
// conflicts with, and which may be added more than once. A rule for a class
// holds for every registered class derived from it. The tables are built from
// a fixed list on first use.

namespace Quarn
{
class GameObject;
}

// The class's required classes in the order they are added (empty when none).
const dynamic_array<int>& GetRequiredComponents(int classID);
const dynamic_array<int>& GetConflictingComponents(int classID);
bool AllowsMultipleInstances(int classID);

// One entry of an add plan: an engine class and, for a script behaviour, its
// managed class.
struct ComponentPlanEntry
{
    int classID;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<ComponentPlanEntry> ComponentPlan;

// The planning step: checks that the class can be added to the game object
// with everything it requires, appending the required classes (depth first)
// and finally the class itself to toAdd. On refusal the error text holds the
// reason and false is answered.
bool CanAddComponent(Quarn::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, ComponentPlan& toAdd,
                     ComponentPlan& planned, std::string& error);
// True for a class that is not abstract; otherwise names the concrete classes
// derived from it in the error text.
bool CheckRequiredClassNotAbstract(Quarn::GameObject& gameObject, int classID, std::string& error);
