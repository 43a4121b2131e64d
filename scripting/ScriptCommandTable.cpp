#include "scripting/ScriptCommandTable.h"
#include "core/memory/MemoryMacros.h"

void DestroyScriptCommandTable(ScriptCommandTable* table)
{
    if (table != nullptr)
        QuarnDelete(table, kMemMono);
}
