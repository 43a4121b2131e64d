#include "game/services/SaveData.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/SaturatingSum.h"
#include "game/services/FileStore.h"
#include "game/services/Goal.h"
#include "game/services/ItemManager.h"
#include "core/log/LogOutput.h"
#include "platform/ios/ShownText.h"
#include "scriptapi/app/Debug.h"
#include "serialize/DataFaults.h"
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <queue>
#include <tuple>
#include <string_view>
#include <unordered_set>

namespace Game
{
namespace
{
// A file without the closing block was made before the block existed.
constexpr int64_t kDefaultCreatedTicks = DateTicks(2012, 4, 26);
constexpr int64_t kEarliestCreatedTicks = DateTicks(2012, 10, 25);

// The scramble starts at this fraction of the name and steps by this stride.
constexpr int32_t kScrambleStartNumerator = 1;
constexpr int32_t kScrambleStartDenominator = 3;
constexpr int32_t kScrambleStride = 5;

int64_t SystemNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}
SaveClockFn s_Clock = &SystemNow;

mrt::String* S(const char* text) { return mrt::StringNew(text); }
mrt::String* Join(std::initializer_list<std::string> parts)
{
    std::string all;
    for (const std::string& part : parts)
        all += part;
    return mrt::StringNewLen(all.data(), all.size());
}

bool TextEquals(mrt::String* a, mrt::String* b)
{
    const int32_t la = a != nullptr ? a->length : 0;
    const int32_t lb = b != nullptr ? b->length : 0;
    return la == lb && (la == 0 || std::memcmp(a->chars, b->chars, sizeof(char16_t) * size_t(la)) == 0);
}

// Ordinal comparison of UTF-16 texts; a missing text counts as the empty one.
int32_t CompareText(mrt::String* a, mrt::String* b)
{
    const int32_t la = a != nullptr ? a->length : 0;
    const int32_t lb = b != nullptr ? b->length : 0;
    for (int32_t i = 0; i < std::min(la, lb); ++i)
        if (a->chars[i] != b->chars[i])
            return a->chars[i] < b->chars[i] ? -1 : 1;
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

template<class D>
D* NewDictionary()
{
    auto* d = static_cast<D*>(mrt::ObjectNew(mrt::GetClass<D>()));
    d->Constructor();
    return d;
}

void CheckKey(mrt::String* key)
{
    if (key == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentNullException", "key");
}

void LogError(std::initializer_list<std::string> parts) { QuarnEngine::Debug::LogError(Join(parts)); }

// Bytes of a foreign or damaged file, fit for a log line (the one form of
// every echo of outside text): control characters (a NUL would end the line
// early) show as \xNN, and with allBytes every byte outside printable ASCII
// too (a header's raw bytes, which need not be text at all); a long text is
// cut with its length.
std::string Shown(const std::string& text, bool allBytes = false)
{
    return ios::ShownText(text, !allBytes);
}

// A text's UTF-16 units, as the device set of a merge holds them.
std::u16string_view Units(mrt::String* text)
{
    return text != nullptr ? std::u16string_view(text->chars, size_t(text->length)) : std::u16string_view();
}

// Loaded values outside their field's range: each takes its field's default
// and is named (where, value) in refused. The statistics count, so they are
// never negative, and floats (scores, best distances, goal progress) are
// numbers. A high score's rank number names a rank, counted from 1. The
// coins are this device's own amount, which spending of coins earned on
// other devices takes below 0: every value of theirs is in range. Lists
// longer than the store ever keeps them are cut to that length: a table to
// its best entries, the device list to its first names.
constexpr float kScoreBeyondRuns = 2147483648.0f;
int32_t s_RankCount = 0;

// Every stored list holds at most its bound, far more than the game makes
// (its values are keyed by goal, item and hint names, its statistics by a
// few kinds of event and the names of characters): a file that holds more
// is damaged, and the list is cut to its first entries (a high-score table
// to its best, see HighScoreTable::SortAndTrim).
constexpr int32_t kMaxStoredValues = 4096;    // ints, floats and texts, each
constexpr int32_t kMaxStatRecords = 1000;     // statistics, and the names of each
constexpr int32_t kMaxHighScoreTables = 1000;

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
        refused->push_back(what + " key '" + Shown(ToUtf8(key)) + "'");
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
            refused->push_back("value '" + Shown(ToUtf8(store->Floats->KeyAt(i))) + "' " + number(value));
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
        const std::string key = Shown(ToUtf8(store->Stats->KeyAt(i)));
        BoundEntries(record->ByName, kMaxStatRecords, "statistic '" + key + "'", refused);
        counts(record->Overall, key);
        for (int32_t k = 0; k < record->ByName->count; ++k)
            counts(record->ByName->ValueAt(k), key + "/" + Shown(ToUtf8(record->ByName->KeyAt(k))));
    }
    for (int32_t i = 0; i < store->HighScores->count; ++i)
    {
        HighScoreTable* table = store->HighScores->ValueAt(i);
        const std::string key = Shown(ToUtf8(store->HighScores->KeyAt(i)));
        bool changed = false;
        for (int32_t k = 0; k < ListCount(table->Entries); ++k)
        {
            HighScoreEntry* entry = ListAt(table->Entries, k);
            // A score is what a run counts, shown as a whole number: one
            // beyond every int is no run's.
            if (!std::isfinite(entry->Score) || std::fabs(entry->Score) >= kScoreBeyondRuns)
            {
                refused->push_back("high score '" + key + "' of '" + Shown(ToUtf8(entry->Name)) + "' " +
                                   number(entry->Score));
                entry->Score = 0.0f;
                changed = true;
            }
            const int32_t ranks = SaveData::GetRankCount();
            if (entry->RankNumber < 1 || (ranks > 0 && entry->RankNumber > ranks))
            {
                refused->push_back("high score '" + key + "' of '" + Shown(ToUtf8(entry->Name)) + "' rank number " +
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

// The line naming the refused values of a loaded store; at most this many
// are named one by one.
constexpr size_t kRefusedValuesNamed = 8;
std::string RefusedValuesLine(const std::string& store, const std::vector<std::string>& refused)
{
    std::string line = GameLiterals::kSaveValuesRefused + Shown(store) + GameLiterals::kSeparator;
    for (size_t i = 0; i < refused.size() && i < kRefusedValuesNamed; ++i)
        line += (i > 0 ? ", " : "") + refused[i];
    if (refused.size() > kRefusedValuesNamed)
        line += GameLiterals::kSaveValuesRefusedMore + std::to_string(refused.size() - kRefusedValuesNamed) +
                GameLiterals::kSaveValuesRefusedMoreEnd;
    return line;
}
// Names a save copy whose optional section is cut short: one line, and a
// fault of the file, so a headless run ends with the damaged data's status.
// fromOlder tells whether the sections from the cut on were read from an
// older copy; aside, where the cut copy's bytes are kept.
void NameCutSection(const std::string& file, const std::string& cut, bool fromOlder, const std::string& aside)
{
    namespace L = GameLiterals;
    std::string rest = fromOlder ? L::kSaveSectionsFrom : L::kSaveSectionsLost;
    if (!aside.empty())
        rest += L::kSaveCopyKeptAs + aside;
    LogError({cut, L::kSaveSectionIn, file, L::kSaveSectionInEnd, rest});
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
                           TextEquals(mineRow->Name, row->Name);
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
    if (count.Field == L::kSaveCountOfStatNames || count.Field == L::kSaveCountOfTableRows)
        what += " '" + Shown(count.Key) + "'";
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

bool KeysCouldBeStored(SaveData* store)
{
    if (!KeysCouldBeStored(store->Ints) || !KeysCouldBeStored(store->Floats) || !KeysCouldBeStored(store->Strings) ||
        !KeysCouldBeStored(store->Stats) || !KeysCouldBeStored(store->HighScores))
        return false;
    for (int32_t i = 0; i < store->Stats->count; ++i)
    {
        StatValuesDictionary* names = store->Stats->ValueAt(i)->ByName;
        for (int32_t k = 0; k < names->count; ++k)
            if (!KeyCouldBeStored(names->KeyAt(k), true))
                return false;
    }
    // A row's name may be empty (it shows as the default name), but holds no
    // control character; its score is a number.
    for (int32_t i = 0; i < store->HighScores->count; ++i)
    {
        HighScoreTable* table = store->HighScores->ValueAt(i);
        HighScoreList* rows = table != nullptr ? table->Entries : nullptr;
        for (int32_t r = 0; rows != nullptr && r < ListCount(rows); ++r)
            if (HighScoreEntry* row = ListAt(rows, r);
                row == nullptr || !KeyCouldBeStored(row->Name, true) || !std::isfinite(row->Score))
                return false;
    }
    // A device the store was merged from always has a name (its identifier).
    for (int32_t i = 0; store->MergedDevices != nullptr && i < ListCount(store->MergedDevices); ++i)
        if (!KeyCouldBeStored(ListAt(store->MergedDevices, i), false))
            return false;
    return true;
}

// Reads a count of keyed four-byte values into the dictionary; an entry cut
// short is not kept.
template<class D, class V>
void ReadKeyedValues(D* into, SaveReader& reader, const char* part, V (SaveReader::*read)())
{
    for (int32_t n = reader.Count(1 + 4, part); n > 0 && !reader.Failed(); --n)
    {
        mrt::String* key = reader.Text();
        const V value = (reader.*read)();
        if (!reader.Failed())
            into->set_Item(key, value);
    }
}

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
    LogError({L::kSaveCountWrong, mismatch, L::kSaveSectionIn, file, L::kSaveSectionInEnd, rest});
    NoteDataFault(file.c_str(), (L::kSaveCountWrongFault + mismatch).c_str());
}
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
    copy.named = !reader.Failed() && TextEquals(mrt::StringNewLen(header.data(), header.size()), name);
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
    for (int32_t i = 0; i < raw->Floats->count; ++i)
        if (!FloatInRange(raw->Floats->ValueAt(i)))
            keys.push_back(ToUtf8(raw->Floats->KeyAt(i)));
    return keys;
}

// Gives the store the values of the keys given (read as their defaults, out
// of their range) that the older copy holds in their range, naming them in
// one line.
void TakeRefusedFloatsFrom(SaveData* store, SaveData* older, const std::vector<std::string>& keys)
{
    std::string taken;
    for (int32_t i = 0; i < older->Floats->count && !keys.empty(); ++i)
        if (const float value = older->Floats->ValueAt(i);
            FloatInRange(value) && std::find(keys.begin(), keys.end(), ToUtf8(older->Floats->KeyAt(i))) != keys.end())
        {
            store->Floats->set_Item(older->Floats->KeyAt(i), value);
            char text[32];
            std::snprintf(text, sizeof(text), "%g", double(value));
            taken += (taken.empty() ? "value '" : ", value '") + Shown(ToUtf8(older->Floats->KeyAt(i))) + "' " + text;
        }
    if (!taken.empty())
        LogError({GameLiterals::kSaveValuesFromOlder, Shown(ToUtf8(store->Name)), GameLiterals::kSeparator, taken});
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

int64_t SaveNow() { return s_Clock(); }
void SetSaveClock(SaveClockFn clock) { s_Clock = clock != nullptr ? clock : &SystemNow; }

// ---------------------------------------------------------------------------
// Records

StatValues* StatValues::New(int32_t amount)
{
    auto* v = static_cast<StatValues*>(mrt::ObjectNew(mrt::GetClass<StatValues>()));
    v->Total = v->RunBest = v->MaxSingle = v->RunTotal = amount;
    return v;
}

StatValues* StatValues::Copy(const StatValues* other)
{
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
    r->Overall = StatValues::New(0);
    r->ByName = NewDictionary<StatValuesDictionary>();
    return r;
}

StatRecord* StatRecord::Copy(const StatRecord* other)
{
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
    e->Submitted = false;
    return e;
}

int32_t HighScoreEntry::CompareTo(mrt::Object* other)
{
    auto* o = static_cast<HighScoreEntry*>(mrt::IsInstance(other, mrt::GetClass<HighScoreEntry>()));
    if (o == nullptr)
        return 1;
    if (o->Score > Score)
        return 1;
    if (o->Score < Score)
        return -1;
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

HighScoreTable* HighScoreTable::Copy(const HighScoreTable* other)
{
    HighScoreTable* t = New();
    for (int32_t i = 0; i < ListCount(other->Entries); ++i)
        ListAdd(t->Entries, ListAt(other->Entries, i));
    return t;
}

void HighScoreTable::SortAndTrim()
{
    HighScoreEntry** items = Entries->items->Items();
    std::stable_sort(items, items + Entries->size,
                     [](HighScoreEntry* a, HighScoreEntry* b) { return a->CompareTo(b) < 0; });
    ++Entries->version;
    // Of neighbours that compare equal the last one stays; the others are
    // dropped in one pass (one removal at a time would take quadratic time
    // over a long table of equal entries).
    int32_t kept = 0;
    for (int32_t i = 0; i < Entries->size; ++i)
        if (i + 1 == Entries->size || items[i]->CompareTo(items[i + 1]) != 0)
            items[kept++] = items[i];
    const int32_t count = std::min(kept, kMaxEntries);
    std::fill(items + count, items + Entries->size, nullptr);
    Entries->size = count;
}

// ---------------------------------------------------------------------------
// The store

SaveDataStatics& SaveData::Statics()
{
    mrt::Class* klass = mrt::GetClass<SaveData>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<SaveDataStatics>(klass);
}

void SaveData::StaticConstructor()
{
    mrt::StaticFields<SaveDataStatics>(mrt::GetClass<SaveData>())->EarliestCreated = kEarliestCreatedTicks;
}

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
    SaveData* s = New(other->Name);
    s->CreationMark = other->CreationMark;
    s->Created = other->Created;
    for (int32_t i = 0; i < other->Ints->count; ++i)
        s->Ints->set_Item(other->Ints->KeyAt(i), other->Ints->ValueAt(i));
    for (int32_t i = 0; i < other->Floats->count; ++i)
        s->Floats->set_Item(other->Floats->KeyAt(i), other->Floats->ValueAt(i));
    for (int32_t i = 0; i < other->Strings->count; ++i)
        s->Strings->set_Item(other->Strings->KeyAt(i), other->Strings->ValueAt(i));
    for (int32_t i = 0; i < ListCount(other->MergedDevices); ++i)
        ListAdd(s->MergedDevices, ListAt(other->MergedDevices, i));
    for (int32_t i = 0; i < other->Stats->count; ++i)
        s->Stats->set_Item(other->Stats->KeyAt(i), StatRecord::Copy(other->Stats->ValueAt(i)));
    for (int32_t i = 0; i < other->HighScores->count; ++i)
        s->HighScores->set_Item(other->HighScores->KeyAt(i), HighScoreTable::Copy(other->HighScores->ValueAt(i)));
    return s;
}

void SaveData::SetInt(mrt::String* key, int32_t value)
{
    int32_t held = 0;
    if (Ints->TryGetValue(key, held) && held == value)
        return;
    Ints->set_Item(key, value);
    ++Changes;
}

int32_t SaveData::GetIntOrDefault(mrt::String* key, int32_t defaultValue)
{
    int32_t value = 0;
    return Ints->TryGetValue(key, value) ? value : defaultValue;
}

void SaveData::SetFloat(mrt::String* key, float value)
{
    float held = 0.0f;
    if (Floats->TryGetValue(key, held) && held == value)
        return;
    Floats->set_Item(key, value);
    ++Changes;
}

float SaveData::GetFloat(mrt::String* key)
{
    float value = 0.0f;
    Floats->TryGetValue(key, value);
    return value;
}

void SaveData::SetString(mrt::String* key, mrt::String* text)
{
    SaveString held{};
    if (Strings->TryGetValue(key, held) && TextEquals(held.Text, text))
        return;
    Strings->set_Item(key, SaveString{text, SaveNow() - kFileTimeOffsetTicks});
    ++Changes;
}

mrt::String* SaveData::GetString(mrt::String* key)
{
    SaveString held{};
    if (Strings->TryGetValue(key, held) && held.Text != nullptr)
        return held.Text;
    return S("");
}

bool SaveData::HasKey(mrt::String* key)
{
    return Ints->ContainsKey(key) || Floats->ContainsKey(key) || Strings->ContainsKey(key);
}

void SaveData::DeleteKey(mrt::String* key)
{
    Changes += int32_t(Ints->Remove(key)) + int32_t(Floats->Remove(key)) + int32_t(Strings->Remove(key));
}

void SaveData::set_Coins(int32_t value)
{
    Coins = value;
    ++Changes;
}

mrt::String* SaveData::get_PlayerId() { return GetString(S(GameLiterals::kPlayerIdKey)); }
void SaveData::set_PlayerId(mrt::String* text) { SetString(S(GameLiterals::kPlayerIdKey), text); }

void SaveData::AddStat(mrt::String* key, mrt::String* name, int32_t amount)
{
    CheckKey(key);
    CheckKey(name);
    StatRecord* record = nullptr;
    if (Stats->TryGetValue(key, record))
        AddToStat(record->Overall, amount);
    else
    {
        record = StatRecord::New();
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

void SaveData::AddToStat(StatValues* values, int32_t amount)
{
    values->Total = SaturatingAdd(values->Total, amount);
    // The run total saturates like the total, so a long run cannot wrap it
    // into a negative best.
    values->RunTotal = SaturatingAdd(values->RunTotal, amount);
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
    if (name == nullptr || name->length == 0)
        return record->Overall;
    StatValues* values = nullptr;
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
    if (!HighScores->TryGetValue(key, table) || ListCount(table->Entries) < HighScoreTable::kMaxEntries)
        return true;
    for (int32_t i = 0; i < ListCount(table->Entries); ++i)
        if (score > ListAt(table->Entries, i)->Score)
            return true;
    return false;
}

HighScoreEntry* SaveData::AddHighScore(mrt::String* key, mrt::String* name, int32_t rankNumber, float score)
{
    HighScoreEntry* entry = HighScoreEntry::New(name, score, rankNumber);
    InsertHighScore(key, entry);
    return entry;
}

void SaveData::InsertHighScore(mrt::String* key, HighScoreEntry* entry)
{
    HighScoreTable* table = nullptr;
    if (!HighScores->TryGetValue(key, table))
    {
        table = HighScoreTable::New();
        HighScores->set_Item(key, table);
    }
    ListAdd(table->Entries, entry);
    table->SortAndTrim();
    ++Changes;
}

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
                table->SortAndTrim();
                ++Changes;
                break;
            }
    }
}

HighScoreList* SaveData::GetHighScores(mrt::String* key)
{
    HighScoreTable* table = nullptr;
    return HighScores->TryGetValue(key, table) ? table->Entries : nullptr;
}

bool SaveData::HasDevice(mrt::String* name)
{
    for (int32_t i = 0; i < ListCount(MergedDevices); ++i)
        if (TextEquals(ListAt(MergedDevices, i), name))
            return true;
    return false;
}

void SaveData::AddDevice(mrt::String* name)
{
    if (ListCount(MergedDevices) >= kMaxMergedDevices || HasDevice(name))
        return;
    ListAdd(MergedDevices, name);
    ++Changes;
}

void SaveData::Clear()
{
    set_Coins(0);
    Ints->Clear();
    Floats->Clear();
    Strings->Clear();
    Stats->Clear();
}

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

void SaveData::Merge(SaveData* other)
{
    if (other == nullptr)
        mrt::RaiseNullReference();
    for (int32_t i = 0; i < other->Ints->count; ++i)
    {
        int32_t held = 0;
        const int32_t v = other->Ints->ValueAt(i);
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
        for (int32_t k = 0; k < ListCount(theirs->Entries); ++k)
            ListAdd(mine->Entries, ListAt(theirs->Entries, k));
        mine->SortAndTrim();
    }
    // The names held (and this store's own) are looked up in a set, so a
    // merge of long lists takes time in proportion to their lengths; the
    // list stops at its bound.
    std::unordered_set<std::u16string_view> listed;
    listed.reserve(size_t(ListCount(MergedDevices)) + 1);
    listed.insert(Units(Name));
    for (int32_t i = 0; i < ListCount(MergedDevices); ++i)
        listed.insert(Units(ListAt(MergedDevices, i)));
    for (int32_t i = 0; i < ListCount(other->MergedDevices) && ListCount(MergedDevices) < kMaxMergedDevices; ++i)
    {
        mrt::String* name = ListAt(other->MergedDevices, i);
        if (listed.insert(Units(name)).second)
        {
            ListAdd(MergedDevices, name);
            ++Changes;
        }
    }
    if (other->Created < Created)
    {
        Created = other->Created;
        ++Changes;
    }
    if (other->CreationMark < CreationMark)
    {
        CreationMark = other->CreationMark;
        ++Changes;
    }
}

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
    if (!player.empty())
        line += std::string(L::kDescribePlayer) + player + L::kDescribeSeparator;
    line += std::string(L::kDescribeGeneration) + ToUtf8(GetString(S(L::kDeviceGenerationKey))) + L::kDescribeSeparator;
    return mrt::StringNewLen(line.data(), line.size());
}

// ---------------------------------------------------------------------------
// The file
//
// After unscrambling: the store name's UTF-8 bytes; coins; the ints, floats
// and texts (count, then the entries); then the optional sections, each
// present when at least 4 bytes remain: statistics, high scores, merged
// devices, and the closing block (creation mark, then the creation time as a
// file time when 8 more bytes remain).

int64_t SaveData::WriteBody(SaveWriter& w)
{
    w.Utf8(ToUtf8(Name));
    w.Int32(Coins);
    w.Int32(Ints->count);
    for (int32_t i = 0; i < Ints->count; ++i)
    {
        w.Text(Ints->KeyAt(i));
        w.Int32(Ints->ValueAt(i));
    }
    w.Int32(Floats->count);
    for (int32_t i = 0; i < Floats->count; ++i)
    {
        w.Text(Floats->KeyAt(i));
        w.Float(Floats->ValueAt(i));
    }
    w.Int32(Strings->count);
    for (int32_t i = 0; i < Strings->count; ++i)
    {
        w.Text(Strings->KeyAt(i));
        w.Text(Strings->ValueAt(i).Text);
        w.Int64(Strings->ValueAt(i).Time);
    }
    w.Int32(Stats->count);
    for (int32_t i = 0; i < Stats->count; ++i)
    {
        StatRecord* record = Stats->ValueAt(i);
        w.Text(Stats->KeyAt(i));
        w.Int32(record->Overall->Total);
        w.Int32(record->Overall->RunBest);
        w.Int32(record->Overall->MaxSingle);
        w.Int32(record->ByName->count);
        for (int32_t k = 0; k < record->ByName->count; ++k)
        {
            StatValues* v = record->ByName->ValueAt(k);
            w.Text(record->ByName->KeyAt(k));
            w.Int32(v->Total);
            w.Int32(v->RunBest);
            w.Int32(v->MaxSingle);
        }
    }
    w.Int32(HighScores->count);
    for (int32_t i = 0; i < HighScores->count; ++i)
    {
        HighScoreList* entries = HighScores->ValueAt(i)->Entries;
        w.Text(HighScores->KeyAt(i));
        w.Int32(ListCount(entries));
        for (int32_t k = 0; k < ListCount(entries); ++k)
        {
            HighScoreEntry* e = ListAt(entries, k);
            w.Text(e->Name);
            w.Float(e->Score);
            w.Int32(e->RankNumber);
            w.Bool(e->Submitted);
        }
    }
    w.Int32(ListCount(MergedDevices));
    for (int32_t i = 0; i < ListCount(MergedDevices); ++i)
        w.Text(ListAt(MergedDevices, i));
    w.Int32(CreationMark);
    w.Int64(Created - kFileTimeOffsetTicks);
    return int64_t(w.Bytes().size());
}

bool SaveData::ReadBody(SaveData* store, SaveReader& r, SaveSection* cutAt, std::string* cut, SaveSection* endsBefore)
{
    namespace L = GameLiterals;
    // None only once the closing block is read whole.
    if (endsBefore != nullptr)
        *endsBefore = SaveSection::Closing;
    SaveSection cutHere = SaveSection::None;
    std::string why;
    if (cutAt == nullptr)
    {
        cutAt = &cutHere;
        cut = &why;
    }
    *cutAt = SaveSection::None;
    if (cut != nullptr)
        cut->clear();
    // A cut section without a caller to name it is logged.
    auto tell = [&](SaveSection section, const std::string& line) {
        *cutAt = section;
        if (cut == &why)
            LogError({line});
        else if (cut != nullptr)
            *cut = line;
    };
    store->CreationMark = 0;
    store->Created = kDefaultCreatedTicks;
    // A damaged file names the part that failed in cut.
    auto damaged = [&](const char* part) {
        if (cut != nullptr && cut != &why)
            *cut = part;
        return false;
    };
    store->Coins = r.Int32();
    if (r.Failed())
        return damaged(L::kSavePartCoins);

    // The sections after the coins. Every build writes the ints, floats and
    // texts; a file of an older build ends where a later section would
    // start. A count that no build writes damages the file; an entry cut
    // short by the file's end ends the reading there (where the next section
    // starts is not known). The entries read whole are kept, as are the
    // whole rows and names of the entry the cut falls in. The smallest entry
    // of each list: a text is at least its length byte.
    struct Section
    {
        SaveSection which;
        const char* error;
        const char* part;
        int32_t most; // the most entries a count of the section holds
        bool optional;
        void (*read)(SaveData*, SaveReader&);
        void (*take)(SaveData* store, SaveData* from);
    };
    static const Section kSections[] = {
        {SaveSection::Ints, L::kSaveIntsUnreadable, L::kSavePartInts, kMaxStoredValues, false,
         [](SaveData* s, SaveReader& rd) { ReadKeyedValues(s->Ints, rd, L::kSavePartInts, &SaveReader::Int32); },
         [](SaveData* s, SaveData* from) { s->Ints = from->Ints; }},
        {SaveSection::Floats, L::kSaveFloatsUnreadable, L::kSavePartFloats, kMaxStoredValues, false,
         [](SaveData* s, SaveReader& rd) { ReadKeyedValues(s->Floats, rd, L::kSavePartFloats, &SaveReader::Float); },
         [](SaveData* s, SaveData* from) { s->Floats = from->Floats; }},
        {SaveSection::Texts, L::kSaveTextsUnreadable, L::kSavePartTexts, kMaxStoredValues, false,
         [](SaveData* s, SaveReader& rd) {
             for (int32_t n = rd.Count(1 + 1 + 8, L::kSavePartTexts); n > 0 && !rd.Failed(); --n)
             {
                 mrt::String* key = rd.Text();
                 mrt::String* text = rd.Text();
                 const int64_t time = rd.Int64();
                 if (!rd.Failed())
                     s->Strings->set_Item(key, SaveString{text, time});
             }
         },
         [](SaveData* s, SaveData* from) { s->Strings = from->Strings; }},
        {SaveSection::Statistics, L::kSaveStatsUnreadable, L::kSavePartStats, kMaxStatRecords, true,
         [](SaveData* s, SaveReader& rd) {
             const int32_t n = rd.Count(1 + 12 + 4, L::kSavePartStats);
             for (int32_t i = 0; i < n && !rd.Failed(); ++i)
             {
                 mrt::String* key = rd.Text();
                 StatRecord* record = StatRecord::New();
                 record->Overall->Total = rd.Int32();
                 record->Overall->RunBest = rd.Int32();
                 record->Overall->MaxSingle = rd.Int32();
                 if (rd.Failed())
                     break;
                 const int32_t m = rd.Count(1 + 12, L::kSaveCountOfStatNames, key);
                 for (int32_t k = 0; k < m && !rd.Failed(); ++k)
                 {
                     mrt::String* name = rd.Text();
                     StatValues* v = StatValues::New(0);
                     v->Total = rd.Int32();
                     v->RunBest = rd.Int32();
                     v->MaxSingle = rd.Int32();
                     if (!rd.Failed())
                         record->ByName->set_Item(name, v);
                 }
                 s->Stats->set_Item(key, record);
             }
         },
         [](SaveData* s, SaveData* from) { s->Stats = from->Stats; }},
        {SaveSection::HighScores, L::kSaveHighScoresUnreadable, L::kSavePartHighScores,
         std::max(kMaxHighScoreTables, HighScoreTable::kMaxEntries), true,
         [](SaveData* s, SaveReader& rd) {
             const int32_t n = rd.Count(1 + 4, L::kSavePartHighScores);
             for (int32_t i = 0; i < n && !rd.Failed(); ++i)
             {
                 mrt::String* key = rd.Text();
                 if (rd.Failed())
                     break;
                 HighScoreTable* table = HighScoreTable::New();
                 const int32_t m = rd.Count(1 + 4 + 4 + 1, L::kSaveCountOfTableRows, key);
                 for (int32_t k = 0; k < m && !rd.Failed(); ++k)
                 {
                     mrt::String* name = NameOrEmpty(rd.Text());
                     HighScoreEntry* e = HighScoreEntry::New(name, rd.Float(), 0);
                     e->RankNumber = rd.Int32();
                     e->Submitted = rd.Bool();
                     if (!rd.Failed())
                         ListAdd(table->Entries, e);
                 }
                 s->HighScores->set_Item(key, table);
             }
         },
         [](SaveData* s, SaveData* from) { s->HighScores = from->HighScores; }},
        {SaveSection::Devices, L::kSaveDevicesUnreadable, L::kSavePartDevices, kMaxMergedDevices, true,
         [](SaveData* s, SaveReader& rd) {
             const int32_t n = rd.Count(1, L::kSavePartDevices);
             for (int32_t i = 0; i < n && !rd.Failed(); ++i)
             {
                 mrt::String* name = rd.Text();
                 if (!rd.Failed())
                     ListAdd(s->MergedDevices, name);
             }
         },
         [](SaveData* s, SaveData* from) { s->MergedDevices = from->MergedDevices; }},
    };
    for (const Section& section : kSections)
    {
        if (section.optional && r.Remaining() == 0)
        {
            if (endsBefore != nullptr)
                *endsBefore = section.which;
            return true;
        }
        const size_t start = r.Position();
        section.read(store, r);
        if (!r.Failed())
            continue;
        std::string error = r.Error();
        // A section every build writes is cut only where its entries run
        // into the file's end with keys the game could have stored.
        if (!section.optional && error != SaveReader::kPastTheEnd && error != SaveReader::kCountDoesNotFit)
            return damaged(section.part);
        if (!section.optional && error == SaveReader::kPastTheEnd && !KeysCouldBeStored(store))
            return damaged(section.part);
        // A count the bytes left cannot hold is damage, unless the file
        // ends early: then the count is one a build writes, and its entries,
        // read as far as the file holds them, run into the file's end with
        // keys the game could have stored.
        if (error == SaveReader::kCountDoesNotFit)
        {
            SaveReader rest = r.From(start);
            rest.ReadCountsPastEnd(section.most);
            SaveData* held = New(store->Name);
            section.read(held, rest);
            if (!rest.Failed() || rest.Error() != SaveReader::kPastTheEnd || !KeysCouldBeStored(held))
                return damaged(section.part);
            section.take(store, held);
            error = rest.Error();
        }
        tell(section.which, std::string(section.error) + error);
        return true;
    }
    // The closing block: a file without one is an older build's; one that
    // ends partway into it was cut.
    if (r.Remaining() == 0)
        return true;
    const int32_t mark = r.Int32();
    if (!r.Failed())
        store->CreationMark = mark;
    const int64_t fileTime = r.Int64();
    if (r.Failed())
    {
        tell(SaveSection::Closing, std::string(L::kSaveClosingUnreadable) + r.Error());
        return true;
    }
    if (fileTime < 0 || fileTime > kMaxDateTimeTicks - kFileTimeOffsetTicks)
    {
        tell(SaveSection::Closing, std::string(L::kSaveClosingUnreadable) + "Not a valid Win32 FileTime.");
        return true;
    }
    store->Created = fileTime + kFileTimeOffsetTicks;
    if (endsBefore != nullptr)
        *endsBefore = SaveSection::None;
    return true;
}

void SaveData::Scramble(mrt::String* name, uint8_t* bytes, size_t length)
{
    if (name == nullptr)
        mrt::RaiseNullReference();
    const int32_t n = name->length;
    if (n == 0)
        return;
    int32_t p = n * kScrambleStartNumerator / kScrambleStartDenominator;
    for (size_t i = 0; i < length; ++i)
    {
        bytes[i] ^= uint8_t(name->chars[p] & 0xFF);
        p = p + kScrambleStride < n ? p + kScrambleStride : 0;
    }
}

void SaveData::Save(bool toCloud)
{
    FileStore* store = FileStore::get_Instance();
    if (store == nullptr)
    {
        LogError({GameLiterals::kSaveFailed, Shown(ToUtf8(Name)), GameLiterals::kSeparator, GameLiterals::kNoFileStore});
        return;
    }
    SaveWriter writer;
    WriteBody(writer);
    std::vector<uint8_t>& body = writer.Bytes();
    Scramble(Name, body.data(), body.size());
    Bytes* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(body.size()));
    std::memcpy(bytes->Items(), body.data(), body.size());
    mrt::String* fileName = Join({ToUtf8(Name), GameLiterals::kSaveExtension});
    const bool written = FileStore::CallWrite(store, fileName, bytes, toCloud, &FileTime, &ToCloud);
    // A failed write keeps the changes, so the next save tries again.
    if (written)
        Changes = 0;
    if (written && s_WrittenListener != nullptr)
        s_WrittenListener(this);
    ToCloud = toCloud;
}

SaveData* SaveData::Load(mrt::String* name, bool preferLocal)
{
    FileStore* store = FileStore::get_Instance();
    if (store == nullptr)
    {
        LogError({GameLiterals::kLoadFailed, Shown(ToUtf8(name)), GameLiterals::kSeparator, GameLiterals::kNoFileStore});
        return nullptr;
    }
    int64_t time = 0;
    bool flag = false;
    Bytes* bytes = FileStore::CallRead(store, Join({ToUtf8(name), GameLiterals::kSaveExtension}), preferLocal,
                                       &time, &flag);
    if (bytes == nullptr)
        return nullptr;
    return Parse(name, bytes, time, flag);
}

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
        LogError({GameLiterals::kLoadFailed, Shown(ToUtf8(name)), GameLiterals::kSeparator, GameLiterals::kNoFileStore});
        return nullptr;
    }
    mrt::String* file = Join({ToUtf8(name), GameLiterals::kSaveExtension});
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
                    const std::string olderFile = path != nullptr ? ios::ShownPath(ToUtf8(path)) : Shown(ToUtf8(file));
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
                    NameMendedCount(path != nullptr ? ios::ShownPath(ToUtf8(path)) : Shown(ToUtf8(file)), mended,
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
            cutCopyFile = Shown(ToUtf8(file));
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
            LogError({GameLiterals::kSaveCopyRefused, ios::ShownPath(path != nullptr ? ToUtf8(path) : ToUtf8(file)),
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
        LogError({GameLiterals::kSaveCopyRefused, ios::ShownPath(ToUtf8(path)), GameLiterals::kSeparator, reason,
                  GameLiterals::kSaveCopyKeptAs, ios::ShownPath(ToUtf8(aside))});
        NoteDataFault(ToUtf8(path).c_str(),
                      (GameLiterals::kSaveCopyDamagedFault + reason + GameLiterals::kSaveCopyKeptAs +
                       ios::ShownPath(ToUtf8(aside)))
                          .c_str());
        setAside = true;
    }
    return finish(cutCopy, false);
}

namespace
{
// The running tally's counts by kind (SaveRefusalTally); none runs when null.
std::map<std::string, int64_t>* g_RefusalCounts = nullptr;
// The lines given in full for each kind.
constexpr int64_t kRefusalsTold = 3;

// The kind of a refusal reason: its fixed leading text.
std::string RefusalKind(const std::string& reason)
{
    for (const char* kind : {GameLiterals::kSaveHeaderMismatch, GameLiterals::kSaveDamaged})
        if (reason.rfind(kind, 0) == 0)
            return kind;
    return reason;
}
} // namespace

SaveRefusalTally::SaveRefusalTally()
{
    m_Owns = g_RefusalCounts == nullptr;
    if (m_Owns)
        g_RefusalCounts = new std::map<std::string, int64_t>();
}

SaveRefusalTally::~SaveRefusalTally()
{
    if (!m_Owns)
        return;
    delete g_RefusalCounts;
    g_RefusalCounts = nullptr;
}

void SaveRefusalTally::Finish()
{
    if (!m_Owns || g_RefusalCounts == nullptr)
        return;
    m_Owns = false;
    std::map<std::string, int64_t> counts;
    counts.swap(*g_RefusalCounts);
    delete g_RefusalCounts;
    g_RefusalCounts = nullptr;
    for (const auto& [kind, count] : counts)
    {
        if (count <= kRefusalsTold)
            continue;
        std::string what = kind;
        while (!what.empty() && (what.back() == ' ' || what.back() == ':'))
            what.pop_back();
        LogError({std::to_string(count - kRefusalsTold), GameLiterals::kSaveRefusalsCounted, what});
    }
}

bool SaveRefusalTally::Tell(const std::string& kind)
{
    return g_RefusalCounts == nullptr || ++(*g_RefusalCounts)[kind] <= kRefusalsTold;
}

SaveData* SaveData::Parse(mrt::String* name, mrt::ArrayOf<uint8_t>* bytes, int64_t time, bool flag)
{
    std::string reason;
    SaveData* store = ParseOrExplain(name, bytes, time, flag, &reason);
    if (store == nullptr && SaveRefusalTally::Tell(RefusalKind(reason)))
        LogError({reason});
    return store;
}

SaveData* SaveData::ParseOrExplain(mrt::String* name, mrt::ArrayOf<uint8_t>* bytes, int64_t time, bool flag,
                                   std::string* reason, SaveSection* cutAt, std::string* cut, std::string* mended,
                                   SaveSection* endsBefore)
{
    if (mended != nullptr)
        mended->clear();
    if (name == nullptr || bytes == nullptr)
        mrt::RaiseNullReference();
    Scramble(name, bytes->Items(), size_t(bytes->Length()));
    SaveReader reader(bytes->Items(), size_t(bytes->Length()));
    const std::string expected = ToUtf8(name);
    const std::string header = reader.Utf8(expected.size());
    // The header compares as decoded text, so a bad sequence never matches.
    mrt::String* decoded = mrt::StringNewLen(header.data(), header.size());
    if (reader.Failed() || !TextEquals(decoded, name))
    {
        // The line shows the header's bytes as they are (after the
        // unscrambling), whatever they are: a file shorter than the header
        // shows what it holds and says where it ends.
        const size_t length = size_t(bytes->Length());
        const std::string held = reader.Failed()
                                     ? std::string(reinterpret_cast<const char*>(bytes->Items()), length)
                                     : header;
        *reason = GameLiterals::kSaveHeaderMismatch + Shown(expected) + GameLiterals::kSeparator + Shown(held, true);
        if (reader.Failed())
            *reason += GameLiterals::kSaveHeaderCut + std::to_string(length) + GameLiterals::kSaveHeaderCutEnd;
        return nullptr;
    }
    SaveData* store = New(name);
    SaveSection cutHere = SaveSection::None;
    std::string cutLine;
    const size_t bodyAt = reader.Position();
    std::vector<SaveCountRead> counts;
    reader.RecordCounts(&counts);
    SaveSection endsHere = SaveSection::Closing;
    bool read = ReadBody(store, reader, &cutHere, &cutLine, &endsHere);
    reader.RecordCounts(nullptr);
    // A read that does not end with the file's last byte may have met a
    // count that does not match its entries (see MendCount).
    std::string mismatch;
    if (!read || cutHere != SaveSection::None || reader.Remaining() != 0)
        if (SaveData* whole =
                MendCount(name, bytes->Items() + bodyAt, size_t(bytes->Length()) - bodyAt, counts, &mismatch))
        {
            store = whole;
            read = true;
            cutHere = SaveSection::None;
            endsHere = SaveSection::None;
            cutLine.clear();
        }
    if (!read)
    {
        *reason = GameLiterals::kSaveDamaged + Shown(expected) + GameLiterals::kSeparator + cutLine +
                  GameLiterals::kSeparator + reader.Error();
        return nullptr;
    }
    store->FileTime = time;
    store->ToCloud = flag;
    store->Changes = 0;
    if (endsBefore != nullptr)
        *endsBefore = endsHere;
    if (cutAt != nullptr)
    {
        *cutAt = cutHere;
        if (cut != nullptr)
            *cut = cutLine;
    }
    else if (cutHere != SaveSection::None)
        NameCutSection(Shown(expected + GameLiterals::kSaveExtension), cutLine, false, std::string());
    if (!mismatch.empty())
    {
        if (mended != nullptr)
            *mended = mismatch;
        else
            NameMendedCount(Shown(expected + GameLiterals::kSaveExtension), mismatch, std::string());
        // The next save writes the counts the file holds.
        store->Changes = 1;
    }
    // Values out of their range take their defaults, and the rest of the
    // store is kept. The line is given once a run (the same file is read
    // again when it is merged), and the store counts as changed, so that its
    // next save writes the defaults over the refused values.
    store->RefuseValuesOutOfRange();
    return store;
}

void SaveData::SetRankCount(int32_t count) { s_RankCount = std::max(count, 0); }
int32_t SaveData::GetRankCount() { return s_RankCount; }

void SaveData::RefuseValuesOutOfRange()
{
    std::vector<std::string> refused;
    RefuseOutOfRange(this, &refused);
    if (refused.empty())
        return;
    // Such values are damage of the file: noted, so a headless run ends
    // with the damaged data's status.
    const std::string name = ToUtf8(Name);
    NoteDataFault(Shown(name + GameLiterals::kSaveExtension).c_str(), "holds values out of their range");
    LogOutputOnce(RefusedValuesLine(name, refused).c_str(),
                  QuarnEngine::DebugLogMode(QuarnEngine::kDebugLevelError) | LogModeNoStackTrace, 0);
    Changes = std::max(Changes, 1);
}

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
    c.Field("RunTotal", &StatValues::RunTotal, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Method<&StatValues::New>("New");
    c.Method<&StatValues::Copy>("Copy");
}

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
    c.Method<static_cast<void (SaveData::*)(mrt::String*, mrt::String*)>(&SaveData::MigrateUnlock)>("MigrateUnlock");
    c.Method<static_cast<void (SaveData::*)(mrt::String*)>(&SaveData::MigrateUnlock)>("MigrateUnlock");
    c.Method<&SaveData::MigrateHighScoreFile>("MigrateHighScoreFile");
    c.Method<&SaveData::MigrateHighScoreFiles>("MigrateHighScoreFiles");
    c.Method<&SaveData::Load>("Load");
    c.Method<&SaveData::Parse>("Parse");
}
} // namespace Game
