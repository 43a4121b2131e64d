#include "scene/ComponentRequirement.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace
{
struct ComponentRules
{
    dynamic_array<int> required[kLargestRegisteredClassIDBound];
    dynamic_array<int> conflicting[kLargestRegisteredClassIDBound];
    bool multiple[kLargestRegisteredClassIDBound] = {};
};

ComponentRules* s_Rules = nullptr;

bool InRange(int classID)
{
    return classID >= 0 && classID < kLargestRegisteredClassIDBound;
}

// The class itself and every registered class derived from it.
void ForClassAndDerived(int classID, void (*apply)(ComponentRules&, int, int), ComponentRules& rules, int other)
{
    if (!InRange(classID) || !InRange(other))
        return;
    std::vector<int> derived;
    ListDerivedClasses(classID, derived, false);
    if (std::find(derived.begin(), derived.end(), classID) == derived.end())
        derived.insert(derived.begin(), classID);
    for (int id : derived)
        apply(rules, id, other);
}

void AddRequirement(ComponentRules& rules, int classID, int required)
{
    dynamic_array<int>& list = rules.required[classID];
    if (std::find(list.begin(), list.end(), required) == list.end())
        list.push_back(required);
}

void AddConflict(ComponentRules& rules, int classID, int other)
{
    dynamic_array<int>& list = rules.conflicting[classID];
    if (std::find(list.begin(), list.end(), other) == list.end())
        list.push_back(other);
}

void Require(ComponentRules& rules, int classID, int required)
{
    ForClassAndDerived(classID, &AddRequirement, rules, required);
}

void Conflict(ComponentRules& rules, int classID, int other)
{
    ForClassAndDerived(classID, &AddConflict, rules, other);
}

ComponentRules& GetRules()
{
    if (s_Rules != nullptr)
        return *s_Rules;
    static ComponentRules rules;
    s_Rules = &rules;

    // Classes of this system.
    for (int id : {25, 33, 12, 15, 198, 199, 20, 54, 133, 82, 81, 102, 56})
        Require(rules, id, 4);
    Require(rules, 102, 23);
    Conflict(rules, 33, 102);
    Conflict(rules, 102, 33);
    Require(rules, 124, 20);
    Require(rules, 92, 20);
    Require(rules, 223, 224);

    // Rules that name classes this system does not register: they are kept
    // but never match a component.
    for (int id : {76, 108, 212, 50, 53, 230, 122, 183, 167})
        Require(rules, id, 4);
    for (int id : {230, 247})
        Require(rules, id, 50);
    for (int id : {164, 165, 166, 168, 169, 170})
        Require(rules, id, 180);
    for (int id : {57, 75})
        Require(rules, id, 54);
    Require(rules, 183, 137);
    Conflict(rules, 33, 212);
    Conflict(rules, 23, 212);
    Conflict(rules, 212, 33);
    Conflict(rules, 212, 23);
    for (int id : {54, 56, 57, 75})
        for (int other : {50, 53, 230})
            Conflict(rules, id, other);
    for (int id : {50, 53, 230})
        for (int other : {54, 56, 57, 75})
            Conflict(rules, id, other);
    for (int other : {54, 56, 57})
        Conflict(rules, 246, other);
    for (int other : {54, 56, 248})
        Conflict(rules, 248, other);

    for (int id : {82, 114, 231, 232, 233, 234, 235, 247, 59, 138, 144, 153, 145, 191, 45, 148, 65, 135, 136, 64, 58,
                   61, 68, 60})
        rules.multiple[id] = true;
    return rules;
}

const dynamic_array<int>& EmptyList()
{
    static const dynamic_array<int> empty;
    return empty;
}

std::string Format(const char* format, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    char buffer[2048];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c, d);
    return buffer;
}

bool GameObjectHasDerived(const Quarn::GameObject& gameObject, int classID)
{
    return gameObject.QueryComponentByClass(classID) != nullptr;
}

bool PlanHasDerived(const ComponentPlan& planned, int classID)
{
    for (const ComponentPlanEntry& entry : planned)
        if (IsDerivedFromClassID(entry.classID, classID))
            return true;
    return false;
}

bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// The refusal for a script asset that cannot be attached; empty for a usable one.
// The script's name in refusals; a script asset made from a class carries no
// name of its own, so its class name stands in.
const char* ScriptDisplayName(const MonoScript& script)
{
    const char* name = script.GetName();
    return name != nullptr && name[0] != '\0' ? name : script.GetScriptClassName().c_str();
}

std::string ScriptStateRefusal(const MonoScript& script)
{
    const char* name = ScriptDisplayName(script);
    switch (script.GetScriptType())
    {
        case 0:
            return std::string();
        case -3:
            return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                          "defined in the script!",
                          name);
        default:
            break;
    }
    if (script.IsEditorScript())
        return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                      "outside the 'Editor' folder.",
                      name);
    switch (script.GetScriptType())
    {
        case -5:
            return Format("Can't add script behaviour %s. The script can't be an interface!", name);
        case -4:
            return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
        case -1:
            return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has "
                          "finished and try again.",
                          name);
        case -6:
            return Format("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
        default:
            return Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
}

// The managed class a component answers to: a script behaviour's script
// class, else the managed class registered for its engine class.
ScriptingClassPtr ManagedClassOf(MonoManager& manager, Quarn::Component& component)
{
    if (component.GetClassIDFromBits() == ClassID::MonoBehaviour)
        return static_cast<MonoBehaviour&>(component).GetClass();
    return manager.GetClassForClassID(component.GetClassIDFromBits());
}

bool ScriptRequirementMet(MonoManager& manager, Quarn::GameObject& gameObject, const ComponentPlan& planned,
                          ScriptingClassPtr required)
{
    for (const ComponentPlanEntry& entry : planned)
    {
        ScriptingClassPtr klass =
            entry.scriptClass != nullptr ? entry.scriptClass : manager.GetClassForClassID(entry.classID);
        if (IsOrDerivesFrom(klass, required))
            return true;
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (IsOrDerivesFrom(ManagedClassOf(manager, gameObject.GetComponentAtIndex(i)), required))
            return true;
    return false;
}

// The script checks of a script behaviour: the script asset's state, the
// single-instance attribute and the components the script class requires.
bool CanAddScript(Quarn::GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentPlan& toAdd,
                  ComponentPlan& planned, std::string& error)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr || scriptClass == nullptr)
        return true;
    MonoScript* script = manager->FindScriptByClass(scriptClass);
    if (script != nullptr)
    {
        std::string refusal = ScriptStateRefusal(*script);
        if (!refusal.empty())
        {
            error = refusal;
            return false;
        }
    }
    const char* scriptName = script != nullptr ? ScriptDisplayName(*script) : ScriptingClassGetName(scriptClass);

    if (ScriptingClassPtr single = MonoBehaviour::GetParentClassDisallowingMultipleInclusion(scriptClass))
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Quarn::Component& component = gameObject.GetComponentAtIndex(i);
            if (component.GetClassIDFromBits() != ClassID::MonoBehaviour)
                continue;
            ScriptingClassPtr existing = static_cast<MonoBehaviour&>(component).GetClass();
            if (!IsOrDerivesFrom(existing, single))
                continue;
            if (existing == single)
                error = Format("Can't add '%s' to %s because a '%s' is already added to the game object!", scriptName,
                               gameObject.GetName(), ScriptingClassGetName(existing));
            else
                error = Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                               "GameObject can only contain one '%s' component",
                               scriptName, gameObject.GetName(), ScriptingClassGetName(existing),
                               ScriptingClassGetName(single));
            return false;
        }
    }

    ScriptingArrayPtr requiredTypes = MonoBehaviour::GetRequiredComponentTypes(scriptClass);
    const int count = requiredTypes != nullptr ? GetScriptingArraySizeSafe(requiredTypes) : 0;
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr type = ScriptingArrayGetRef(requiredTypes, i);
        ScriptingClassPtr required = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
        if (required == nullptr || ScriptRequirementMet(*manager, gameObject, planned, required))
            continue;
        int requiredClassID = -1;
        ScriptingClassPtr requiredScript = nullptr;
        const char* namespaze = ScriptingClassGetNamespace(required);
        const int engineClassID = ClassIDOfName(ScriptingClassGetName(required));
        if (namespaze != nullptr && strcasecmp(namespaze, "QuarnEngine") == 0 && engineClassID != -1 &&
            IsDerivedFromClassID(engineClassID, ClassID::Component))
        {
            requiredClassID = engineClassID;
        }
        else
        {
            if (manager->FindScriptByClass(required) == nullptr)
                continue;
            requiredClassID = ClassID::MonoBehaviour;
            requiredScript = required;
        }
        if (!CheckRequiredClassNotAbstract(gameObject, requiredClassID, error))
            return false;
        if (!CanAddComponent(gameObject, requiredClassID, requiredScript, toAdd, planned, error))
            return false;
    }
    return true;
}
} // namespace

