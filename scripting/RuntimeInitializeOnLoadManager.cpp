#include "scripting/RuntimeInitializeOnLoadManager.h"
#include "core/log/LogOutput.h"
#include "scene/ManagerContext.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"

namespace
{
template<class T>
const T* EntryAt(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}
} // namespace

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(GetManagerPtrFromTable(kRuntimeInitializeOnLoadManagerSlot));
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager* manager)
{
    if (manager == nullptr)
        return;
    // Copies: a method may change the manager's lists while the run goes on.
    const std::vector<int32_t> engineOrder = manager->m_QuarnMethodExecutionOrders;
    manager->ExecuteMethods(engineOrder);
    const std::vector<int32_t> gameOrder = manager->m_MethodExecutionOrders;
    manager->ExecuteMethods(gameOrder);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const std::vector<int32_t>& order) const
{
    for (int32_t index : order)
    {
        const RuntimeInitializeClassMethodInfo* method = EntryAt(m_ClassMethodInfos, index);
        const RuntimeInitializeClassInfo* klass = method != nullptr ? EntryAt(m_ClassInfos, method->m_ClassIndex) : nullptr;
        const std::string* assembly = klass != nullptr ? EntryAt(m_AssemblyNames, klass->m_AssemblyNameIndex) : nullptr;
        const std::string* namespaze = klass != nullptr ? EntryAt(m_NamespaceNames, klass->m_NamespaceIndex) : nullptr;
        if (assembly == nullptr || namespaze == nullptr)
        {
            ReportError(LogModeWarning, __LINE__, "Run-on-load entry %d refers outside the stored lists and is skipped", index);
            continue;
        }
        ScriptingClassPtr managedClass = ScriptingFindClass(assembly->c_str(), namespaze->c_str(), klass->m_ClassName.c_str());
        if (managedClass == nullptr)
            continue;
        ScriptingInvocation invocation(managedClass, method->m_MethodName.c_str());
        if (!invocation.method)
        {
            ReportError(LogModeWarning, __LINE__, "Run-on-load method %s.%s does not exist and is skipped",
                        klass->m_ClassName.c_str(), method->m_MethodName.c_str());
            continue;
        }
        if (ScriptingMethodGetParamCount(invocation.method) != 0)
        {
            ReportError(LogModeWarning, __LINE__, "Run-on-load method %s.%s takes parameters and is skipped",
                        klass->m_ClassName.c_str(), method->m_MethodName.c_str());
            continue;
        }
        invocation.Invoke();
    }
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(RuntimeInitializeOnLoadManager)
