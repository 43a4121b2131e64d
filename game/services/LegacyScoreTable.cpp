/*
 * Reads one old high-score list from its text file into managed entries and puts the best score
 * first. Load empties the list, builds the file path from the persistent data folder and the table
 * name, and hands it to ReadRows, which appends one entry per accepted row and sorts the whole
 * list through LegacyScoreEntry::CompareTo. Entries is the state these steps share: Constructor
 * makes it, Load makes it again when it is null, and ReadRows takes it as given.
 */
#include "game/services/LegacyScoreTable.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/CsvReader.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace Game
{
namespace
{
constexpr int32_t kDefaultCapacity = 5;

// Closes the reader however reading ends; a failure goes on to the caller.
struct ReaderCloser
{
    CsvReader* reader;
    ~ReaderCloser() { reader->Dispose(); }
};
} // namespace

LegacyScoreEntry* LegacyScoreEntry::New(mrt::String* name, float score, int32_t number, bool flag)
{
    auto* e = static_cast<LegacyScoreEntry*>(mrt::ObjectNew(mrt::GetClass<LegacyScoreEntry>()));
    e->Name = name;
    e->Score = score;
    e->Number = number;
    e->Flag = flag;
    return e;
}

int32_t LegacyScoreEntry::CompareTo(mrt::Object* other)
{
    auto* o = static_cast<LegacyScoreEntry*>(mrt::IsInstance(other, mrt::GetClass<LegacyScoreEntry>()));
    if (o == nullptr)
        return 1;
    // With Score 50 against 80 the result is 1, so this entry goes after the better one; 80
    // against 50 gives -1 and goes first.
    if (o->Score > Score)
        return 1;
    return o->Score < Score ? -1 : 0;
}

LegacyScoreTable* LegacyScoreTable::New()
{
    auto* t = static_cast<LegacyScoreTable*>(mrt::ObjectNew(mrt::GetClass<LegacyScoreTable>()));
    t->Constructor();
    return t;
}

void LegacyScoreTable::Constructor()
{
    Capacity = kDefaultCapacity;
    Entries = NewList<LegacyScoreEntry>();
}

void LegacyScoreTable::Load(mrt::String* name)
{
    namespace L = GameLiterals;
    TableName = name;
    if (Entries == nullptr)
        Entries = NewList<LegacyScoreEntry>();
    // Clearing comes before the name and folder tests, so a load that stops early leaves an empty
    // list and not the rows of a former table. Taking entries from the end means no other entry
    // has to shift.
    while (ListCount(Entries) > 0)
        ListRemoveAt(Entries, ListCount(Entries) - 1);
    if (name == nullptr || name->length == 0)
    {
        QuarnEngine::Debug::LogWarning(mrt::StringNew(L::kLegacyScoreNoName));
        return;
    }
    // Without a persistent data folder there is no older file to read (and
    // none is looked for beside the file system's root).
    const std::string folder = ToUtf8(QuarnEngine::Application::get_persistentDataPath());
    if (folder.empty())
        return;
    const std::string path = folder + L::kPathSeparator + ToUtf8(name) + L::kLegacyScoreSuffix;
    FilePath = mrt::StringNewLen(path.data(), path.size());
    ReadRows(FilePath);
}

void LegacyScoreTable::ReadRows(mrt::String* path)
{
    namespace L = GameLiterals;
    CsvReader* reader = CsvReader::New(path, true);
    {
        // The inner block ends the closer's life, and with it the reader's use of the file, before
        // the sort starts.
        ReaderCloser closer{reader};
        // The row number advances in the loop header, so a skipped row still counts: after a bad
        // row 2 the next row is number 3 in the log.
        for (int32_t row = 1; reader->ReadLine(); ++row)
        {
            // The reads take the fields in their order within the row, so these four calls cannot
            // change places.
            mrt::String* entryName = reader->ReadString();
            const float score = reader->ReadFloat();
            const int32_t number = reader->ReadInt();
            const bool flag = reader->ReadInt() != 0;
            // A score that is no finite number has no place in a best-first
            // order: the row is left out.
            if (!std::isfinite(score))
            {
                const std::string line = std::string(L::kLegacyScoreNotFinite) + ToUtf8(TableName) + L::kSeparator +
                                         L::kLegacyScoreRow + std::to_string(row);
                QuarnEngine::Debug::LogError(mrt::StringNewLen(line.data(), line.size()));
                continue;
            }
            ListAdd(Entries, LegacyScoreEntry::New(entryName, score, number, flag));
        }
    }
    LegacyScoreEntry** items = Entries->items->Items();
    // Sorts the list's backing array in place, up to size and not to the array's length, because
    // slots past size hold no entries. Equal scores keep their file order. The comparison relies
    // on finite scores, since a NaN would break the strict ordering that std::stable_sort demands.
    std::stable_sort(items, items + Entries->size,
                     [](LegacyScoreEntry* a, LegacyScoreEntry* b) { return a->CompareTo(b) < 0; });
    // The sort bypassed the list's own methods, so the version is raised by hand to let a running
    // enumeration notice the change.
    ++Entries->version;
}

MRT_CLASS(LegacyScoreEntry, mrt::Object, GameLiterals::kImage, "", "LegacyScoreEntry")
{
    c.Field("Name", &LegacyScoreEntry::Name);
    c.Field("Score", &LegacyScoreEntry::Score);
    c.Field("Number", &LegacyScoreEntry::Number);
    c.Field("Flag", &LegacyScoreEntry::Flag);
    c.Method<&LegacyScoreEntry::New>("New");
    c.Method<&LegacyScoreEntry::CompareTo>("CompareTo");
}

MRT_LIST_INSTANCE(Game::LegacyScoreEntry*)

MRT_CLASS(LegacyScoreTable, mrt::Object, GameLiterals::kImage, "", "LegacyScoreTable")
{
    c.Field("Capacity", &LegacyScoreTable::Capacity);
    c.Field("TableName", &LegacyScoreTable::TableName);
    c.Field("FilePath", &LegacyScoreTable::FilePath);
    c.Field("Entries", &LegacyScoreTable::Entries);
    c.Method<&LegacyScoreTable::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&LegacyScoreTable::Load>("Load");
}
} // namespace Game
