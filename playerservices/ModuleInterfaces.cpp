/*
 * Owns two process-wide records and hands out references to them: the callback table that modules
 * register into, and the application information. A registration takes the first empty slot of its
 * group, and a group run later calls the slots in that same order, so callbacks run in the order
 * they were added.
 */
#include "playerservices/ModuleInterfaces.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/InitializeAndCleanup.h"

namespace
{
LazyStaticObject<ModuleCallbackTable> s_ModuleCallbackTable(kMemManager, "Modules", "ModuleCallbackTable",
                                                            kLazyCreateOnFirstUse);
LazyStaticObject<ApplicationInfoRecord> s_ApplicationInfo(kMemManager, "Application", "ApplicationInfoRecord",
                                                          kLazyCreateAtInitialize);
} // namespace

ModuleCallbackTable& GetModuleCallbackTable()
{
    ModuleCallbackTable* table = s_ModuleCallbackTable.Get();
    if (table == nullptr)
    {
        // The assignment nulls every slot; the slot search and the run both take null to mean
        // empty.
        table = s_ModuleCallbackTable.GetOrCreate();
        *table = ModuleCallbackTable();
    }
    return *table;
}

bool AddModuleCallback(int group, ModuleCallback callback)
{
    ModuleCallback* slots = GetModuleCallbackTable().Group(group);
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] == nullptr)
        {
            // Storing a null callback leaves the slot empty: the answer is still true, and the
            // next registration takes the same slot.
            slots[i] = callback;
            return true;
        }
    return false;
}

void RegisterModuleCallbacks(ModuleCallback secondStartup, ModuleCallback startup, ModuleCallback cleanup)
{
    AddModuleCallback(kModuleSecondStartupGroup, secondStartup);
    AddModuleCallback(kModuleStartupGroup, startup);
    AddModuleCallback(kModuleCleanupGroup, cleanup);
}

void RunModuleCallbackGroup(int group)
{
    ModuleCallback* slots = GetModuleCallbackTable().Group(group);
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] != nullptr)
            slots[i]();
}

ApplicationInfoRecord& GetApplicationInfoRecord()
{
    return *s_ApplicationInfo.GetOrCreate();
}