const dynamic_array<int>& GetRequiredComponents(int classID)
{
    return InRange(classID) ? GetRules().required[classID] : EmptyList();
}

const dynamic_array<int>& GetConflictingComponents(int classID)
{
    return InRange(classID) ? GetRules().conflicting[classID] : EmptyList();
}

bool AllowsMultipleInstances(int classID)
{
    return InRange(classID) && GetRules().multiple[classID];
}

bool CheckRequiredClassNotAbstract(Quarn::GameObject& gameObject, int classID, std::string& error)
{
    const ClassRecord* record = LookupClassInfo(classID);
    if (record == nullptr || !record->isAbstract)
        return true;
    std::vector<int> concrete;
    ListDerivedClasses(classID, concrete, true);
    std::string names;
    for (int id : concrete)
    {
        if (!names.empty())
            names += " or ";
        names += std::string("'") + ClassNameOfID(id) + "'";
    }
    error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                   names.c_str(), gameObject.GetName());
    return false;
}

bool CanAddComponent(Quarn::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, ComponentPlan& toAdd,
                     ComponentPlan& planned, std::string& error)
{
    const char* className = ClassNameOfID(classID);
    const char* objectName = gameObject.GetName();
    if (gameObject.IsBeingDestroyed())
    {
        error = "Can't add component to object that is being destroyed.";
        return false;
    }
    if (!IsDerivedFromClassID(classID, ClassID::Component))
    {
        error = Format("Can't add component because '%s' is not derived from Component.", className);
        return false;
    }
    if (Quarn::Component* conflicting = gameObject.FindConflictingComponent(classID))
    {
        error = Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                       className, objectName, conflicting->GetClassName());
        return false;
    }
    for (int conflict : GetConflictingComponents(classID))
    {
        for (const ComponentPlanEntry& entry : planned)
        {
            if (!IsDerivedFromClassID(entry.classID, conflict))
                continue;
            error = Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                           className, objectName, ClassNameOfID(entry.classID));
            return false;
        }
    }
    if (GameObjectHasDerived(gameObject, classID) && !AllowsMultipleInstances(classID))
    {
        error = Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                       className, objectName);
        return false;
    }
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8))
    {
        error = Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be "
                       "modified through an AssetPostprocessor.",
                       className, objectName);
        return false;
    }
    const ClassRecord* record = LookupClassInfo(classID);
    if (record != nullptr && record->isAbstract)
    {
        error = Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                       "derived from '%s' instead.",
                       className, className);
        return false;
    }

    planned.emplace_back(ComponentPlanEntry{classID, scriptClass});

    // Copied: planning a required class may build the tables' other entries.
    const dynamic_array<int> required(GetRequiredComponents(classID), kMemTempAlloc);
    for (int requiredClass : required)
    {
        if (GameObjectHasDerived(gameObject, requiredClass) || PlanHasDerived(planned, requiredClass))
            continue;
        if (!CheckRequiredClassNotAbstract(gameObject, requiredClass, error))
            return false;
        if (!CanAddComponent(gameObject, requiredClass, nullptr, toAdd, planned, error))
            return false;
    }
    if (classID == ClassID::MonoBehaviour && !CanAddScript(gameObject, scriptClass, toAdd, planned, error))
        return false;

    toAdd.emplace_back(ComponentPlanEntry{classID, scriptClass});
    return true;
}
