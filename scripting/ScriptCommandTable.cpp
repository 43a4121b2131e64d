#include "scripting/ScriptCommandTable.h"
#include "core/memory/MemoryMacros.h"

// The table's contents come with the script field serialization; an empty
// record stands for it so that ownership is already in place.
struct ScriptCommandTable
{
};

void DestroyScriptCommandTable(ScriptCommandTable* table)
{
    if (table != nullptr)
        QuarnDelete(table, kMemScriptManager);
}
