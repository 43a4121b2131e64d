#include "scriptapi/core/ComponentSearch.h"
#include "core/log/LogOutput.h"
#include "platform/runtime/MrtCorlib.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kHideFlagDontSave = 4;

bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || mrt::ClassIsSubclassOf(klass, base, false));
}

// What a managed type matches: components of an engine class (and derived
// classes), or script components whose script class is the type or derives
// from it.
struct TypeMatch
{
    int classID = -1;
    ScriptingClassPtr scriptClass = nullptr;

    bool Matches(const Object& object) const
    {
        if (classID < 0)
            return false;
        if (scriptClass == nullptr)
            return object.IsDerivedFromClassID(classID);
        return object.IsDerivedFromClassID(ClassID::MonoBehaviour) &&
               IsSameOrSubclass(static_cast<const MonoBehaviour&>(object).GetScriptClass(), scriptClass);
    }
};

TypeMatch MatchOf(mrt::SystemType* type)
{
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    TypeMatch match;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return match;
    const int exact = ClassIDForManagedClass(klass);
    if (exact >= 0)
        match.classID = exact;
    else if (IsScriptClass(klass))
    {
        match.classID = ClassID::MonoBehaviour;
        match.scriptClass = klass;
    }
    return match;
}

void Collect(Quarn::GameObject& gameObject, const TypeMatch& match, const ComponentSearch& search,
             std::vector<Quarn::Component*>& out)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Quarn::Component& component = gameObject.GetComponentAtIndex(i);
        if (match.Matches(component))
            out.push_back(&component);
    }
    if (!search.recursive)
        return;
    Transform* transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child != nullptr && (search.includeInactive || child->IsActiveInHierarchy()))
            Collect(*child, match, search, out);
    }
}

mrt::Object* WrapperOf(Object* object) { return reinterpret_cast<mrt::Object*>(GetOrCreateScriptingObject(object)); }
} // namespace

bool IsScriptClass(ScriptingClassPtr klass)
{
    ScriptingClassPtr engineObject = mrt::GetClass<QuarnEngine::Object>();
    return klass != nullptr && engineObject != nullptr && mrt::ClassIsSubclassOf(klass, engineObject, false) &&
           ClassIDForManagedClass(klass) < 0 &&
           (mrt::ClassIsSubclassOf(klass, mrt::GetClass<QuarnEngine::MonoBehaviour>(), false) ||
            mrt::ClassIsSubclassOf(klass, mrt::GetClass<QuarnEngine::ScriptableObject>(), false));
}

QuarnEngine::Component* FindFirstComponentOfType(Quarn::GameObject& gameObject, mrt::SystemType* type)
{
    const TypeMatch match = MatchOf(type);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Quarn::Component& component = gameObject.GetComponentAtIndex(i);
        if (match.Matches(component))
            if (mrt::Object* wrapper = WrapperOf(&component))
                return static_cast<QuarnEngine::Component*>(wrapper);
    }
    return nullptr;
}

mrt::Array* FindComponentsOfType(const ComponentSearch& search)
{
    const TypeMatch match = MatchOf(search.type);
    std::vector<Quarn::Component*> found;
    Collect(*search.gameObject, match, search, found);
    if (search.reverse)
        std::reverse(found.begin(), found.end());
    std::vector<mrt::Object*> wrappers;
    wrappers.reserve(found.size());
    for (Quarn::Component* component : found)
        if (mrt::Object* wrapper = WrapperOf(component))
            wrappers.push_back(wrapper);
    const int64_t count = static_cast<int64_t>(wrappers.size());

    if (search.resultList != nullptr)
    {
        // The list's backing array grows to hold the matches; the rest of it
        // is cleared.
        auto* list = reinterpret_cast<mrt::corlib::List<mrt::Object*>*>(search.resultList);
        if (list->items == nullptr || list->items->Length() < count)
        {
            mrt::Class* element = list->items != nullptr ? list->items->klass->elementClass
                                                         : mrt::GetClass<QuarnEngine::Component>();
            list->items = mrt::ArrayNewOf<mrt::Object*>(element, count);
        }
        for (int32_t i = 0; i < list->items->Length(); ++i)
            list->items->Items()[i] = i < count ? wrappers[i] : nullptr;
        list->size = static_cast<int32_t>(count);
        ++list->version;
        return nullptr;
    }

    mrt::Class* element = search.typedArray ? ScriptingClassFromSystemType(search.type)
                                            : mrt::GetClass<QuarnEngine::Component>();
    if (element == nullptr)
        element = mrt::GetClass<QuarnEngine::Component>();
    auto* array = mrt::ArrayNewOf<mrt::Object*>(element, count);
    for (int64_t i = 0; i < count; ++i)
        array->Items()[i] = wrappers[i];
    return array;
}

mrt::Array* FindObjectsOfTypeForScripting(mrt::SystemType* type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        ReportError(LogModeError, __LINE__, "FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    ScriptingClassPtr engineObject = mrt::GetClass<QuarnEngine::Object>();
    if (!IsSameOrSubclass(klass, engineObject))
    {
        const std::string message = std::string("FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is ") +
                                    ScriptingClassGetName(klass) + ".";
        ReportError(LogModeError, __LINE__, "%s", message.c_str());
        return nullptr;
    }
    int classID = ClassIDForManagedClass(klass);
    if (classID < 0)
        classID = IsScriptClass(klass) ? int(ClassID::MonoBehaviour) : ScriptClassToEngineClassID(klass);

    std::vector<std::pair<int, Object*>> candidates;
    if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
        for (InstanceIDToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
            if (it->second != nullptr && classID >= 0 && it->second->IsDerivedFromClassID(classID))
                candidates.emplace_back(it->first, it->second);
    std::sort(candidates.begin(), candidates.end(),
              [](const std::pair<int, Object*>& a, const std::pair<int, Object*>& b) { return a.first < b.first; });

    std::vector<mrt::Object*> result;
    for (const auto& entry : candidates)
    {
        Object& object = *entry.second;
        if (object.IsPersistent() || (object.GetHideFlags() & kHideFlagDontSave) != 0)
            continue;
        bool qualifies = true;
        if (object.IsDerivedFromClassID(ClassID::GameObject))
            qualifies = static_cast<Quarn::GameObject&>(object).IsActiveInHierarchy();
        else if (object.IsDerivedFromClassID(ClassID::Component))
        {
            Quarn::GameObject* owner = static_cast<Quarn::Component&>(object).GetGameObjectPtr();
            const bool scriptObject =
                object.IsDerivedFromClassID(ClassID::MonoBehaviour) &&
                IsSameOrSubclass(static_cast<MonoBehaviour&>(object).GetScriptClass(),
                                 mrt::GetClass<QuarnEngine::ScriptableObject>());
            qualifies = scriptObject || (owner != nullptr && owner->IsActiveInHierarchy());
        }
        if (!qualifies)
            continue;
        mrt::Object* wrapper = WrapperOf(&object);
        if (wrapper != nullptr && IsSameOrSubclass(wrapper->klass, klass))
            result.push_back(wrapper);
    }
    auto* array = mrt::ArrayNewOf<mrt::Object*>(klass, static_cast<int64_t>(result.size()));
    for (size_t i = 0; i < result.size(); ++i)
        array->Items()[i] = result[i];
    return array;
}
