#pragma once
// The scripting manager: the engine's view of the managed world. It knows the
// loaded assembly images, every script asset of the build, the managed class
// of every engine class ID, a table of managed classes and methods the engine
// calls by name, and the shared callback caches of the script classes.
#include "core/memory/LabelledAllocator.h"
#include "core/threads/Mutex.h"
#include "scene/GlobalGameManager.h"
#include "scene/PPtr.h"
#include "scripting/CommonScriptingClasses.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class MonoScript;
struct MonoScriptCache;

// Script references ordered by instance ID.
struct ComparePPtrByInstanceID
{
    template<class T>
    bool operator()(const PPtr<T>& a, const PPtr<T>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

// The global manager of class 116 in manager slot 5. Its assemblies are the
// runtime's compiled-in images, looked up by name.
class MonoManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(MonoManager, GlobalGameManager)
public:
    typedef std::set<PPtr<MonoScript>, ComparePPtrByInstanceID, LabelledAllocator<PPtr<MonoScript>>> ScriptSet;
    typedef std::map<uint32_t, MonoScriptCache*, std::less<uint32_t>,
                     LabelledAllocator<std::pair<const uint32_t, MonoScriptCache*>>>
        ScriptCacheMap;
    typedef std::pair<ScriptingClassPtr, int> EngineClassEntry;

    enum { kTransferVersion = 2 };

    // Every table starts empty; the new manager takes manager slot 5 at once.
    explicit MonoManager(MemLabelIdentifier label = kMemManager, ObjectCreationMode mode = kCreateObjectDefault);
    // Removes the log stack-trace callback, drops the table's reference of
    // every script cache and leaves slot 5.
    ~MonoManager() override;

    // Loads the listed assemblies, registers the managed catcher of unhandled
    // exceptions, resolves the common classes, builds the class-ID table and
    // installs the log stack-trace callback.
    void AfterLoad(int loadMode) override;

    // After the base fields: "m_Scripts" (a set of script references; reading
    // empties it first) and "m_AssemblyNames".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // The assemblies to load, in order; index 0 is the engine's scripting-API
    // assembly.
    std::vector<std::string> m_AssemblyNames;

    // Opens every listed assembly (null where it cannot be opened or the name
    // is empty), then invokes UnhandledExceptionHandler.RegisterUECatcher once.
    void LoadAssemblies();
    // Resolves every entry of the common table; each missing required class
    // or method is reported once.
    void ResolveCommonClasses();

    // Core library first, then every loaded image in list order; the assembly
    // name is not consulted.
    ScriptingClassPtr FindClass(const char* assemblyName, const char* namespaze, const char* name) const;
    // The assembly of that name (with or without its ".dll") among the ones
    // the game has: the core library and the loaded images; null for any
    // other name.
    ScriptingImagePtr FindAssembly(const char* name) const;
    // Class of namespace "QuarnEngine" in the image at index 0; a miss is
    // reported unless bit 0 of optional is set.
    ScriptingClassPtr GetEngineClass(const char* name, int optional) const;
    ScriptingImagePtr GetAssembly(int index) const;
    int GetAssemblyIndex(ScriptingImagePtr image) const;
    int GetAssemblyCount() const { return static_cast<int>(m_Assemblies.size()); }

    // Managed class registered for a class ID (the nearest one up its base
    // chain). Class IDs come from files: an ID outside the table gives null.
    ScriptingClassPtr GetClassForClassID(int classID) const;
    // Rebuilds the class table and the engine class map from the class registry.
    void RebuildClassIDToScriptingClass();
    // The class ID whose managed class is exactly the class, or -1.
    int ClassIDForManagedClass(ScriptingClassPtr klass) const;
    const std::vector<EngineClassEntry>& GetEngineClassMap() const { return m_EngineClassMap; }
    int GetClassTableSize() const { return static_cast<int>(m_ClassIDToScriptingClass.size()); }

    // A new instance without running a constructor; null for a null class.
    ScriptingObjectPtr CreateInstanceOfClass(ScriptingClassPtr klass) const;

    // The script cache table. Find adds no reference; Register enters the
    // cache under its key hash unless a cache is there already; Release drops
    // the entry of the hash and the table's reference once no holder is left.
    // All three take the table's lock.
    MonoScriptCache* FindScriptCache(uint32_t keyHash);
    void RegisterScriptCache(MonoScriptCache* cache);
    void ReleaseScriptCache(uint32_t keyHash);
    // The lock of the cache table (find-or-build runs under it).
    Mutex& GetScriptCacheMutex() { return m_ScriptCacheMutex; }
    size_t GetScriptCacheCount();

    // The table of script assets.
    void RegisterScript(MonoScript* script);
    // First script, in instance-ID order, whose class name is the name; the
    // entries that no longer resolve are dropped on the way.
    MonoScript* FindScriptByClassName(const std::string& className);
    MonoScript* FindScriptByClass(ScriptingClassPtr klass);
    const ScriptSet& GetScripts() const { return m_Scripts; }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

private:
    template<class Match>
    MonoScript* FindScript(Match match);

    ScriptSet m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassIDToScriptingClass;
    ScriptCacheMap m_ScriptCaches;
    Mutex m_ScriptCacheMutex;
    std::vector<EngineClassEntry> m_EngineClassMap;
    std::vector<ScriptingImagePtr> m_Assemblies;
};

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    if (transfer.IsReading())
        m_Scripts.clear();
    transfer.Transfer(m_Scripts, "m_Scripts", 0);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames", 0);
}

// The scripting manager in manager slot 5, or null before one exists.
MonoManager* GetMonoManager();
inline MonoManager* GetScriptingManager() { return GetMonoManager(); }
inline MonoManager* GetScriptingManagerPtr() { return GetMonoManager(); }

// The class ID whose managed class is exactly the class, or -1 (no manager too).
int ClassIDForManagedClass(ScriptingClassPtr klass);
// The class ID of the first engine class up the managed class's chain: script
// classes derived from MonoBehaviour or ScriptableObject map to 114, a script
// class that only shares an engine class's name is skipped; -1 when there is
// none or the class does not derive from the managed engine Object.
int ScriptClassToEngineClassID(ScriptingClassPtr klass);
