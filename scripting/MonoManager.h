#pragma once
// The scripting manager's view of the managed world that the runtime layer,
// exception logging, wrappers and invocation rely on: the loaded assembly
// images, the class of every engine class ID and the common managed classes.
#include "scene/GlobalGameManager.h"
#include "scripting/CommonScriptingClasses.h"
#include <string>
#include <vector>

// The scripting manager is also the global manager of class 116, registered
// with the class registry; its serialized form and class hooks come with the
// scripting bridge.
class MonoManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(MonoManager, GlobalGameManager)
public:
    // A new manager becomes the scripting manager at once.
    explicit MonoManager(MemLabelIdentifier label = kMemManager, ObjectCreationMode mode = kCreateObjectDefault);
    // Removes the log stack-trace callback and stops being the scripting manager.
    ~MonoManager() override;

    // The assemblies to load, in order; index 0 is the engine's scripting-API
    // assembly.
    std::vector<std::string> m_AssemblyNames;

    // Opens every listed assembly (null where it cannot be opened or the name
    // is empty), then invokes UnhandledExceptionHandler.RegisterUECatcher once.
    void LoadAssemblies();

    // Core library first, then every loaded image in list order; the assembly
    // name is not consulted.
    ScriptingClassPtr FindClass(const char* assemblyName, const char* namespaze, const char* name) const;
    // Class of namespace "QuarnEngine" in the image at index 0; a miss is
    // reported unless bit 0 of optional is set.
    ScriptingClassPtr GetEngineClass(const char* name, int optional) const;
    ScriptingImagePtr GetAssembly(int index) const;
    int GetAssemblyIndex(ScriptingImagePtr image) const;
    int GetAssemblyCount() const { return static_cast<int>(m_Assemblies.size()); }

    // Managed class registered for a class ID (the nearest one up its base
    // chain); null for IDs outside the table.
    ScriptingClassPtr GetClassForClassID(int classID) const;
    // Rebuilds the class table from the object model's class registry.
    void RebuildClassIDToScriptingClass();

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

private:
    std::vector<ScriptingImagePtr> m_Assemblies;
    std::vector<ScriptingClassPtr> m_ClassIDToScriptingClass;
    CommonScriptingClasses m_CommonClasses;
};

// The scripting manager, or null before one exists.
MonoManager* GetMonoManager();
inline MonoManager* GetScriptingManager() { return GetMonoManager(); }
