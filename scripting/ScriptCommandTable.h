#pragma once
// The compiled field-transfer command lists of one script class, one list per
// transfer back end. A script class's callback cache owns its table; the
// lists are compiled on first use by the script field serialization, which
// is not built yet: until then no table is ever created, and a cache frees
// only what it holds.
struct ScriptCommandTable;

// Frees a table and everything it holds; null does nothing.
void DestroyScriptCommandTable(ScriptCommandTable* table);
