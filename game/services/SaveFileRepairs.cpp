// The repairs of damaged save copies: values out of their range refused (each
// takes its default, or the older copy's value), a count that does not match
// its entries found and mended by a bounded search, and the sections of a copy
// cut short taken from an older copy; the load that reads a store's copies in
// turn until one is whole, setting damaged ones aside.
#include "game/services/SaveData.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/services/FileStore.h"
#include "game/services/SaveDataInternal.h"
#include "game/services/SaveStream.h"
#include "core/log/LogOutput.h"
#include "platform/ios/ShownText.h"
#include "scriptapi/app/Debug.h"
#include "serialize/DataFaults.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

namespace Game
{
namespace
{
// Loaded values outside their field's range: each takes its field's default
// and is named (where, value) in refused. The statistics count, so they are
// never negative, and floats (scores, best distances, goal progress) are
// numbers. A high score's rank number names a rank, counted from 1. The
// coins are this device's own amount, which spending of coins earned on
// other devices takes below 0: every value of theirs is in range. Lists
// longer than the store ever keeps them are cut to that length: a table to
// its best entries, the device list to its first names.
constexpr float kScoreBeyondRuns = 2147483648.0f;

// Whether a stored float is one a run could reach: every float the game
// stores is a distance, a height or a time a run reached (or their sums),
// shown as a whole number: none is below nothing, and one beyond every int
// is no run's.
bool FloatInRange(float value) { return std::isfinite(value) && value >= 0.0f && value < kScoreBeyondRuns; }

// Cuts the dictionary to its first most entries, naming it in refused when
// it held more. The last entries go first, so no removal moves the others.
template<class D>
bool BoundEntries(D* entries, int32_t most, const std::string& what, std::vector<std::string>* refused)
{
    if (entries->count <= most)
        return false;
    refused->push_back(what + " " + std::to_string(entries->count) + " entries");
    while (entries->count > most)
        entries->Remove(entries->KeyAt(entries->count - 1));
    return true;
}

bool KeyCouldBeStored(mrt::String* key, bool mayBeEmpty);

// Drops the entries whose key no build writes (a control character, a byte
// that is no text, or an empty key), naming each in refused: no code reads a
// value under such a key, and keeping it would carry a made-up key on into
// every later save.
template<class D>
void DropUnstorableKeys(D* entries, const std::string& what, std::vector<std::string>* refused)
{
    std::vector<mrt::String*> dropped;
    for (int32_t i = 0; i < entries->count; ++i)
        if (mrt::String* key = entries->KeyAt(i); key != nullptr && !KeyCouldBeStored(key, false))
            dropped.push_back(key);
    for (mrt::String* key : dropped)
    {
        refused->push_back(what + " key '" + SaveShown(ToUtf8(key)) + "'");
        entries->Remove(key);
    }
}

void RefuseOutOfRange(SaveData* store, std::vector<std::string>* refused)
{
    DropUnstorableKeys(store->Ints, "ints", refused);
    DropUnstorableKeys(store->Floats, "floats", refused);
    DropUnstorableKeys(store->Strings, "texts", refused);
    DropUnstorableKeys(store->Stats, "statistics", refused);
    DropUnstorableKeys(store->HighScores, "high score tables", refused);
    auto number = [](float value) {
        if (std::isfinite(value))
        {
            char text[32];
            std::snprintf(text, sizeof(text), "%g", double(value));
            return std::string(text);
        }
        return std::string(std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"));
    };
    BoundEntries(store->Ints, kMaxStoredValues, "ints", refused);
    BoundEntries(store->Floats, kMaxStoredValues, "floats", refused);
    BoundEntries(store->Strings, kMaxStoredValues, "texts", refused);
    BoundEntries(store->Stats, kMaxStatRecords, "statistics", refused);
    BoundEntries(store->HighScores, kMaxHighScoreTables, "high score tables", refused);
    for (int32_t i = 0; i < store->Floats->count; ++i)
        if (const float value = store->Floats->ValueAt(i); !FloatInRange(value))
        {
            refused->push_back("value '" + SaveShown(ToUtf8(store->Floats->KeyAt(i))) + "' " + number(value));
            store->Floats->set_Item(store->Floats->KeyAt(i), 0.0f);
        }
    auto counts = [&](StatValues* values, const std::string& name) {
        struct Field
        {
            int32_t StatValues::*field;
            const char* name;
        };
        static const Field kFields[] = {
            {&StatValues::Total, "total"}, {&StatValues::RunBest, "run best"}, {&StatValues::MaxSingle, "most at once"}};
        for (const Field& f : kFields)
            if (values->*f.field < 0)
            {
                refused->push_back("statistic '" + name + "' " + f.name + " " + std::to_string(values->*f.field));
                values->*f.field = 0;
            }
    };
    for (int32_t i = 0; i < store->Stats->count; ++i)
    {
        StatRecord* record = store->Stats->ValueAt(i);
        const std::string key = SaveShown(ToUtf8(store->Stats->KeyAt(i)));
        BoundEntries(record->ByName, kMaxStatRecords, "statistic '" + key + "'", refused);
        counts(record->Overall, key);
        for (int32_t k = 0; k < record->ByName->count; ++k)
            counts(record->ByName->ValueAt(k), key + "/" + SaveShown(ToUtf8(record->ByName->KeyAt(k))));
    }
    for (int32_t i = 0; i < store->HighScores->count; ++i)
    {
        HighScoreTable* table = store->HighScores->ValueAt(i);
        const std::string key = SaveShown(ToUtf8(store->HighScores->KeyAt(i)));
        bool changed = false;
        for (int32_t k = 0; k < ListCount(table->Entries); ++k)
        {
            HighScoreEntry* entry = ListAt(table->Entries, k);
            // A score is what a run counts, shown as a whole number: one
            // beyond every int is no run's.
            if (!std::isfinite(entry->Score) || std::fabs(entry->Score) >= kScoreBeyondRuns)
            {
                refused->push_back("high score '" + key + "' of '" + SaveShown(ToUtf8(entry->Name)) + "' " +
                                   number(entry->Score));
                entry->Score = 0.0f;
                changed = true;
            }
            const int32_t ranks = SaveData::GetRankCount();
            if (entry->RankNumber < 1 || (ranks > 0 && entry->RankNumber > ranks))
            {
                refused->push_back("high score '" + key + "' of '" + SaveShown(ToUtf8(entry->Name)) + "' rank number " +
                                   std::to_string(entry->RankNumber));
                entry->RankNumber = entry->RankNumber < 1 ? 1 : ranks;
                changed = true;
            }
        }
        if (ListCount(table->Entries) > HighScoreTable::kMaxEntries)
        {
            refused->push_back("high score '" + key + "' " + std::to_string(ListCount(table->Entries)) + " entries");
            changed = true;
        }
        // A table stays in its order, best first, and at most as long as
        // the store keeps it.
        if (changed)
            table->SortAndTrim();
    }
    // The rank reached and the rank last paid its bonus count from 1; a
    // refused one goes missing, as in a store from before it was kept (a
    // missing paid mark counts the rank held as paid).
    for (const char* rankKey : {GameLiterals::kRankKey, GameLiterals::kPaidRankKey})
    {
        mrt::String* key = mrt::StringNew(rankKey);
        int32_t value = 0;
        if (store->Ints->TryGetValue(key, value) && value < 1)
        {
            refused->push_back("value '" + std::string(rankKey) + "' " + std::to_string(value));
            store->Ints->Remove(key);
        }
    }
    // A count (a stock of items) is never below 0: a refused one goes
    // missing, which reads as none.
    for (const std::string& countKey : SaveData::CountKeys())
    {
        mrt::String* key = mrt::StringNewLen(countKey.data(), countKey.size());
        int32_t value = 0;
        if (store->Ints->TryGetValue(key, value) && value < 0)
        {
            refused->push_back("value '" + SaveShown(countKey) + "' " + std::to_string(value));
            store->Ints->Remove(key);
        }
    }
    // The closing block's mark is 1, or 0 for a store from a file made
    // before the block was: any other is damage, and reads as a new store's.
    if (store->CreationMark != 0 && store->CreationMark != 1)
    {
        refused->push_back("creation mark " + std::to_string(store->CreationMark));
        store->CreationMark = 1;
    }
    if (const int32_t devices = ListCount(store->MergedDevices); devices > SaveData::kMaxMergedDevices)
    {
        refused->push_back("device list " + std::to_string(devices) + " names");
        NameList* list = store->MergedDevices;
        std::fill(list->items->Items() + SaveData::kMaxMergedDevices, list->items->Items() + list->size, nullptr);
        list->size = SaveData::kMaxMergedDevices;
        ++list->version;
    }
}

// What names the refused values of a loaded store; at most this many
// are named one by one.
constexpr size_t kRefusedValuesNamed = 8;
std::string RefusedValuesNamed(const std::vector<std::string>& refused)
{
    std::string line;
    for (size_t i = 0; i < refused.size() && i < kRefusedValuesNamed; ++i)
        line += (i > 0 ? ", " : "") + refused[i];
    if (refused.size() > kRefusedValuesNamed)
        line += GameLiterals::kSaveValuesRefusedMore + std::to_string(refused.size() - kRefusedValuesNamed) +
                GameLiterals::kSaveValuesRefusedMoreEnd;
    return line;
}
} // namespace

// Names a save copy with a section cut short or damaged: one line, and a
// fault of the file, so a headless run ends with the damaged data's status.
// fromOlder tells whether the sections from the cut on were read from an
// older copy; aside, where the cut copy's bytes are kept.
void NameCutSection(const std::string& file, const std::string& cut, bool fromOlder, const std::string& aside)
{
    namespace L = GameLiterals;
    std::string rest = fromOlder ? L::kSaveSectionsFrom : L::kSaveSectionsLost;
    if (!aside.empty())
        rest += L::kSaveCopyKeptAs + aside;
    SaveLogError({cut, L::kSaveSectionIn, file, L::kSaveSectionInEnd, rest});
    NoteDataFault(file.c_str(), (L::kSaveSectionCutFault + cut + rest).c_str());
}

// Gives the store, read from a copy cut short in the section given, the
// sections from there on as the older copy holds them; the entries the cut
// copy read of its cut section are newer and stay. The entry the cut falls
// in (the section's last the copy holds) keeps the names or rows it read
// whole and takes those of the older copy's entry it lacks (a row the same
// name, score and rank number is the same row).
void TakeSectionsFrom(SaveData* store, SaveData* older, SaveSection cutAt)
{
    if (cutAt == SaveSection::Statistics && store->Stats->count > 0)
    {
        const int32_t last = store->Stats->count - 1;
        StatRecord* theirs = nullptr;
        if (older->Stats->TryGetValue(store->Stats->KeyAt(last), theirs))
        {
            StatValuesDictionary* names = store->Stats->ValueAt(last)->ByName;
            for (int32_t k = 0; k < theirs->ByName->count; ++k)
                if (!names->ContainsKey(theirs->ByName->KeyAt(k)))
                    names->set_Item(theirs->ByName->KeyAt(k), StatValues::Copy(theirs->ByName->ValueAt(k)));
        }
    }
    if (cutAt == SaveSection::HighScores && store->HighScores->count > 0)
    {
        const int32_t last = store->HighScores->count - 1;
        HighScoreTable* theirs = nullptr;
        if (older->HighScores->TryGetValue(store->HighScores->KeyAt(last), theirs))
        {
            HighScoreTable* mine = store->HighScores->ValueAt(last);
            const int32_t held = ListCount(mine->Entries);
            for (int32_t k = 0; k < ListCount(theirs->Entries); ++k)
            {
                HighScoreEntry* row = ListAt(theirs->Entries, k);
                bool same = false;
                for (int32_t m = 0; m < held && !same; ++m)
                {
                    HighScoreEntry* mineRow = ListAt(mine->Entries, m);
                    same = mineRow->Score == row->Score && mineRow->RankNumber == row->RankNumber &&
                           SaveTextEquals(mineRow->Name, row->Name);
                }
                if (!same)
                    ListAdd(mine->Entries, row);
            }
            mine->SortAndTrim();
        }
    }
    // A value the cut copy read whole is newer than the older copy's.
    const auto keepNewer = [](auto*& mine, auto* theirs) {
        for (int32_t i = 0; i < mine->count; ++i)
            theirs->set_Item(mine->KeyAt(i), mine->ValueAt(i));
        mine = theirs;
    };
    if (cutAt <= SaveSection::Ints)
        keepNewer(store->Ints, older->Ints);
    if (cutAt <= SaveSection::Floats)
        keepNewer(store->Floats, older->Floats);
    if (cutAt <= SaveSection::Texts)
        keepNewer(store->Strings, older->Strings);
    if (cutAt <= SaveSection::Statistics)
        keepNewer(store->Stats, older->Stats);
    if (cutAt <= SaveSection::HighScores)
        keepNewer(store->HighScores, older->HighScores);
    if (cutAt <= SaveSection::Devices)
    {
        for (int32_t i = 0; i < ListCount(store->MergedDevices); ++i)
            older->AddDevice(ListAt(store->MergedDevices, i));
        store->MergedDevices = older->MergedDevices;
    }
    if (cutAt <= SaveSection::Closing)
    {
        store->CreationMark = older->CreationMark;
        store->Created = older->Created;
    }
}

namespace
{
// A count that does not match the entries after it throws every read after
// it off: the entries past a count one less read as the next section, the
// next section reads as the entry a count one more misses. Nothing in the
// format marks where a section starts, so the one sign is the file as a
// whole: a file this program writes reads to its last byte, closing block
// and all. A read with the stored counts that does not (it fails, cuts a
// section short or leaves bytes over) is tried again with one count told
// instead: the nearest values first (a count the file cannot hold from 0
// up), at the same distance the earlier count first, and the lower value
// first. The first try that reads the file whole, with a creation mark a
// file holds and keys the game could have stored, gives the store, and the
// count is named. A file that no such try reads whole (a section cut short,
// other damage, a file without the closing block, from before it was
// written) takes the rules of a damaged file, as read with its stored
// counts. The tries are bounded, so a hostile file costs a bounded time.
constexpr size_t kMaxCountTries = 4096;
constexpr uint64_t kMaxCountTryBytes = uint64_t(32) << 20;

// What a mended count names: the count, what it reads and what the file
// holds ("its texts reads 3, the file holds 2").
std::string CountMismatch(const SaveCountRead& count, int32_t holds)
{
    namespace L = GameLiterals;
    std::string what = count.Field != nullptr ? count.Field : "a list";
    // Compared as texts: the format's reader and the repairs are separate
    // units, and the same literal need not have one address in both.
    if (what == L::kSaveCountOfStatNames || what == L::kSaveCountOfTableRows)
        what += " '" + SaveShown(count.Key) + "'";
    return what + L::kSaveCountReads + std::to_string(count.Stored) + L::kSaveCountHolds + std::to_string(holds);
}

// Whether a key could be one the game stores: no control character and no
// byte that is no text (read as the replacement character), and, as the key
// of a list (not a statistic's name), not empty. A read thrown off line by a
// damaged length reads keys from other fields' bytes, and even when it falls
// back in line by chance, such keys show it.
bool KeyCouldBeStored(mrt::String* key, bool mayBeEmpty)
{
    if (key == nullptr || key->length == 0)
        return mayBeEmpty;
    for (int32_t i = 0; i < key->length; ++i)
        if (const char16_t c = key->chars[i]; c < 0x20 || c == 0x7F || c == 0xFFFD)
            return false;
    return true;
}

template<class D>
bool KeysCouldBeStored(D* entries)
{
    for (int32_t i = 0; i < entries->count; ++i)
        if (!KeyCouldBeStored(entries->KeyAt(i), false))
            return false;
    return true;
}
} // namespace

bool SectionKeysCouldBeStored(SaveData* store, SaveSection section)
{
    switch (section)
    {
    case SaveSection::Ints: return KeysCouldBeStored(store->Ints);
    case SaveSection::Floats: return KeysCouldBeStored(store->Floats);
    case SaveSection::Texts: return KeysCouldBeStored(store->Strings);
    case SaveSection::Statistics:
        if (!KeysCouldBeStored(store->Stats))
            return false;
        for (int32_t i = 0; i < store->Stats->count; ++i)
        {
            StatValuesDictionary* names = store->Stats->ValueAt(i)->ByName;
            for (int32_t k = 0; k < names->count; ++k)
                if (!KeyCouldBeStored(names->KeyAt(k), true))
                    return false;
        }
        return true;
    case SaveSection::HighScores:
        if (!KeysCouldBeStored(store->HighScores))
            return false;
        // A row's name may be empty (it shows as the default name), but
        // holds no control character; its score is a number.
        for (int32_t i = 0; i < store->HighScores->count; ++i)
        {
            HighScoreTable* table = store->HighScores->ValueAt(i);
            HighScoreList* rows = table != nullptr ? table->Entries : nullptr;
            for (int32_t r = 0; rows != nullptr && r < ListCount(rows); ++r)
                if (HighScoreEntry* row = ListAt(rows, r);
                    row == nullptr || !KeyCouldBeStored(row->Name, true) || !std::isfinite(row->Score))
                    return false;
        }
        return true;
    case SaveSection::Devices:
        // A device the store was merged from always has a name (its
        // identifier).
        for (int32_t i = 0; store->MergedDevices != nullptr && i < ListCount(store->MergedDevices); ++i)
            if (!KeyCouldBeStored(ListAt(store->MergedDevices, i), false))
                return false;
        return true;
    case SaveSection::Closing:
    case SaveSection::None: break;
    }
    return true;
}

bool KeysCouldBeStored(SaveData* store)
{
    for (int32_t s = int32_t(SaveSection::Ints); s < int32_t(SaveSection::Closing); ++s)
        if (!SectionKeysCouldBeStored(store, SaveSection(s)))
            return false;
    return true;
}

namespace
{
// Reads the body (the bytes after the header) with the count met in the
// given place told instead; the store when it reads the file whole, with
// keys the game could have stored.
SaveData* ReadWholeWithCount(mrt::String* name, const uint8_t* body, size_t length, size_t ordinal, int32_t value,
                             uint64_t* bytesRead, size_t secondOrdinal = SIZE_MAX, int32_t secondValue = 0,
                             std::vector<SaveCountRead>* counts = nullptr)
{
    SaveReader reader(body, length);
    reader.SetCountInstead(ordinal, value);
    reader.SetSecondCountInstead(secondOrdinal, secondValue);
    reader.RecordCounts(counts);
    SaveData* store = SaveData::New(name);
    SaveSection cutAt = SaveSection::None;
    std::string cut;
    SaveSection endsBefore = SaveSection::None;
    const bool read = SaveData::ReadBody(store, reader, &cutAt, &cut, &endsBefore);
    *bytesRead += reader.Position();
    const bool whole = read && cutAt == SaveSection::None && endsBefore == SaveSection::None &&
                       reader.Remaining() == 0 &&
                       (store->CreationMark == 0 || store->CreationMark == 1) && KeysCouldBeStored(store);
    return whole ? store : nullptr;
}

// The values near a count's stored one that a search tries: up to
// kPairDistance either side, or from 0 up for a count the file cannot hold.
constexpr int64_t kPairDistance = 2;
std::vector<int32_t> NearValues(const SaveCountRead& count)
{
    std::vector<int32_t> values;
    const bool impossible = count.Stored < 0 || count.Stored > count.Most;
    auto add = [&](int64_t value) {
        if (value >= 0 && value <= count.Most)
            values.push_back(int32_t(value));
    };
    for (int64_t d = 1; d <= kPairDistance + (impossible ? 1 : 0); ++d)
    {
        if (impossible)
        {
            add(d - 1);
            continue;
        }
        add(count.Stored - d);
        add(count.Stored + d);
    }
    return values;
}

// Looks for two counts that read instead read the body whole: each of the
// counts near its stored value, then each later count the read so changed
// meets near its own. The store and what the counts name, or null; the
// tries and bytes count against the search's bounds.
SaveData* MendTwoCounts(mrt::String* name, const uint8_t* body, size_t length, const std::vector<SaveCountRead>& counts,
                        std::string* mismatch, size_t* tries, uint64_t* bytesRead)
{
    for (size_t first = 0; first < counts.size(); ++first)
        for (const int32_t value : NearValues(counts[first]))
        {
            // The counts the read meets with the first told instead: those
            // after it may lie elsewhere than the stored read met them.
            std::vector<SaveCountRead> met;
            ReadWholeWithCount(name, body, length, first, value, bytesRead, SIZE_MAX, 0, &met);
            for (size_t second = first + 1; second < met.size(); ++second)
                for (const int32_t other : NearValues(met[second]))
                {
                    if (++*tries >= kMaxCountTries || *bytesRead >= kMaxCountTryBytes)
                        return nullptr;
                    if (SaveData* store =
                            ReadWholeWithCount(name, body, length, first, value, bytesRead, second, other))
                    {
                        *mismatch = CountMismatch(counts[first], value) + GameLiterals::kSaveCountAnd +
                                    CountMismatch(met[second], other);
                        return store;
                    }
                }
        }
    return nullptr;
}
} // namespace

// Looks for the one count of counts (those the read with the stored counts
// met, in their order) that read instead reads the body whole, then for two
// (MendTwoCounts): the store and what the counts name, or null.
SaveData* MendCount(mrt::String* name, const uint8_t* body, size_t length, const std::vector<SaveCountRead>& counts,
                    std::string* mismatch)
{
    // The next value to try of each count on each side of its stored one,
    // by distance from it, then by the count's place, the lower side first.
    struct Next
    {
        int64_t distance;
        size_t ordinal;
        int side; // -1 below the stored value, +1 above it
        int64_t value;
        bool operator>(const Next& o) const
        {
            return std::tie(distance, ordinal, side) > std::tie(o.distance, o.ordinal, o.side);
        }
    };
    // A count the file cannot hold (negative, or more entries than the
    // bytes after it could hold) tells nothing of the number: its values
    // are tried from 0 up, as if 0 were one off.
    auto impossible = [&](size_t ordinal) {
        return counts[ordinal].Stored < 0 || counts[ordinal].Stored > counts[ordinal].Most;
    };
    std::priority_queue<Next, std::vector<Next>, std::greater<Next>> next;
    auto push = [&](size_t ordinal, int side, int64_t value) {
        const SaveCountRead& c = counts[ordinal];
        if (value < 0 || value > int64_t(c.Most))
            return;
        const int64_t distance =
            impossible(ordinal) ? value + 1 : (side < 0 ? int64_t(c.Stored) - value : value - int64_t(c.Stored));
        next.push({distance, ordinal, side, value});
    };
    for (size_t i = 0; i < counts.size(); ++i)
    {
        const int64_t stored = counts[i].Stored;
        if (impossible(i))
        {
            push(i, +1, 0);
            continue;
        }
        push(i, -1, stored - 1);
        push(i, +1, stored + 1);
    }
    uint64_t bytesRead = 0;
    bool pairsTried = false;
    for (size_t tries = 0; !next.empty() && tries < kMaxCountTries && bytesRead < kMaxCountTryBytes; ++tries)
    {
        const Next n = next.top();
        // Two counts a little off are likelier than one far off: once every
        // count was tried near its stored value, pairs of them are.
        if (!pairsTried && n.distance > kPairDistance)
        {
            pairsTried = true;
            if (SaveData* store = MendTwoCounts(name, body, length, counts, mismatch, &tries, &bytesRead))
                return store;
            continue;
        }
        next.pop();
        if (SaveData* store = ReadWholeWithCount(name, body, length, n.ordinal, int32_t(n.value), &bytesRead))
        {
            *mismatch = CountMismatch(counts[n.ordinal], int32_t(n.value));
            return store;
        }
        push(n.ordinal, n.side, n.value + n.side);
    }
    return nullptr;
}

// Names a save copy read with a mended count: one line, and a fault of the
// file, so a headless run ends with the damaged data's status. aside, where
// the copy's bytes are kept.
void NameMendedCount(const std::string& file, const std::string& mismatch, const std::string& aside)
{
    namespace L = GameLiterals;
    std::string rest = L::kSaveCountEntriesRead;
    if (!aside.empty())
        rest += L::kSaveCopyKeptAs + aside;
    SaveLogError({L::kSaveCountWrong, mismatch, L::kSaveSectionIn, file, L::kSaveSectionInEnd, rest});
    NoteDataFault(file.c_str(), (L::kSaveCountWrongFault + mismatch).c_str());
}

namespace
{
// A copy's stored bytes read with their stored counts and values, without
// checks or lines (a copy parsed before).
struct StoredCopy
{
    SaveData* store = nullptr; // none: the header is not the name's, or the body is damaged
    bool named = false;        // the header is the name's
    SaveSection cutAt = SaveSection::None;
    SaveSection endsBefore = SaveSection::Closing; // None when closed
    bool toItsEnd = false;                         // read uncut to its last byte
    std::vector<uint8_t> plain;                    // unscrambled
    size_t bodyAt = 0;
    std::vector<SaveCountRead> counts; // as read, for MendCount
};

StoredCopy ReadAsStored(mrt::String* name, const uint8_t* stored, size_t length)
{
    StoredCopy copy;
    copy.plain.assign(stored, stored + length);
    SaveData::Scramble(name, copy.plain.data(), copy.plain.size());
    SaveReader reader(copy.plain.data(), copy.plain.size());
    const std::string header = reader.Utf8(ToUtf8(name).size());
    copy.named = !reader.Failed() && SaveTextEquals(mrt::StringNewLen(header.data(), header.size()), name);
    if (!copy.named)
        return copy;
    copy.bodyAt = reader.Position();
    SaveData* raw = SaveData::New(name);
    std::string cut;
    reader.RecordCounts(&copy.counts);
    const bool read = SaveData::ReadBody(raw, reader, &copy.cutAt, &cut, &copy.endsBefore);
    reader.RecordCounts(nullptr);
    copy.toItsEnd = read && copy.cutAt == SaveSection::None && reader.Remaining() == 0;
    copy.store = read ? raw : nullptr;
    return copy;
}

// The keys of the floats out of their range that a save copy's bytes (as
// stored) hold; the copy reads with its stored counts.
std::vector<std::string> FloatsOutOfRange(mrt::String* name, const std::vector<uint8_t>& stored)
{
    SaveData* raw = ReadAsStored(name, stored.data(), stored.size()).store;
    if (raw == nullptr)
        return {};
    std::vector<std::string> keys;
    bool keyDropped = false;
    for (int32_t i = 0; i < raw->Floats->count; ++i)
        if (!KeyCouldBeStored(raw->Floats->KeyAt(i), false))
            keyDropped = true;
        else if (!FloatInRange(raw->Floats->ValueAt(i)))
            keys.push_back(ToUtf8(raw->Floats->KeyAt(i)));
    // A key no build writes is a damaged one: which value it held is not
    // known, so every float the copy lacks is one it may have lost (the
    // empty key, itself one no build writes, stands for them).
    if (keyDropped)
        keys.push_back(std::string());
    return keys;
}

// Gives the store the values of the keys given (read as their defaults, out
// of their range) that the older copy holds in their range, naming them in
// one line.
void TakeRefusedFloatsFrom(SaveData* store, SaveData* older, const std::vector<std::string>& keys)
{
    std::string taken;
    const bool lacked = std::find(keys.begin(), keys.end(), std::string()) != keys.end();
    for (int32_t i = 0; i < older->Floats->count && !keys.empty(); ++i)
        if (const float value = older->Floats->ValueAt(i);
            FloatInRange(value) && KeyCouldBeStored(older->Floats->KeyAt(i), false) &&
            ((lacked && !store->Floats->ContainsKey(older->Floats->KeyAt(i))) ||
             std::find(keys.begin(), keys.end(), ToUtf8(older->Floats->KeyAt(i))) != keys.end()))
        {
            store->Floats->set_Item(older->Floats->KeyAt(i), value);
            char text[32];
            std::snprintf(text, sizeof(text), "%g", double(value));
            taken += (taken.empty() ? "value '" : ", value '") + SaveShown(ToUtf8(older->Floats->KeyAt(i))) + "' " + text;
        }
    if (!taken.empty())
        SaveLogError({GameLiterals::kSaveValuesFromOlder, SaveShown(ToUtf8(store->Name)), GameLiterals::kSeparator, taken});
}

// Whether the older local copy of a store whose current copy ends before the
// given section (a file may end before any of its optional sections) holds
// that section: it reads further, so the current copy is one cut there, not
// one an older build wrote. A file cannot tell the two apart by itself.
bool OlderCopyReadsPast(FileStore* store, mrt::String* file, mrt::String* name, SaveSection endsBefore)
{
    Bytes* older = FileStore::ReadOlderLocalCopy(store, file);
    return older != nullptr && SaveData::OlderCopyHoldsSection(name, older->Items(), size_t(older->Length()), endsBefore);
}

// What a copy that ends before a section its older copy holds is named with.
std::string EndedBeforeLine(SaveSection section)
{
    namespace L = GameLiterals;
    const char* part = section == SaveSection::Statistics   ? L::kSavePartStats
                       : section == SaveSection::HighScores ? L::kSavePartHighScores
                       : section == SaveSection::Devices    ? L::kSavePartDevices
                                                            : L::kSavePartClosing;
    return std::string(L::kSaveEndsBefore) + part + L::kSaveEndsBeforeOlderHolds;
}
} // namespace

bool SaveData::OlderCopyHoldsSection(mrt::String* name, const uint8_t* stored, size_t length, SaveSection section)
{
    const StoredCopy copy = ReadAsStored(name, stored, length);
    // A copy cut in a section holds some of it.
    if (copy.store != nullptr &&
        (copy.cutAt != SaveSection::None ? copy.cutAt >= section : copy.endsBefore > section))
        return true;
    // One with a count that does not match its entries holds every section,
    // as the load reads it: it reads whole only with that count mended.
    if (!copy.named || copy.toItsEnd)
        return false;
    std::string mismatch;
    return MendCount(name, copy.plain.data() + copy.bodyAt, copy.plain.size() - copy.bodyAt, copy.counts,
                     &mismatch) != nullptr;
}

SaveData* SaveData::LoadOwn(mrt::String* name)
{
    FileStore* store = FileStore::get_Instance();
    if (store == nullptr)
    {
        SaveLogError({GameLiterals::kLoadFailed, SaveShown(ToUtf8(name)), GameLiterals::kSeparator, GameLiterals::kNoFileStore});
        return nullptr;
    }
    mrt::String* file = SaveJoin({ToUtf8(name), GameLiterals::kSaveExtension});
    // Each pass sets one copy aside (or has the store pass it over), so the
    // copies run out; the bound only guards against a store that keeps
    // answering the same copy.
    bool setAside = false;
    // A copy read with a section cut short, waiting for the sections from
    // the cut on from an older copy: where it was read and kept.
    SaveData* cutCopy = nullptr;
    SaveSection cutCopyAt = SaveSection::None;
    std::string cutCopyLine, cutCopyFile, cutCopyAside;
    // A copy read with floats out of their range waits for the older copy
    // too (cutAt none), for their values.
    std::vector<std::string> refusedFloats;
    auto finish = [&](SaveData* loaded, bool fromOlder) {
        if (cutCopy != nullptr && cutCopyAt != SaveSection::None)
            NameCutSection(cutCopyFile, cutCopyLine, fromOlder, cutCopyAside);
        // With a damaged copy set or kept aside, the store holds the whole
        // copy only as an older version, elsewhere or in memory: it is
        // written whole at once, so the next start finds a current file. A
        // failed write keeps it changed, so the next save tries again (and
        // a copy kept aside stays readable where it is until then).
        if (loaded != nullptr && setAside)
        {
            loaded->Changes = 1;
            loaded->Save(true);
        }
        return loaded;
    };
    for (int pass = 0; pass < 16; ++pass)
    {
        int64_t time = 0;
        bool flag = false;
        Bytes* bytes = FileStore::CallRead(store, file, true, &time, &flag);
        if (bytes == nullptr)
            return finish(cutCopy, false);
        std::string reason;
        SaveSection cutAt = SaveSection::None;
        SaveSection endsBefore = SaveSection::None;
        std::string cut;
        std::string mended;
        // The bytes as stored (the parse unscrambles them in place).
        const std::vector<uint8_t> stored(bytes->Items(), bytes->Items() + bytes->Length());
        if (SaveData* loaded = ParseOrExplain(name, bytes, time, flag, &reason, &cutAt, &cut, &mended, &endsBefore))
        {
            if (cutCopy != nullptr)
            {
                // An older copy: it gives what the newer one lost, as far as
                // it holds it. Its own damage is named with the copy the
                // store read (the older copy's name, or the backup's), whose
                // bytes are kept aside too.
                if (cutAt != SaveSection::None || !mended.empty())
                {
                    mrt::String* path = nullptr;
                    mrt::String* aside = nullptr;
                    mrt::String* error = nullptr;
                    const bool moved = FileStore::CallKeepAside(store, file, &path, &aside, &error);
                    const std::string olderFile = path != nullptr ? ios::ShownPath(ToUtf8(path)) : SaveShown(ToUtf8(file));
                    const std::string olderAside = moved ? ios::ShownPath(ToUtf8(aside)) : std::string();
                    if (cutAt != SaveSection::None)
                        NameCutSection(olderFile, cut, false, olderAside);
                    if (!mended.empty())
                        NameMendedCount(olderFile, mended, olderAside);
                    setAside = setAside || moved;
                }
                TakeSectionsFrom(cutCopy, loaded, cutCopyAt);
                // Only values the older copy holds in their range as stored:
                // one it refused in its turn reads as its default there.
                if (!refusedFloats.empty())
                {
                    const std::vector<std::string> olderRefused = FloatsOutOfRange(name, stored);
                    refusedFloats.erase(std::remove_if(refusedFloats.begin(), refusedFloats.end(),
                                                       [&](const std::string& key) {
                                                           return std::find(olderRefused.begin(), olderRefused.end(),
                                                                            key) != olderRefused.end();
                                                       }),
                                        refusedFloats.end());
                }
                TakeRefusedFloatsFrom(cutCopy, loaded, refusedFloats);
                return finish(cutCopy, true);
            }
            // A copy read with a count mended, or with values out of their
            // range taken as their defaults (it counts as changed then), is
            // damaged yet read.
            if (!mended.empty() || (cutAt == SaveSection::None && loaded->Changes > 0))
            {
                // Every entry of the copy is read: its bytes are kept
                // aside, so no save rotates it over the older copy, and the
                // store is written with the counts and values it holds at
                // once. The copy stays where it is until then: a quit or a
                // kill before the write finds it again, not the older copy.
                // A copy that cannot be kept aside is read all the same.
                mrt::String* path = nullptr;
                mrt::String* aside = nullptr;
                mrt::String* error = nullptr;
                const bool moved = FileStore::CallKeepAside(store, file, &path, &aside, &error);
                if (!mended.empty())
                    NameMendedCount(path != nullptr ? ios::ShownPath(ToUtf8(path)) : SaveShown(ToUtf8(file)), mended,
                                    moved ? ios::ShownPath(ToUtf8(aside)) : std::string());
                // Passed over by the store from now on, copied aside or not.
                setAside = setAside || moved || path != nullptr;
                // Floats out of their range are taken from the older copy,
                // read next, where it holds them in their range.
                if (mended.empty() && path != nullptr)
                    refusedFloats = FloatsOutOfRange(name, stored);
                if (refusedFloats.empty())
                    return finish(loaded, false);
                cutCopy = loaded;
                continue;
            }
            // A copy that ends where a section would start, before one its
            // older copy holds, was cut there: read as an older build's
            // file, the section would be lost, and the next save would
            // rotate the copy over the older one that holds it.
            if (cutAt == SaveSection::None && endsBefore != SaveSection::None && loaded->Changes == 0 &&
                OlderCopyReadsPast(store, file, name, endsBefore))
            {
                cutAt = endsBefore;
                cut = EndedBeforeLine(endsBefore);
            }
            if (cutAt == SaveSection::None)
                return finish(loaded, false);
            // What the copy read stays; its bytes are kept aside, so no
            // save rotates it over the older copy, which is read next. The
            // copy stays where it is until the store is written whole.
            if (mended.empty() && loaded->Changes > 0)
                refusedFloats = FloatsOutOfRange(name, stored);
            cutCopy = loaded;
            cutCopyAt = cutAt;
            cutCopyLine = cut;
            cutCopyFile = SaveShown(ToUtf8(file));
            mrt::String* path = nullptr;
            mrt::String* aside = nullptr;
            mrt::String* error = nullptr;
            const bool moved = FileStore::CallKeepAside(store, file, &path, &aside, &error);
            if (path != nullptr)
                cutCopyFile = ios::ShownPath(ToUtf8(path));
            if (moved)
                cutCopyAside = ios::ShownPath(ToUtf8(aside));
            else if (path == nullptr)
                return finish(cutCopy, false);
            // Passed over by the store from now on, copied aside or not.
            setAside = true;
            continue;
        }
        mrt::String* path = nullptr;
        mrt::String* aside = nullptr;
        mrt::String* error = nullptr;
        if (!FileStore::CallSetAside(store, file, &path, &aside, &error))
        {
            SaveLogError({GameLiterals::kSaveCopyRefused, ios::ShownPath(path != nullptr ? ToUtf8(path) : ToUtf8(file)),
                      GameLiterals::kSeparator, reason, GameLiterals::kSaveCopyNotSetAside,
                      error != nullptr ? ios::ShownPath(ToUtf8(error)) : std::string()});
            // The session starts from an older copy, or from nothing: the
            // data was damaged, which the program running the game tells at
            // its end like any other damaged file.
            NoteDataFault((path != nullptr ? ToUtf8(path) : ToUtf8(file)).c_str(),
                          (GameLiterals::kSaveCopyDamagedFault + reason).c_str());
            // A copy that stays where it is is passed over by the store from
            // now on (and never written over the older copy), so the next
            // read returns the older copy; without a copy named, there is
            // nothing more to read.
            if (path == nullptr)
                return finish(cutCopy, false);
            continue;
        }
        SaveLogError({GameLiterals::kSaveCopyRefused, ios::ShownPath(ToUtf8(path)), GameLiterals::kSeparator, reason,
                  GameLiterals::kSaveCopyKeptAs, ios::ShownPath(ToUtf8(aside))});
        NoteDataFault(ToUtf8(path).c_str(),
                      (GameLiterals::kSaveCopyDamagedFault + reason + GameLiterals::kSaveCopyKeptAs +
                       ios::ShownPath(ToUtf8(aside)))
                          .c_str());
        setAside = true;
    }
    return finish(cutCopy, false);
}

void SaveData::RefuseValuesOutOfRange()
{
    std::vector<std::string> refused;
    RefuseOutOfRange(this, &refused);
    if (refused.empty())
        return;
    // Such values are damage of the file: noted, so a headless run ends
    // with the damaged data's status.
    const std::string name = ToUtf8(Name);
    // The fault names what was refused, and so the sections it was in.
    const std::string named = RefusedValuesNamed(refused);
    const std::string line = GameLiterals::kSaveValuesRefused + SaveShown(name) + GameLiterals::kSeparator + named;
    NoteDataFault(SaveShown(name + GameLiterals::kSaveExtension).c_str(),
                  ("holds values out of their range: " + named).c_str());
    LogOutputOnce(line.c_str(),
                  QuarnEngine::DebugLogMode(QuarnEngine::kDebugLevelError) | LogModeNoStackTrace, 0);
    Changes = std::max(Changes, 1);
}
} // namespace Game
