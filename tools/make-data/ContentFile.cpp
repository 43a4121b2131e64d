/*
 * Collects live objects under local IDs, hands each to a serialized-file writer, and later
 * destroys them. Game object trees are walked twice, first for the scripts and then for the
 * objects, while single scripted objects enter through AddScripted; both paths end in Add. The
 * marks for active objects live in one process-wide set shared by all FileContents, and they are
 * read while a hierarchy is added, so marking must come before that. Write turns the stored flags
 * on only for the duration of the write. Destroy comes last, as it invalidates the object
 * pointers.
 */
#include "ContentFile.h"
#include "scene/ClassIDs.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingRuntime.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{
// Holds instance IDs rather than pointers, so a lookup never touches the object a mark was made
// for.
std::set<int>& MarkedActive()
{
    static std::set<int> marked;
    return marked;
}

// A stable script ID per class: its full name folded into four words.
void ScriptIDOf(const std::string& name, uint32_t (&id)[4])
{
    uint32_t hash = 2166136261u;
    for (int word = 0; word < 4; ++word)
    {
        // The hash carries on from word to word and folds the whole name in again each time, so
        // the four words differ though they come from one name.
        for (char c : name)
            hash = (hash ^ uint8_t(c)) * 16777619u;
        hash = (hash ^ uint32_t(word)) * 16777619u;
        id[word] = hash;
    }
}
} // namespace

void MarkActive(Quarn::GameObject& object)
{
    MarkedActive().insert(object.GetInstanceID());
}

void MarkInactive(Quarn::GameObject& object)
{
    MarkedActive().erase(object.GetInstanceID());
}

bool IsMarkedActive(const Quarn::GameObject& object)
{
    return MarkedActive().count(object.GetInstanceID()) != 0;
}

int64_t FileContents::Add(Object* object, int64_t localID)
{
    // A local ID of 0 asks for the next free one, and a given ID leaves next alone: from next = 1,
    // adding with 0, 10200 and 0 yields 1, 10200 and 2.
    const int64_t id = localID != 0 ? localID : next++;
    objects.push_back(object);
    localIDs.push_back(id);
    writer.AddObject(*object, id);
    return id;
}

void FileContents::AddHierarchy(Quarn::GameObject& root)
{
    // The scripts come before the objects: a script component is made, when
    // its game object is read, from its script, which must be there by then.
    AddScriptsOf(root);
    AddObjectsOf(root);
}

void FileContents::AddScriptsOf(Quarn::GameObject& root)
{
    for (int i = 0; i < root.GetComponentCount(); ++i)
    {
        Quarn::Component& component = root.GetComponentAtIndex(i);
        if (component.IsDerivedFromClassID(ClassID::MonoBehaviour))
            ScriptFor(static_cast<MonoBehaviour&>(component));
    }
    if (Transform* transform = root.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            AddScriptsOf(*transform->GetChild(i).GetGameObjectPtr());
}

// The returned reference stays valid while further classes are added, because inserting into a
// std::map does not move its entries.
std::pair<MonoScript*, int64_t>& FileContents::ScriptFor(MonoBehaviour& behaviour)
{
    const std::string name = behaviour.GetScriptFullName();
    auto found = scripts.find(name);
    if (found == scripts.end())
    {
        ScriptingClassPtr klass = behaviour.GetClass();
        MonoScript* script = MonoScript::CreateForClass(klass);
        script->SetName(ScriptingClassGetName(klass));
        found = scripts.emplace(name, std::make_pair(script, int64_t(0))).first;
        found->second.second = Add(script);
        // The right side is evaluated before the key is inserted (C++17 order), so the first class
        // gets -1, the second -2.
        scriptTypes[name] = -int32_t(scriptTypes.size()) - 1;
    }
    return found->second;
}

void FileContents::AddObjectsOf(Quarn::GameObject& root)
{
    Add(&root);
    // Only noted here; the object itself stays inactive until Write.
    if (IsMarkedActive(root))
        active.push_back(&root);
    for (int i = 0; i < root.GetComponentCount(); ++i)
    {
        Quarn::Component& component = root.GetComponentAtIndex(i);
        if (component.IsDerivedFromClassID(ClassID::MonoBehaviour))
            AddScripted(static_cast<MonoBehaviour&>(component));
        else
            Add(&component);
    }
    if (Transform* transform = root.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            AddObjectsOf(*transform->GetChild(i).GetGameObjectPtr());
}

void FileContents::AddScripted(MonoBehaviour& behaviour, int64_t localID)
{
    const std::string name = behaviour.GetScriptFullName();
    std::pair<MonoScript*, int64_t>& script = ScriptFor(behaviour);
    // The script comes before its first user: objects load in local ID
    // order, and a behaviour finds its class through its script.
    const int64_t id = Add(&behaviour, localID);
    behaviour.SetScriptInstanceID(script.first->GetInstanceID());
    uint32_t scriptID[4];
    ScriptIDOf(name, scriptID);
    writer.SetScriptType(id, scriptTypes[name], scriptID, LocalSerializedObjectIdentifier{0, script.second});
}

void FileContents::ReferTo(const FileContents& other, const Object& object, int64_t localID)
{
    writer.AddExternalObject(object.GetInstanceID(), other.identifier, localID);
}

// Covers just the objects the other file holds at the time of the call, so fill that file first.
void FileContents::ReferToAll(const FileContents& other)
{
    for (Object* object : other.objects)
        ReferTo(other, *object, other.LocalIDOf(*object));
}

int64_t FileContents::LocalIDOf(const Object& object) const
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i] == &object)
            return localIDs.at(i);
    // No added object has ID 0, since Add takes 0 as a request for a number.
    return 0;
}

void SayCouldNotWrite(const std::string& path, int error)
{
    if (error != 0)
        std::fprintf(stderr, "make-data: could not write %s: %s\n", path.c_str(), std::strerror(error));
    else
        std::fprintf(stderr, "make-data: could not write %s\n", path.c_str());
}

bool FileContents::Write(const std::string& path)
{
    for (Quarn::GameObject* object : active)
        object->SetStoredActiveFlag(true);
    // Successful calls need not reset errno, so a stale value would otherwise be reported as the
    // reason.
    errno = 0;
    const bool written = writer.WriteToFile(path.c_str());
    // Saved before the flags are put back, as later calls may overwrite errno.
    const int error = errno;
    for (Quarn::GameObject* object : active)
        object->SetStoredActiveFlag(false);
    if (!written)
        SayCouldNotWrite(path, error);
    return written;
}

void FileContents::Destroy()
{
    // Destroying a root frees other listed objects too, so their pointers can't be followed
    // afterwards; the IDs are gathered first and looked up again, which skips those already gone.
    std::vector<int> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    // A root game object takes its children and components along.
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            if (object->IsDerivedFromClassID(ClassID::GameObject))
            {
                Transform* transform = static_cast<Quarn::GameObject*>(object)->GetTransformPtr();
                if (transform == nullptr || transform->GetParent() == nullptr)
                    DestroyObjectWithChecks(object, false);
            }
    // Takes what the first pass left, such as the script objects, which belong to no game object.
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroySingleObject(object);
    objects.clear();
    localIDs.clear();
}
