#pragma once
// An older high-score list: a comma-separated file in the persistent data
// folder, one row per entry (name, score, a whole number, a flag as a whole
// number), read into memory best score first. Used once, to move the list
// into a save store.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace Game
{
struct LegacyScoreEntry : mrt::Object
{
    mrt::String* Name;
    float Score;
    int32_t Number;
    bool Flag;

    static LegacyScoreEntry* New(mrt::String* name, float score, int32_t number, bool flag);
    // 1 when other is no entry or scores higher, -1 when it scores lower,
    // 0 when equal: an ascending sort puts the best score first.
    int32_t CompareTo(mrt::Object* other);
};

using LegacyScoreList = mrt::corlib::List<LegacyScoreEntry*>;

struct LegacyScoreTable : mrt::Object
{
    int32_t Capacity;
    mrt::String* TableName;
    mrt::String* FilePath;
    LegacyScoreList* Entries;

    static LegacyScoreTable* New();
    void Constructor();
    // Fills the entries from the file of the table name. A missing or
    // unreadable file gives no entries and no log; a row whose score is not a
    // finite number is left out with an error line.
    void Load(mrt::String* name);
    // The reading step of Load: the rows of the file at path appended to the
    // entries, then sorted best first.
    void ReadRows(mrt::String* path);
};
} // namespace Game
