#include "scripting/MonoManager.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectModel.h"
#include "scripting/ScriptingRuntime.h"
#include <atomic>

namespace
{
std::atomic<MonoManager*> s_MonoManager{nullptr};
}

MonoManager* GetMonoManager() { return s_MonoManager.load(std::memory_order_acquire); }

MonoManager::MonoManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    s_MonoManager.store(this, std::memory_order_release);
}

MonoManager::~MonoManager()
{
    SetLogPreprocessCallback(nullptr);
    MonoManager* self = this;
    s_MonoManager.compare_exchange_strong(self, nullptr);
}

void MonoManager::LoadAssemblies()
{
    m_Assemblies.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (!m_AssemblyNames[i].empty())
            m_Assemblies[i] = mrt::DomainOpenAssembly(ScriptingDomainGet(), m_AssemblyNames[i].c_str());

    ScriptingInvocation invocation("QuarnEngine.dll", "QuarnEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    if (invocation.method)
        invocation.Invoke();
}

ScriptingClassPtr MonoManager::FindClass(const char*, const char* namespaze, const char* name) const
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), namespaze, name);
    for (size_t i = 0; klass == nullptr && i < m_Assemblies.size(); ++i)
        if (m_Assemblies[i] != nullptr)
            klass = ScriptingClassFromName(m_Assemblies[i], namespaze, name);
    return klass;
}

ScriptingClassPtr MonoManager::GetEngineClass(const char* name, int optional) const
{
    ScriptingImagePtr engine = GetAssembly(0);
    ScriptingClassPtr klass = engine != nullptr ? ScriptingClassFromName(engine, "QuarnEngine", name) : nullptr;
    if (klass == nullptr && (optional & 1) == 0)
        ReportError(LogModeError, 117, "Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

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
    GetAllRegisteredClassIDs(ids);
    int largest = -1;
    for (int id : ids)
        largest = id > largest ? id : largest;
    m_ClassIDToScriptingClass.assign(static_cast<size_t>(largest + 1 > 0 ? largest + 1 : 1), nullptr);

    ScriptingClassPtr objectClass = FindClass("QuarnEngine.dll", "QuarnEngine", "Object");
    auto candidate = [&](int classID) -> ScriptingClassPtr {
        const char* name = GetClassNameForClassID(classID);
        if (name == nullptr || objectClass == nullptr)
            return nullptr;
        ScriptingClassPtr klass = FindClass("QuarnEngine.dll", "QuarnEngine", name);
        if (klass == nullptr)
            klass = FindClass("QuarnEngine.dll", "QuarnEngine.Audio", name);
        return klass != nullptr && ScriptingClassIsSubclassOf(klass, objectClass) ? klass : nullptr;
    };
    for (int id : ids)
    {
        ScriptingClassPtr klass = candidate(id);
        for (int base = id; klass == nullptr;)
        {
            base = GetBaseClassID(base);
            if (base <= 0)
                break;
            klass = candidate(base);
        }
        m_ClassIDToScriptingClass[id] = klass;
    }
}
