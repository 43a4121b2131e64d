// The save store: a player's coins, keyed values, texts, statistics,
// high-score tables and merged devices as the game holds them in memory,
// their changes, the merge of another device's copy, and the class
// registrations. The file a store is written to and read from is in
// SaveFileFormat.cpp; what a load does with a damaged copy is in
// SaveFileRepairs.cpp.
#include "game/services/SaveData.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/SaturatingSum.h"
#include "game/services/Goal.h"
#include "game/services/ItemManager.h"
#include "game/services/SaveDataInternal.h"
#include "platform/ios/ShownText.h"
#include "scriptapi/app/Debug.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace Game
{
namespace
{
// The floor for creation times: a store made while the device clock stands before 25 October 2012
// gets this date instead.
constexpr int64_t kEarliestCreatedTicks = DateTicks(2012, 10, 25);

// Answers the present time in ticks of 100 nanoseconds. The microseconds since the Unix epoch are
// multiplied by 10, so one second (1,000,000 microseconds) becomes 10,000,000 ticks, and the
// epoch's own tick value is added.
int64_t SystemNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}
// The clock behind SaveNow, shared by the whole process. It is never null, because SetSaveClock
// puts SystemNow back when it is given null.
SaveClockFn s_Clock = &SystemNow;

mrt::String* S(const char* text) { return mrt::StringNew(text); }

// Ordinal comparison of UTF-16 texts; a missing text counts as the empty one.
int32_t CompareText(mrt::String* a, mrt::String* b)
{
    // A length of 0 for a missing text keeps the loop below from running, so its null pointer is
    // never followed.
    const int32_t la = a != nullptr ? a->length : 0;
    const int32_t lb = b != nullptr ? b->length : 0;
    for (int32_t i = 0; i < std::min(la, lb); ++i)
        if (a->chars[i] != b->chars[i])
            return a->chars[i] < b->chars[i] ? -1 : 1;
    // With equal beginnings the shorter text comes first: "AB" against "ABC" answers -1.
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

template<class D>
D* NewDictionary()
{
    // Allocation and construction are two steps here: the dictionary's Constructor is called by
    // hand before anyone uses it.
    auto* d = static_cast<D*>(mrt::ObjectNew(mrt::GetClass<D>()));
    d->Constructor();
    return d;
}

// Raises for a null key, so a caller that checks first has changed nothing when the exception
// leaves it. An empty key passes.
void CheckKey(mrt::String* key)
{
    if (key == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentNullException", "key");
}

// A text's UTF-16 units, as the device set of a merge holds them.
std::u16string_view Units(mrt::String* text)
{
    // The view points into the string's own characters and copies nothing, so it must not outlive
    // the string. A missing text gives the same view as an empty one.
    return text != nullptr ? std::u16string_view(text->chars, size_t(text->length)) : std::u16string_view();
}

// The number of the game's ranks (SaveData::SetRankCount).
int32_t s_RankCount = 0;
// The int keys that hold a count (SaveData::KeepCountKey).
std::vector<std::string>& CountKeyList()
{
    // The list is built on the first call, so it can be used no matter in which order the
    // program's other globals are set up.
    static std::vector<std::string> keys;
    return keys;
}
} // namespace

mrt::String* SaveJoin(std::initializer_list<std::string> parts)
{
    std::string all;
    for (const std::string& part : parts)
        all += part;
    // The length is passed along, so the end of the text does not depend on a terminating NUL.
    return mrt::StringNewLen(all.data(), all.size());
}

// Compares code unit by code unit, without regard to language or case. A missing text equals an
// empty one, as in CompareText.
bool SaveTextEquals(mrt::String* a, mrt::String* b)
{
    const int32_t la = a != nullptr ? a->length : 0;
    const int32_t lb = b != nullptr ? b->length : 0;
    // Testing for length 0 before memcmp matters: either pointer may be null then, and chars must
    // not be read through it.
    return la == lb && (la == 0 || std::memcmp(a->chars, b->chars, sizeof(char16_t) * size_t(la)) == 0);
}

void SaveLogError(std::initializer_list<std::string> parts) { QuarnEngine::Debug::LogError(SaveJoin(parts)); }

// Bytes of a foreign or damaged file, fit for a log line (the one form of
// every echo of outside text): control characters (a NUL would end the line
// early) show as \xNN, and with allBytes every byte outside printable ASCII
// too (a header's raw bytes, which need not be text at all); a long text is
// cut with its length.
std::string SaveShown(const std::string& text, bool allBytes)
{
    // The flag changes sense on the way: allBytes true is passed on as false.
    return ios::ShownText(text, !allBytes);
}

int64_t SaveNow() { return s_Clock(); }
// Replaces the clock for every later SaveNow, and with it the creation times and text times that
// stores record. Null restores the system clock.
void SetSaveClock(SaveClockFn clock) { s_Clock = clock != nullptr ? clock : &SystemNow; }

// ---------------------------------------------------------------------------
// Records

StatValues* StatValues::New(int32_t amount)
{
    auto* v = static_cast<StatValues*>(mrt::ObjectNew(mrt::GetClass<StatValues>()));
    // The first amount is at once the total, the best run, the largest single amount and the
    // current run: New(5) sets all four to 5, and New(0) gives an empty record.
    v->Total = v->RunBest = v->MaxSingle = v->RunTotal = amount;
    return v;
}

StatValues* StatValues::Copy(const StatValues* other)
{
    // The current run is copied too, so a run in progress goes on in the copy from the same point.
    StatValues* v = New(0);
    v->Total = other->Total;
    v->RunBest = other->RunBest;
    v->MaxSingle = other->MaxSingle;
    v->RunTotal = other->RunTotal;
    return v;
}

StatRecord* StatRecord::New()
{
    auto* r = static_cast<StatRecord*>(mrt::ObjectNew(mrt::GetClass<StatRecord>()));
    // Overall and ByName are filled from the start; AddStat, FindStat and Merge use them without a
    // null check.
    r->Overall = StatValues::New(0);
    r->ByName = NewDictionary<StatValuesDictionary>();
    return r;
}

StatRecord* StatRecord::Copy(const StatRecord* other)
{
    // A deep copy: the values are new objects, so adding to a statistic of the copy leaves the
    // source alone. Only the name strings are shared.
    StatRecord* r = New();
    r->Overall = StatValues::Copy(other->Overall);
    for (int32_t i = 0; i < other->ByName->count; ++i)
        r->ByName->set_Item(other->ByName->KeyAt(i), StatValues::Copy(other->ByName->ValueAt(i)));
    return r;
}

HighScoreEntry* HighScoreEntry::New(mrt::String* name, float score, int32_t rankNumber)
{
    auto* e = static_cast<HighScoreEntry*>(mrt::ObjectNew(mrt::GetClass<HighScoreEntry>()));
    e->Name = name;
    e->Score = score;
    e->RankNumber = rankNumber;
    // A new entry starts as not submitted. The flag takes no part in CompareTo, so two entries
    // that differ only in it count as equal.
    e->Submitted = false;
    return e;
}

// Orders entries for the table with the best first, so the signs are reversed against a usual
// ascending order. An entry with 50 compared to one with 80 answers 1 and is placed after it.
int32_t HighScoreEntry::CompareTo(mrt::Object* other)
{
    auto* o = static_cast<HighScoreEntry*>(mrt::IsInstance(other, mrt::GetClass<HighScoreEntry>()));
    // An object of another type counts as smaller, which answers 1.
    if (o == nullptr)
        return 1;
    if (o->Score > Score)
        return 1;
    if (o->Score < Score)
        return -1;
    // With equal scores the name decides, also in descending order: the arguments are swapped, so
    // "B" stands before "A". After that the higher rank number comes first. 0 means score, name
    // and rank number all agree, and SortAndTrim then treats the two as duplicates.
    if (const int32_t c = CompareText(o->Name, Name); c != 0)
        return c;
    return o->RankNumber > RankNumber ? 1 : (o->RankNumber < RankNumber ? -1 : 0);
}

HighScoreTable* HighScoreTable::New()
{
    auto* t = static_cast<HighScoreTable*>(mrt::ObjectNew(mrt::GetClass<HighScoreTable>()));
    t->Entries = NewList<HighScoreEntry>();
    return t;
}

// The copy has its own list, but the entries in it are the same objects. Adding to or trimming one
// table leaves the other alone, while a changed field of an entry shows in both.
HighScoreTable* HighScoreTable::Copy(const HighScoreTable* other)
{
    HighScoreTable* t = New();
    for (int32_t i = 0; i < ListCount(other->Entries); ++i)
        ListAdd(t->Entries, ListAt(other->Entries, i));
    return t;
}

// Restores the table's rules after an insertion or an edit: best first, no two equal entries, at
// most kMaxEntries. It works in place on the list's backing array and does not touch the store's
// change counter; that is left to the callers.
void HighScoreTable::SortAndTrim()
{
    HighScoreEntry** items = Entries->items->Items();
    // The sort must be stable: equal entries keep the order in which they were added, so the one
    // that stays below is the newest. The range ends at size, since the array behind the list may
    // be longer.
    std::stable_sort(items, items + Entries->size,
                     [](HighScoreEntry* a, HighScoreEntry* b) { return a->CompareTo(b) < 0; });
    // The array is changed behind the list's back, so its version is raised by hand, as the list's
    // own changes would do.
    ++Entries->version;
    // Of neighbours that compare equal the last one stays; the others are
    // dropped in one pass (one removal at a time would take quadratic time
    // over a long table of equal entries).
    int32_t kept = 0;
    // For the sorted entries A, A, B the first A equals its neighbour and is skipped, the second A
    // moves to slot 0 and B to slot 1, so kept ends at 2. Writing in place is fine because kept
    // never runs ahead of i.
    for (int32_t i = 0; i < Entries->size; ++i)
        if (i + 1 == Entries->size || items[i]->CompareTo(items[i + 1]) != 0)
            items[kept++] = items[i];
    const int32_t count = std::min(kept, kMaxEntries);
    // The slots behind the new end are emptied so that the array does not keep dropped entries
    // alive. This has to come before size is lowered, because size still marks the old end here.
    std::fill(items + count, items + Entries->size, nullptr);
    Entries->size = count;
}

// ---------------------------------------------------------------------------
// The store

SaveDataStatics& SaveData::Statics()
{
    mrt::Class* klass = mrt::GetClass<SaveData>();
    // Running the class constructor first makes sure EarliestCreated is set before a caller reads
    // it.
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<SaveDataStatics>(klass);
}

void SaveData::StaticConstructor()
{
    // Reads the static fields directly and not through Statics(), which would ask for this very
    // constructor to be run again.
    mrt::StaticFields<SaveDataStatics>(mrt::GetClass<SaveData>())->EarliestCreated = kEarliestCreatedTicks;
}

// Makes an empty store with every dictionary and list in place, so the other methods need no null
// checks for them. The fields are written directly and not through the setters, so a new store
// starts with no counted changes.
SaveData* SaveData::New(mrt::String* name)
{
    auto* s = static_cast<SaveData*>(mrt::ObjectNew(mrt::GetClass<SaveData>()));
    s->Name = name;
    s->Coins = 0;
    s->Ints = NewDictionary<IntDictionary>();
    s->Floats = NewDictionary<FloatDictionary>();
    s->Strings = NewDictionary<SaveStringDictionary>();
    s->Stats = NewDictionary<StatDictionary>();
    s->HighScores = NewDictionary<HighScoreDictionary>();
    s->MergedDevices = NewList<mrt::String>();
    s->CreationMark = 1;
    // A clock that stands at 1970, for instance, yields EarliestCreated. Without this floor such a
    // store would look like the oldest one in a merge, where the earlier creation time wins.
    s->Created = std::max(SaveNow(), Statics().EarliestCreated);
    s->Changes = 0;
    s->ToCloud = false;
    s->FileTime = 0;
    return s;
}

SaveData* SaveData::Copy(SaveData* other)
{
    if (other == nullptr)
        mrt::RaiseNullReference();
    // New stamps the present time and mark 1; the source's own values replace both right after.
    SaveData* s = New(other->Name);
    s->CreationMark = other->CreationMark;
    s->Created = other->Created;
    // The dictionaries are filled directly and not through SetInt and its relatives, so copying
    // does not raise the copy's change counter.
    for (int32_t i = 0; i < other->Ints->count; ++i)
        s->Ints->set_Item(other->Ints->KeyAt(i), other->Ints->ValueAt(i));
    for (int32_t i = 0; i < other->Floats->count; ++i)
        s->Floats->set_Item(other->Floats->KeyAt(i), other->Floats->ValueAt(i));
    // The whole record is taken over with its time. SetString would stamp the present time and
    // make an old text win later merges.
    for (int32_t i = 0; i < other->Strings->count; ++i)
        s->Strings->set_Item(other->Strings->KeyAt(i), other->Strings->ValueAt(i));
    for (int32_t i = 0; i < ListCount(other->MergedDevices); ++i)
        ListAdd(s->MergedDevices, ListAt(other->MergedDevices, i));
    // Statistics are changed in place by AddToStat, so the copy needs records of its own.
    for (int32_t i = 0; i < other->Stats->count; ++i)
        s->Stats->set_Item(other->Stats->KeyAt(i), StatRecord::Copy(other->Stats->ValueAt(i)));
    for (int32_t i = 0; i < other->HighScores->count; ++i)
        s->HighScores->set_Item(other->HighScores->KeyAt(i), HighScoreTable::Copy(other->HighScores->ValueAt(i)));
    return s;
}

void SaveData::SetInt(mrt::String* key, int32_t value)
{
    int32_t held = 0;
    // Writing the value already held is no change. The lookup's answer is needed as well as the
    // comparison: a missing key also leaves held at 0, and a first SetInt(key, 0) must still
    // create the key.
    if (Ints->TryGetValue(key, held) && held == value)
        return;
    Ints->set_Item(key, value);
    ++Changes;
}

int32_t SaveData::GetIntOrDefault(mrt::String* key, int32_t defaultValue)
{
    int32_t value = 0;
    // The default stands in only for a missing key; a stored 0 is answered as 0.
    return Ints->TryGetValue(key, value) ? value : defaultValue;
}

void SaveData::SetFloat(mrt::String* key, float value)
{
    float held = 0.0f;
    // The comparison is exact, so the smallest difference counts as a change. A NaN equals
    // nothing, itself included, so storing one writes and counts every time.
    if (Floats->TryGetValue(key, held) && held == value)
        return;
    Floats->set_Item(key, value);
    ++Changes;
}

float SaveData::GetFloat(mrt::String* key)
{
    // A missing key reads as 0, which a caller can tell from a stored 0 only through HasKey.
    float value = 0.0f;
    Floats->TryGetValue(key, value);
    return value;
}

void SaveData::SetString(mrt::String* key, mrt::String* text)
{
    SaveString held{};
    // An unchanged text keeps its old time, so setting it again does not make it look newer than
    // another device's text. Null and empty count as the same text here.
    if (Strings->TryGetValue(key, held) && SaveTextEquals(held.Text, text))
        return;
    // The time is stored relative to kFileTimeOffsetTicks. Merge compares these times between
    // stores, so a text written anywhere else needs the same offset.
    Strings->set_Item(key, SaveString{text, SaveNow() - kFileTimeOffsetTicks});
    ++Changes;
}

mrt::String* SaveData::GetString(mrt::String* key)
{
    SaveString held{};
    // A key whose stored text is null reads like a missing key: both give the empty text.
    if (Strings->TryGetValue(key, held) && held.Text != nullptr)
        return held.Text;
    return S("");
}

// Looks at the three keyed kinds only; statistics and high-score tables have keys of their own and
// are not asked.
bool SaveData::HasKey(mrt::String* key)
{
    return Ints->ContainsKey(key) || Floats->ContainsKey(key) || Strings->ContainsKey(key);
}

void SaveData::DeleteKey(mrt::String* key)
{
    // A key may be held by several kinds at once, and each removal counts: present in Ints and
    // Strings it adds 2, present nowhere it adds 0.
    Changes += int32_t(Ints->Remove(key)) + int32_t(Floats->Remove(key)) + int32_t(Strings->Remove(key));
}

// Counts a change even when the amount stays the same, unlike the keyed setters. Clear relies on
// this.
void SaveData::set_Coins(int32_t value)
{
    Coins = value;
    ++Changes;
}

// The player id is an ordinary keyed text, so it carries a time, follows the later-time rule in a
// merge and is removed by Clear.
mrt::String* SaveData::get_PlayerId() { return GetString(S(GameLiterals::kPlayerIdKey)); }
void SaveData::set_PlayerId(mrt::String* text) { SetString(S(GameLiterals::kPlayerIdKey), text); }

// Adds an amount to the key's overall values and to those of one name under it. For a new key, 5
// for name A and then 3 for name B leave Overall with a total of 8 and a largest single amount of
// 5, while A holds 5 and B holds 3.
void SaveData::AddStat(mrt::String* key, mrt::String* name, int32_t amount)
{
    // Both arguments are checked before anything is written, so a null name cannot leave an
    // overall value without its named part.
    CheckKey(key);
    CheckKey(name);
    StatRecord* record = nullptr;
    if (Stats->TryGetValue(key, record))
        AddToStat(record->Overall, amount);
    else
    {
        record = StatRecord::New();
        // The first amount seeds the overall values directly. Calling AddToStat as well would
        // count it twice.
        record->Overall = StatValues::New(amount);
        Stats->set_Item(key, record);
    }
    StatValues* values = nullptr;
    if (record->ByName->TryGetValue(name, values))
        AddToStat(values, amount);
    else
        record->ByName->set_Item(name, StatValues::New(amount));
    ++Changes;
}

// Updates one set of values in place and leaves the change counter to AddStat, which calls this up
// to twice for one change. With a run total of 4 and a best of 6, adding 3 makes both 7.
void SaveData::AddToStat(StatValues* values, int32_t amount)
{
    values->Total = SaturatingAdd(values->Total, amount);
    // The run total saturates like the total, so a long run cannot wrap it
    // into a negative best.
    values->RunTotal = SaturatingAdd(values->RunTotal, amount);
    // The run total has to be raised before this comparison, or the best run would lag one amount
    // behind.
    if (values->RunTotal > values->RunBest)
        values->RunBest = values->RunTotal;
    if (amount > values->MaxSingle)
        values->MaxSingle = amount;
}

StatValues* SaveData::FindStat(mrt::String* key, mrt::String* name)
{
    StatRecord* record = nullptr;
    if (!Stats->TryGetValue(key, record))
        return nullptr;
    // No name, or an empty one, asks for the values over all names.
    if (name == nullptr || name->length == 0)
        return record->Overall;
    StatValues* values = nullptr;
    // An unknown name leaves values null, which the three getters below turn into 0.
    record->ByName->TryGetValue(name, values);
    return values;
}

int32_t SaveData::GetStatTotal(mrt::String* key, mrt::String* name)
{
    StatValues* v = FindStat(key, name);
    return v != nullptr ? v->Total : 0;
}

int32_t SaveData::GetStatRunBest(mrt::String* key, mrt::String* name)
{
    StatValues* v = FindStat(key, name);
    return v != nullptr ? v->RunBest : 0;
}

int32_t SaveData::GetStatMaxSingle(mrt::String* key, mrt::String* name)
{
    StatValues* v = FindStat(key, name);
    return v != nullptr ? v->MaxSingle : 0;
}

void SaveData::ClearStats() { Stats->Clear(); }

// Starts a new run for every statistic: only the run totals go back to 0, while totals and bests
// stay. Without it the next run would add to the last one and RunBest would span both. RunTotal is
// registered as not serialized, and resetting it counts as no change.
void SaveData::ResetRunStats()
{
    for (int32_t i = 0; i < Stats->count; ++i)
    {
        StatRecord* record = Stats->ValueAt(i);
        record->Overall->RunTotal = 0;
        for (int32_t k = 0; k < record->ByName->count; ++k)
            record->ByName->ValueAt(k)->RunTotal = 0;
    }
}

bool SaveData::IsHighScore(mrt::String* key, float score)
{
    HighScoreTable* table = nullptr;
    // A table that is missing or not yet full takes any score. The lookup comes first, so table is
    // set when its entries are counted.
    if (!HighScores->TryGetValue(key, table) || ListCount(table->Entries) < HighScoreTable::kMaxEntries)
        return true;
    for (int32_t i = 0; i < ListCount(table->Entries); ++i)
        if (score > ListAt(table->Entries, i)->Score)
            return true;
    return false;
}

// The entry comes back even when SortAndTrim has dropped it from a full table, so holding one does
// not prove that it is listed.
HighScoreEntry* SaveData::AddHighScore(mrt::String* key, mrt::String* name, int32_t rankNumber, float score)
{
    HighScoreEntry* entry = HighScoreEntry::New(name, score, rankNumber);
    InsertHighScore(key, entry);
    return entry;
}

// Puts the given object itself into the table, not a copy, and creates the table on the key's
// first score.
void SaveData::InsertHighScore(mrt::String* key, HighScoreEntry* entry)
{
    HighScoreTable* table = nullptr;
    if (!HighScores->TryGetValue(key, table))
    {
        table = HighScoreTable::New();
        HighScores->set_Item(key, table);
    }
    ListAdd(table->Entries, entry);
    // The list may hold one entry too many until this call, which also removes an older equal
    // entry.
    table->SortAndTrim();
    ++Changes;
}

// To be called after the fields of a listed entry were changed directly: the table cannot notice
// that itself, and its order may no longer hold. Entries are matched by identity, since the edit
// may have made this one equal to another.
void SaveData::NoteHighScoreEdited(HighScoreEntry* entry)
{
    if (entry == nullptr)
        return;
    for (int32_t i = 0; i < HighScores->count; ++i)
    {
        HighScoreTable* table = HighScores->ValueAt(i);
        if (table == nullptr)
            continue;
        for (int32_t j = 0; j < ListCount(table->Entries); ++j)
            if (ListAt(table->Entries, j) == entry)
            {
                // Sorting moves or drops entries, so j is no longer valid and the inner loop must
                // end. The outer loop goes on, because tables can share an entry.
                table->SortAndTrim();
                ++Changes;
                break;
            }
    }
}

// Hands out the table's live list, or null for an unknown key. Changes made to the list are not
// counted or sorted here.
HighScoreList* SaveData::GetHighScores(mrt::String* key)
{
    HighScoreTable* table = nullptr;
    return HighScores->TryGetValue(key, table) ? table->Entries : nullptr;
}

bool SaveData::HasDevice(mrt::String* name)
{
    for (int32_t i = 0; i < ListCount(MergedDevices); ++i)
        if (SaveTextEquals(ListAt(MergedDevices, i), name))
            return true;
    return false;
}

void SaveData::AddDevice(mrt::String* name)
{
    // A full list takes no further names and reports nothing; a name already listed is no change
    // either.
    if (ListCount(MergedDevices) >= kMaxMergedDevices || HasDevice(name))
        return;
    ListAdd(MergedDevices, name);
    ++Changes;
}

// Empties coins, keyed values and statistics. High scores, merged devices, creation time and
// creation mark stay.
void SaveData::Clear()
{
    // Counts the one change that stands for the whole clearing; emptying the dictionaries counts
    // none.
    set_Coins(0);
    Ints->Clear();
    Floats->Clear();
    Strings->Clear();
    Stats->Clear();
}

// Takes over the other side's best run and largest single amount where they are higher, each as
// one change. With 10 here and 12 there the result is 12, and merging the same values again
// changes nothing.
void SaveData::MergeStatValues(StatValues* mine, StatValues* theirs)
{
    if (theirs->RunBest > mine->RunBest)
    {
        mine->RunBest = theirs->RunBest;
        ++Changes;
    }
    if (theirs->MaxSingle > mine->MaxSingle)
    {
        mine->MaxSingle = theirs->MaxSingle;
        ++Changes;
    }
}

// Brings another store's content into this one, with a rule for each kind: the higher number, the
// later text, the better statistic, the joined score tables and device names, the earlier
// creation. The other store's own containers are only read.
void SaveData::Merge(SaveData* other)
{
    if (other == nullptr)
        mrt::RaiseNullReference();
    for (int32_t i = 0; i < other->Ints->count; ++i)
    {
        int32_t held = 0;
        const int32_t v = other->Ints->ValueAt(i);
        // A missing key is tested apart from the comparison, because held is 0 then and a negative
        // value from the other store would otherwise be lost. Held 3 against 5 becomes 5.
        if (!Ints->TryGetValue(other->Ints->KeyAt(i), held) || held < v)
        {
            Ints->set_Item(other->Ints->KeyAt(i), v);
            ++Changes;
        }
    }
    for (int32_t i = 0; i < other->Floats->count; ++i)
    {
        float held = 0.0f;
        const float v = other->Floats->ValueAt(i);
        if (!Floats->TryGetValue(other->Floats->KeyAt(i), held) || v > held)
        {
            Floats->set_Item(other->Floats->KeyAt(i), v);
            ++Changes;
        }
    }
    for (int32_t i = 0; i < other->Strings->count; ++i)
    {
        SaveString held{};
        const SaveString s = other->Strings->ValueAt(i);
        // The later text wins and brings its own time along, so a further merge still compares the
        // moment it was written. On equal times this store's text stays.
        if (!Strings->TryGetValue(other->Strings->KeyAt(i), held) || held.Time < s.Time)
        {
            Strings->set_Item(other->Strings->KeyAt(i), s);
            ++Changes;
        }
    }
    for (int32_t i = 0; i < other->Stats->count; ++i)
    {
        StatRecord* theirs = other->Stats->ValueAt(i);
        StatRecord* mine = nullptr;
        if (!Stats->TryGetValue(other->Stats->KeyAt(i), mine))
        {
            // A new record is made and not the other store's taken over, so the two stores never
            // change each other's statistics. It starts at zero, and MergeStatValues raises it.
            mine = StatRecord::New();
            Stats->set_Item(other->Stats->KeyAt(i), mine);
        }
        MergeStatValues(mine->Overall, theirs->Overall);
        for (int32_t k = 0; k < theirs->ByName->count; ++k)
        {
            StatValues* mv = nullptr;
            if (!mine->ByName->TryGetValue(theirs->ByName->KeyAt(k), mv))
            {
                mv = StatValues::New(0);
                mine->ByName->set_Item(theirs->ByName->KeyAt(k), mv);
            }
            MergeStatValues(mv, theirs->ByName->ValueAt(k));
        }
    }
    for (int32_t i = 0; i < other->HighScores->count; ++i)
    {
        HighScoreTable* theirs = other->HighScores->ValueAt(i);
        HighScoreTable* mine = nullptr;
        if (!HighScores->TryGetValue(other->HighScores->KeyAt(i), mine))
        {
            mine = HighScoreTable::New();
            HighScores->set_Item(other->HighScores->KeyAt(i), mine);
        }
        // The other store's entries go behind this store's own. Since the sort is stable and the
        // last of equal entries stays, a score both stores hold is listed once, as the other
        // store's object with its Submitted flag.
        for (int32_t k = 0; k < ListCount(theirs->Entries); ++k)
            ListAdd(mine->Entries, ListAt(theirs->Entries, k));
        mine->SortAndTrim();
    }
    // The names held (and this store's own) are looked up in a set, so a
    // merge of long lists takes time in proportion to their lengths; the
    // list stops at its bound.
    std::unordered_set<std::u16string_view> listed;
    listed.reserve(size_t(ListCount(MergedDevices)) + 1);
    // This store's own name counts as already listed, so a device does not enter itself when the
    // other store has merged it before.
    listed.insert(Units(Name));
    for (int32_t i = 0; i < ListCount(MergedDevices); ++i)
        listed.insert(Units(ListAt(MergedDevices, i)));
    for (int32_t i = 0; i < ListCount(other->MergedDevices) && ListCount(MergedDevices) < kMaxMergedDevices; ++i)
    {
        mrt::String* name = ListAt(other->MergedDevices, i);
        // The insertion both tests and records the name, so a name that stands twice in the other
        // list is added once.
        if (listed.insert(Units(name)).second)
        {
            ListAdd(MergedDevices, name);
            ++Changes;
        }
    }
    // The merged store is as old as the older of the two.
    if (other->Created < Created)
    {
        Created = other->Created;
        ++Changes;
    }
    // As with the creation time, the lower mark wins.
    if (other->CreationMark < CreationMark)
    {
        CreationMark = other->CreationMark;
        ++Changes;
    }
}

// Builds a one-line summary of the store for reading. The file time appears for a cloud copy only.
mrt::String* SaveData::Describe()
{
    namespace L = GameLiterals;
    std::string line = ToUtf8(Name);
    if (ToCloud)
        line += std::string(L::kDescribeCloudOpen) + std::to_string(FileTime) + L::kDescribeCloudClose;
    else
        line += L::kDescribeSeparator;
    line += std::string(L::kDescribeCoins) + std::to_string(Coins) + L::kDescribeSeparator;
    line += std::string(L::kDescribeCreated) + std::to_string(Created);
    line += std::string(L::kDescribeMark) + std::to_string(CreationMark);
    line += L::kDescribeDevices + std::to_string(ListCount(MergedDevices)) + L::kDescribeSeparator;
    const std::string player = ToUtf8(get_PlayerId());
    // The player part is left out entirely when no id is stored.
    if (!player.empty())
        line += std::string(L::kDescribePlayer) + player + L::kDescribeSeparator;
    line += std::string(L::kDescribeGeneration) + ToUtf8(GetString(S(L::kDeviceGenerationKey))) + L::kDescribeSeparator;
    return mrt::StringNewLen(line.data(), line.size());
}

// A negative count is kept as 0, which is also the value before the first call.
void SaveData::SetRankCount(int32_t count) { s_RankCount = std::max(count, 0); }
int32_t SaveData::GetRankCount() { return s_RankCount; }
// Adds a key to the process-wide list of count keys and answers true only when it was new. An
// empty or missing key is refused.
bool SaveData::KeepCountKey(mrt::String* key)
{
    // Asked on every read of a stock (a counter reads it each frame): a key
    // of plain ASCII is compared unit by unit, without a copy.
    const std::u16string_view units = Units(key);
    std::vector<std::string>& keys = CountKeyList();
    const bool plain = std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x80; });
    if (plain)
    {
        if (units.empty())
            return false;
        // In plain ASCII one UTF-16 unit matches one stored byte, so equal sizes and equal units
        // mean the same key. The cast through unsigned char keeps bytes of 0x80 and above from
        // turning negative; they can then match no plain unit.
        for (const std::string& kept : keys)
            if (kept.size() == units.size() &&
                std::equal(units.begin(), units.end(), kept.begin(),
                           [](char16_t unit, char c) { return unit == char16_t(static_cast<unsigned char>(c)); }))
                return false;
    }
    // Reached by new plain keys and by every key with other characters. Only the latter still need
    // the search, since the loop above has already compared the plain ones.
    const std::string text = ToUtf8(key);
    if (text.empty() || (!plain && std::find(keys.begin(), keys.end(), text) != keys.end()))
        return false;
    keys.push_back(text);
    return true;
}
// The live list, not a copy: a later KeepCountKey may move its elements, so iterators into it must
// not be kept across such a call.
const std::vector<std::string>& SaveData::CountKeys() { return CountKeyList(); }

