/*
 * Connects engine class IDs, script assets and callback caches with the classes of the managed
 * runtime. Loading opens the listed assemblies first, because the common-class table and the
 * class-ID table are both filled by name lookups through those images. Two tables come out of one
 * rebuild: an array from class ID to managed class, and a sorted list for the way back. Script
 * caches are shared by key hash under a mutex and reference counted, with the table holding one
 * reference of its own. The free functions at the end reach the manager through its slot and give
 * -1 when there is none.
 */
#include "scripting/MonoManager.h"
#include "core/log/LogOutput.h"
#include "scene/ClassRegistry.h"
#include "scene/ManagerContext.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include "platform/ios/ShownText.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>

MonoManager* GetMonoManager()
{
    return static_cast<MonoManager*>(GetManagerPtrFromTable(kScriptingManagerSlot));
}

MonoManager::MonoManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(ComparePPtrByInstanceID(), ScriptSet::allocator_type(kMemScriptManager)),
      m_ScriptCaches(std::less<uint32_t>(), ScriptCacheMap::allocator_type(kMemScriptManager))
{
    SetManagerInTable(kScriptingManagerSlot, this);
}

MonoManager::~MonoManager()
{
    // The callback goes first, so that no log call reaches it while the tables below are being
    // taken down.
    SetLogPreprocessCallback(nullptr);
    // The table's own reference of each cache; holders free theirs later.
    ScriptCacheMap caches;
    {
        Mutex::AutoLock lock(m_ScriptCacheMutex);
        // Swapping the map out keeps the lock short: the caches are destroyed after it is
        // released.
        caches.swap(m_ScriptCaches);
    }
    // fetch_sub returns the count before the drop, so 1 means the table was the last holder. A
    // cache with count 3 goes to 2 and stays alive.
    for (ScriptCacheMap::value_type& entry : caches)
        if (entry.second != nullptr && entry.second->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            DestroyMonoScriptCache(entry.second);
    // The slot is cleared only if it still names this manager; another one that has taken it since
    // stays in place.
    if (GetManagerPtrFromTable(kScriptingManagerSlot) == this)
        SetManagerInTable(kScriptingManagerSlot, nullptr);
}

void MonoManager::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // Without a started runtime (programs and tests that run no managed
    // code) there is nothing to load or look up.
    if (!mrt::IsInitialized())
        return;
    // The order matters: both steps after this one call FindClass, which searches the images
    // opened here.
    LoadAssemblies();
    ResolveCommonClasses();
    RebuildClassIDToScriptingClass();
    SetLogPreprocessCallback(&ExtractStackTraceForLog);
}

void MonoManager::LoadAssemblies()
{
    // One slot per listed name, filled or null, keeps the indices equal to those of the name list.
    // With an empty second name, the third assembly still lands at index 2, and GetEngineClass can
    // count on index 0.
    m_Assemblies.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        m_Assemblies[i] = mrt::DomainOpenAssembly(ScriptingDomainGet(), m_AssemblyNames[i].c_str());
        // The list the data names the game's assemblies by: a name of none of
        // them is damage of the file that holds the list, whose scripts then
        // find no class.
        if (m_Assemblies[i] == nullptr)
            ReportDamagedValueOfStoredObject(GetInstanceID(), "m_AssemblyNames",
                                             "the assembly '" + ios::ShownText(m_AssemblyNames[i]) +
                                                 "', which the game does not have: it is not loaded");
    }

    ScriptingInvocation invocation("QuarnEngine.dll", "QuarnEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    if (invocation.method)
        invocation.Invoke();
}

