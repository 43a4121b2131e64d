#pragma once
// The compiled field-transfer command lists of one script class, one list per
// cached transfer back end. A script class's callback cache owns its table;
// the script field serialization builds it on first use and publishes it into
// the cache once, so a published table is never changed.
#include "scripting/ScriptFieldSerialization.h"
#include <cstdint>

struct ScriptCommandTable
{
    enum { kCapacity = 7 };
    struct Entry
    {
        ScriptBackendKey key = 0;
        ScriptFieldCommandList list;
    };
    int32_t count = 0;
    Entry entries[kCapacity];
};

// Frees a table and everything it holds; null does nothing.
void DestroyScriptCommandTable(ScriptCommandTable* table);