// The registrations from here on tell the runtime the name of each type and member. The names are
// separate texts, so renaming a C++ member does not change the registered one.
MRT_VALUETYPE(SaveString, GameLiterals::kImage, "", "SaveString")
{
    c.Field("Text", &SaveString::Text);
    c.Field("Time", &SaveString::Time);
}

MRT_CLASS(StatValues, mrt::Object, GameLiterals::kImage, "", "StatValues")
{
    c.Field("Total", &StatValues::Total);
    c.Field("RunBest", &StatValues::RunBest);
    c.Field("MaxSingle", &StatValues::MaxSingle);
    // The current run is marked as not serialized, unlike the three values above it.
    c.Field("RunTotal", &StatValues::RunTotal, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Method<&StatValues::New>("New");
    c.Method<&StatValues::Copy>("Copy");
}

// NewDictionary and NewList look up a class for the container type they create; the instance lines
// here and below register those types.
MRT_DICTIONARY_INSTANCE(StatValuesDictionary)

MRT_CLASS(StatRecord, mrt::Object, GameLiterals::kImage, "", "StatRecord")
{
    c.Field("Overall", &StatRecord::Overall);
    c.Field("ByName", &StatRecord::ByName);
    c.Method<&StatRecord::New>("New");
    c.Method<&StatRecord::Copy>("Copy");
}

MRT_CLASS(HighScoreEntry, mrt::Object, GameLiterals::kImage, "", "HighScoreEntry")
{
    c.Field("Name", &HighScoreEntry::Name);
    c.Field("Score", &HighScoreEntry::Score);
    c.Field("RankNumber", &HighScoreEntry::RankNumber);
    c.Field("Submitted", &HighScoreEntry::Submitted);
    c.Method<&HighScoreEntry::New>("New");
    c.Method<&HighScoreEntry::CompareTo>("CompareTo");
    c.Method<&HighScoreEntry::OnReported>("OnReported");
}

MRT_LIST_INSTANCE(Game::HighScoreEntry*)
MRT_LIST_INSTANCE(mrt::String*)

MRT_CLASS(HighScoreTable, mrt::Object, GameLiterals::kImage, "", "HighScoreTable")
{
    c.Field("Entries", &HighScoreTable::Entries);
    c.Method<&HighScoreTable::New>("New");
    c.Method<&HighScoreTable::Copy>("Copy");
    c.Method<&HighScoreTable::SortAndTrim>("SortAndTrim");
}

MRT_DICTIONARY_INSTANCE(IntDictionary)
MRT_DICTIONARY_INSTANCE(FloatDictionary)
MRT_DICTIONARY_INSTANCE(SaveStringDictionary)
MRT_DICTIONARY_INSTANCE(StatDictionary)
MRT_DICTIONARY_INSTANCE(HighScoreDictionary)

MRT_CLASS(SaveData, mrt::Object, GameLiterals::kImage, "", "SaveData")
{
    c.StaticField("EarliestCreated", &SaveDataStatics::EarliestCreated);
    // Registers the function that sets EarliestCreated; Statics() has it run before handing out
    // the fields.
    c.StaticConstructor<&SaveData::StaticConstructor>();
    c.Field("Name", &SaveData::Name);
    c.Field("Coins", &SaveData::Coins);
    c.Field("Ints", &SaveData::Ints);
    c.Field("Floats", &SaveData::Floats);
    c.Field("Strings", &SaveData::Strings);
    c.Field("Stats", &SaveData::Stats);
    c.Field("HighScores", &SaveData::HighScores);
    c.Field("MergedDevices", &SaveData::MergedDevices);
    c.Field("CreationMark", &SaveData::CreationMark);
    c.Field("Created", &SaveData::Created);
    c.Field("Changes", &SaveData::Changes);
    c.Field("ToCloud", &SaveData::ToCloud);
    c.Field("FileTime", &SaveData::FileTime);
    c.Method<&SaveData::New>("New");
    c.Method<&SaveData::Copy>("Copy");
    c.Method<&SaveData::SetInt>("SetInt");
    c.Method<&SaveData::GetInt>("GetInt");
    c.Method<&SaveData::GetIntOrDefault>("GetIntOrDefault");
    c.Method<&SaveData::SetFloat>("SetFloat");
    c.Method<&SaveData::GetFloat>("GetFloat");
    c.Method<&SaveData::SetString>("SetString");
    c.Method<&SaveData::GetString>("GetString");
    c.Method<&SaveData::HasKey>("HasKey");
    c.Method<&SaveData::DeleteKey>("DeleteKey");
    c.Method<&SaveData::get_Coins>("get_Coins");
    c.Method<&SaveData::set_Coins>("set_Coins");
    c.Method<&SaveData::get_PlayerId>("get_PlayerId");
    c.Method<&SaveData::set_PlayerId>("set_PlayerId");
    c.Method<&SaveData::AddStat>("AddStat");
    c.Method<&SaveData::AddToStat>("AddToStat");
    c.Method<&SaveData::FindStat>("FindStat");
    c.Method<&SaveData::GetStatTotal>("GetStatTotal");
    c.Method<&SaveData::GetStatRunBest>("GetStatRunBest");
    c.Method<&SaveData::GetStatMaxSingle>("GetStatMaxSingle");
    c.Method<&SaveData::ClearStats>("ClearStats");
    c.Method<&SaveData::ResetRunStats>("ResetRunStats");
    c.Method<&SaveData::IsHighScore>("IsHighScore");
    c.Method<&SaveData::AddHighScore>("AddHighScore");
    c.Method<&SaveData::InsertHighScore>("InsertHighScore");
    c.Method<&SaveData::GetHighScores>("GetHighScores");
    c.Method<&SaveData::get_HighScoreTables>("get_HighScoreTables");
    c.Method<&SaveData::AddDevice>("AddDevice");
    c.Method<&SaveData::HasDevice>("HasDevice");
    c.Method<&SaveData::get_IsDirty>("get_IsDirty");
    c.Method<&SaveData::Clear>("Clear");
    c.Method<&SaveData::Merge>("Merge");
    c.Method<&SaveData::MergeStatValues>("MergeStatValues");
    c.Method<&SaveData::get_FileName>("get_FileName");
    c.Method<&SaveData::set_FileName>("set_FileName");
    c.Method<&SaveData::get_Created>("get_Created");
    c.Method<&SaveData::set_Created>("set_Created");
    c.Method<&SaveData::get_FileTime>("get_FileTime");
    c.Method<&SaveData::set_FileTime>("set_FileTime");
    c.Method<&SaveData::get_ToCloud>("get_ToCloud");
    c.Method<&SaveData::set_ToCloud>("set_ToCloud");
    c.Method<&SaveData::ToString>("ToString");
    c.Method<&SaveData::Describe>("Describe");
    c.Method<&SaveData::MigrateInt>("MigrateInt");
    c.Method<&SaveData::MigrateFloat>("MigrateFloat");
    c.Method<&SaveData::MigrateString>("MigrateString");
    c.Method<&SaveData::ExportString>("ExportString");
    c.Method<&SaveData::MigrateGoal>("MigrateGoal");
    c.Method<&SaveData::MigrateGroup>("MigrateGroup");
    c.Method<&SaveData::MigrateItems>("MigrateItems");
    // MigrateUnlock has two overloads, so its bare address would be ambiguous and the cast picks
    // one. Both are registered under the same name and differ only in their parameters.
    c.Method<static_cast<void (SaveData::*)(mrt::String*, mrt::String*)>(&SaveData::MigrateUnlock)>("MigrateUnlock");
    c.Method<static_cast<void (SaveData::*)(mrt::String*)>(&SaveData::MigrateUnlock)>("MigrateUnlock");
    c.Method<&SaveData::MigrateHighScoreFile>("MigrateHighScoreFile");
    c.Method<&SaveData::MigrateHighScoreFiles>("MigrateHighScoreFiles");
    c.Method<&SaveData::Load>("Load");
    c.Method<&SaveData::Parse>("Parse");
}
} // namespace Game