void MonoManager::ResolveCommonClasses()
{
    CommonScriptingClasses& common = m_CommonClasses;
    // Starting from an empty table keeps a repeated call from leaving old entries behind. The
    // method macro relies on it too: when the owning class is missing it assigns nothing, and the
    // field has to read as not found.
    common = CommonScriptingClasses();

// The assembly argument serves only the error text, since FindClass ignores it. An entry that is
// not required stays null without a report, so its users have to test it.
#define QUARN_RESOLVE_COMMON_CLASS(field, required, assembly, namespaze, name)                                   \
    common.field = FindClass(assembly, namespaze, name);                                                         \
    if (common.field == nullptr && required)                                                                     \
        ReportError(LogModeError, __LINE__, "Unable to find type [%s]%s.%s", assembly, namespaze, name);
    QUARN_COMMON_SCRIPTING_CLASSES(QUARN_RESOLVE_COMMON_CLASS)
#undef QUARN_RESOLVE_COMMON_CLASS

#define QUARN_RESOLVE_COMMON_METHOD(field, required, assembly, namespaze, klass, method)                         \
    {                                                                                                            \
        ScriptingClassPtr owner = FindClass(assembly, namespaze, klass);                                         \
        if (owner != nullptr)                                                                                    \
            common.field = ScriptingClassFindMethod(owner, method, -1, 0);                                       \
        if (!common.field && required)                                                                           \
            ReportError(LogModeError, __LINE__, "Unable to find method %s in [%s]%s.%s", method, assembly,       \
                        namespaze, klass);                                                                       \
    }
    QUARN_COMMON_SCRIPTING_METHODS(QUARN_RESOLVE_COMMON_METHOD)
#undef QUARN_RESOLVE_COMMON_METHOD

    common.serializePrivateVariables = GetEngineClass("SerializePrivateVariables", 0);
    // Bit 0 of the second argument is set, so a missing class passes silently here, unlike the
    // lookup above.
    common.formerlySerializedAsAttribute = GetEngineClass("FormerlySerializedAsAttribute", 1);
    common.engineImage = common.engineObject != nullptr ? ScriptingClassGetImage(common.engineObject) : nullptr;
    common.floatSingleArray = common.single != nullptr ? ScriptingArrayClassGet(common.single, 1) : nullptr;
}

ScriptingClassPtr MonoManager::FindClass(const char*, const char* namespaze, const char* name) const
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), namespaze, name);
    // The loop stops at the first hit, so when two assemblies hold a class of the same full name,
    // the one listed earlier wins. Slots that were not opened are skipped.
    for (size_t i = 0; klass == nullptr && i < m_Assemblies.size(); ++i)
        if (m_Assemblies[i] != nullptr)
            klass = ScriptingClassFromName(m_Assemblies[i], namespaze, name);
    return klass;
}

ScriptingImagePtr MonoManager::FindAssembly(const char* name) const
{
    ScriptingImagePtr image = name != nullptr && name[0] != '\0' ? mrt::ImageFromName(name) : nullptr;
    // The runtime may know images that the game did not list, so a found image is accepted only if
    // it is the core library or in the assembly list. The null test has to come first, because a
    // null image would match an unopened slot in GetAssemblyIndex.
    return image != nullptr && (image == ScriptingGetCorlib() || GetAssemblyIndex(image) >= 0) ? image : nullptr;
}

