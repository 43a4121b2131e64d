/*
 * Writes the fuzz input to a temporary file, has LegacyScoreTable parse it, and aborts the process
 * if an entry is missing, has no name, has a score that is not finite, or sorts after its
 * successor.
 */
#include "LegacyScoreFuzzEntry.h"
#include "game/ManagedList.h"
#include "game/services/LegacyScoreTable.h"
#include "scripting/ScriptingRuntime.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/TempFolder.h"
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const TempFolder& Files()
{
    static TempFolder folder;
    return folder;
}
} // namespace

void LegacyScoreFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int LegacyScoreFuzzOne(const uint8_t* data, size_t size)
{
    using namespace Game;
    LegacyScoreFuzzInitialize();
    const std::string path = Files() / "scores.csv";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ReadRows opens it. Truncation drops what a longer earlier input left.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    LegacyScoreTable* table = LegacyScoreTable::New();
    table->TableName = mrt::StringNew("fuzz");
    table->ReadRows(mrt::StringNewLen(path.data(), path.size()));
    const int32_t count = ListCount(table->Entries);
    for (int32_t i = 0; i < count; ++i)
    {
        LegacyScoreEntry* entry = ListAt(table->Entries, i);
        Require(entry != nullptr && entry->Name != nullptr && std::isfinite(entry->Score));
        if (i + 1 < count)
            Require(entry->CompareTo(ListAt(table->Entries, i + 1)) <= 0);
    }
    return 0;
}