// Unlike FindClass, this searches neither the core library nor the later assemblies.
ScriptingClassPtr MonoManager::GetEngineClass(const char* name, int optional) const
{
    ScriptingImagePtr engine = GetAssembly(0);
    ScriptingClassPtr klass = engine != nullptr ? ScriptingClassFromName(engine, "QuarnEngine", name) : nullptr;
    if (klass == nullptr && (optional & 1) == 0)
        ReportError(LogModeError, 117, "Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

// Null stands for both an index out of range and a listed assembly that was not opened.
ScriptingImagePtr MonoManager::GetAssembly(int index) const
{
    return index >= 0 && index < static_cast<int>(m_Assemblies.size()) ? m_Assemblies[index] : nullptr;
}

int MonoManager::GetAssemblyIndex(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_Assemblies.size(); ++i)
        if (m_Assemblies[i] == image)
            return static_cast<int>(i);
    return -1;
}

ScriptingClassPtr MonoManager::GetClassForClassID(int classID) const
{
    if (classID < 0 || classID >= static_cast<int>(m_ClassIDToScriptingClass.size()))
        return nullptr;
    return m_ClassIDToScriptingClass[classID];
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    std::vector<int> ids;
    ListDerivedClasses(ClassID::Object, ids, false);
    int largest = -1;
    for (int id : ids)
        largest = std::max(largest, id);
    // Class IDs index the table directly, so it needs one slot more than the largest ID: 6 slots
    // for a largest ID of 5. With no classes at all a single null slot remains.
    m_ClassIDToScriptingClass.assign(static_cast<size_t>(largest >= 0 ? largest + 1 : 1), nullptr);
    m_EngineClassMap.clear();

    ScriptingClassPtr objectClass = FindClass("QuarnEngine.dll", "QuarnEngine", "Object");
    // A managed class counts only if it derives from the managed Object, so an unrelated class
    // that merely shares an engine class's name is refused. The Audio namespace is tried only when
    // the main one has no class of that name.
    auto candidate = [&](int classID) -> ScriptingClassPtr {
        const char* name = ClassNameOfID(classID);
        if (name == nullptr || objectClass == nullptr)
            return nullptr;
        ScriptingClassPtr klass = FindClass("QuarnEngine.dll", "QuarnEngine", name);
        if (klass == nullptr)
            klass = FindClass("QuarnEngine.dll", "QuarnEngine.Audio", name);
        return klass != nullptr && ScriptingClassIsSubclassOf(klass, objectClass) ? klass : nullptr;
    };
    for (int id : ids)
    {
        ScriptingClassPtr own = candidate(id);
        ScriptingClassPtr klass = own;
        // A class without a managed counterpart borrows the nearest one up its base chain. If ID
        // 20 has none and its base 8 does, slot 20 gets the class of 8, but the reverse map
        // receives only the pair for 8. That keeps the way back from class to ID exact.
        for (int base = BaseClassIDOf(id); klass == nullptr && base > 0; base = BaseClassIDOf(base))
            klass = candidate(base);
        m_ClassIDToScriptingClass[id] = klass;
        if (own != nullptr)
            m_EngineClassMap.push_back(EngineClassEntry(own, id));
    }
    // The stable sort leaves entries of the same class in registry order, so the unique step keeps
    // the ID listed first. The sort also has to precede the binary search in
    // ClassIDForManagedClass.
    std::stable_sort(m_EngineClassMap.begin(), m_EngineClassMap.end(),
                     [](const EngineClassEntry& a, const EngineClassEntry& b) { return a.first < b.first; });
    m_EngineClassMap.erase(std::unique(m_EngineClassMap.begin(), m_EngineClassMap.end(),
                                       [](const EngineClassEntry& a, const EngineClassEntry& b) { return a.first == b.first; }),
                           m_EngineClassMap.end());
}

int MonoManager::ClassIDForManagedClass(ScriptingClassPtr klass) const
{
    std::vector<EngineClassEntry>::const_iterator it =
        std::lower_bound(m_EngineClassMap.begin(), m_EngineClassMap.end(), klass,
                         [](const EngineClassEntry& entry, ScriptingClassPtr k) { return entry.first < k; });
    // lower_bound gives the first entry not below the class, which may be a different class, hence
    // the equality test. Null classes are never entered, so a null argument gives -1.
    return it != m_EngineClassMap.end() && it->first == klass ? it->second : -1;
}

ScriptingObjectPtr MonoManager::CreateInstanceOfClass(ScriptingClassPtr klass) const
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

MonoScriptCache* MonoManager::FindScriptCache(uint32_t keyHash)
{
    Mutex::AutoLock lock(m_ScriptCacheMutex);
    ScriptCacheMap::iterator it = m_ScriptCaches.find(keyHash);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

void MonoManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    Mutex::AutoLock lock(m_ScriptCacheMutex);
    // The index operator creates a null entry for a new hash, and null is taken as vacant. The
    // reference count is not raised: the cache must arrive with the reference that the table later
    // drops.
    MonoScriptCache*& entry = m_ScriptCaches[cache->keyHash];
    if (entry == nullptr)
        entry = cache;
}

void MonoManager::ReleaseScriptCache(uint32_t keyHash)
{
    MonoScriptCache* released = nullptr;
    {
        Mutex::AutoLock lock(m_ScriptCacheMutex);
        ScriptCacheMap::iterator it = m_ScriptCaches.find(keyHash);
        if (it == m_ScriptCaches.end())
            return;
        MonoScriptCache* cache = it->second;
        // A count of 2 or more means someone besides the table still holds the cache, so the entry
        // stays and later lookups can share it.
        if (cache != nullptr && cache->GetReferenceCount() > 1)
            return;
        m_ScriptCaches.erase(it);
        released = cache;
    }
    // Destruction happens outside the lock, and only if this drop took the count from 1 to 0. An
    // entry that held null is simply erased.
    if (released != nullptr && released->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DestroyMonoScriptCache(released);
}

size_t MonoManager::GetScriptCacheCount()
{
    Mutex::AutoLock lock(m_ScriptCacheMutex);
    return m_ScriptCaches.size();
}

void MonoManager::RegisterScript(MonoScript* script)
{
    // The set is keyed by instance ID, so registering the same script twice leaves one entry.
    m_Scripts.insert(PPtr<MonoScript>(script != nullptr ? script->GetInstanceID() : 0));
}

// Lookups also prune: an entry that resolves to no object, or to one that is not a script, is
// erased, and erase hands back the next position. Entries after the match are not visited. The
// match must not change m_Scripts, as the loop still holds an iterator into it.
template<class Match>
MonoScript* MonoManager::FindScript(Match match)
{
    for (ScriptSet::iterator it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        Object* object = it->Dereference();
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::MonoScript))
        {
            it = m_Scripts.erase(it);
            continue;
        }
        MonoScript* script = static_cast<MonoScript*>(object);
        if (match(*script))
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(const std::string& className)
{
    return FindScript([&](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* MonoManager::FindScriptByClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    return FindScript([&](MonoScript& script) { return script.GetClass() == klass; });
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MonoManager)

int ClassIDForManagedClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->ClassIDForManagedClass(klass) : -1;
}

int ScriptClassToEngineClassID(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return -1;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    // Walks from the class towards its parents and gives up with -1 as soon as a step no longer
    // derives from the managed engine Object.
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        if (common.engineObject == nullptr || !ScriptingClassIsSubclassOf(k, common.engineObject))
            return -1;
        const char* name = ScriptingClassGetName(k);
        // ScriptableObject is looked up under the name MonoBehaviour, so both kinds of script end
        // at the same class ID.
        if (std::string(name) == "ScriptableObject" && std::string(ScriptingClassGetNamespace(k)) == "QuarnEngine")
            name = "MonoBehaviour";
        int classID = ClassIDOfName(name);
        const bool scriptLike = ScriptingClassIsSubclassOf(k, common.monoBehaviour) ||
                                ScriptingClassIsSubclassOf(k, common.scriptableObject);
        const bool valid = classID >= 0 && classID < kLargestRegisteredClassIDBound;
        // The name alone is not enough. A script class called Camera that derives from
        // MonoBehaviour would find the engine's camera ID, but that ID is not script-like, so the
        // match is dropped and the walk goes on to the parent.
        if (valid && scriptLike != IsDerivedFromClassID(classID, ClassID::MonoBehaviour))
            classID = -1;
        if (classID >= 0 && classID < kLargestRegisteredClassIDBound)
            return classID;
    }
    return -1;
}
