// The save file: the bytes a store is written as (scrambled with its name),
// the reading of them section by section, the writes and reads through the
// file store, and the refusal lines of copies that cannot be read. What a
// load does with a damaged copy (values out of their range, a count that does
// not match its entries, sections cut short) is in SaveFileRepairs.cpp.
#include "game/services/SaveData.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/services/FileStore.h"
#include "game/services/SaveDataInternal.h"
#include "game/services/SaveStream.h"
#include "serialize/DataFaults.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace Game
{
namespace
{
// A file without the closing block was made before the block existed.
constexpr int64_t kDefaultCreatedTicks = DateTicks(2012, 4, 26);

// The scramble starts at this fraction of the name and steps by this stride.
constexpr int32_t kScrambleStartNumerator = 1;
constexpr int32_t kScrambleStartDenominator = 3;
constexpr int32_t kScrambleStride = 5;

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
} // namespace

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
            SaveLogError({line});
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
    // Damage inside a section (a count or a length no build writes, or
    // entries with keys no build writes) costs what was read from there on,
    // as a cut does: every section read whole before it is kept, and the
    // damaged one and those after it read as none (a load takes them from
    // the older copy). A length read wrong reads the bytes after it as keys
    // and throws the reading out of line until it fails, in a later section
    // or at the file's end: the damage lies in the first section whose keys
    // show it, else in the one where the read failed.
    constexpr size_t kSectionCount = std::size(kSections);
    auto damagedFrom = [&](size_t failed, const std::string& error) {
        size_t at = failed;
        for (size_t k = 0; k < failed && at == failed; ++k)
            if (!SectionKeysCouldBeStored(store, kSections[k].which))
                at = k;
        SaveData* none = New(store->Name);
        for (size_t k = std::min(at, kSectionCount); k < kSectionCount; ++k)
            kSections[k].take(store, none);
        const std::string why = at == failed ? error : std::string(L::kSaveKeyNotStored);
        if (at < kSectionCount)
            tell(kSections[at].which, kSections[at].error + why);
        else
            tell(SaveSection::Closing, L::kSaveClosingUnreadable + why);
        return true;
    };
    for (size_t i = 0; i < kSectionCount; ++i)
    {
        const Section& section = kSections[i];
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
        // A section is cut short only where its entries run into the file's
        // end, every key read so far one the game could have stored. A count
        // the bytes left cannot hold is damage, unless the file ends early:
        // then the count is one a build writes, and its entries, read as far
        // as the file holds them, run into the file's end.
        bool cutShort = error == SaveReader::kPastTheEnd;
        if (error == SaveReader::kCountDoesNotFit)
        {
            SaveReader rest = r.From(start);
            rest.ReadCountsPastEnd(section.most);
            SaveData* held = New(store->Name);
            section.read(held, rest);
            if (rest.Failed() && rest.Error() == SaveReader::kPastTheEnd && KeysCouldBeStored(held))
            {
                section.take(store, held);
                error = rest.Error();
                cutShort = true;
            }
        }
        if (!cutShort || !KeysCouldBeStored(store))
            return damagedFrom(i, error);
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
        if (!KeysCouldBeStored(store))
            return damagedFrom(kSectionCount, r.Error());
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
        SaveLogError({GameLiterals::kSaveFailed, SaveShown(ToUtf8(Name)), GameLiterals::kSeparator, GameLiterals::kNoFileStore});
        return;
    }
    SaveWriter writer;
    WriteBody(writer);
    std::vector<uint8_t>& body = writer.Bytes();
    Scramble(Name, body.data(), body.size());
    Bytes* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(body.size()));
    std::memcpy(bytes->Items(), body.data(), body.size());
    mrt::String* fileName = SaveJoin({ToUtf8(Name), GameLiterals::kSaveExtension});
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
        SaveLogError({GameLiterals::kLoadFailed, SaveShown(ToUtf8(name)), GameLiterals::kSeparator, GameLiterals::kNoFileStore});
        return nullptr;
    }
    int64_t time = 0;
    bool flag = false;
    Bytes* bytes = FileStore::CallRead(store, SaveJoin({ToUtf8(name), GameLiterals::kSaveExtension}), preferLocal,
                                       &time, &flag);
    if (bytes == nullptr)
        return nullptr;
    return Parse(name, bytes, time, flag);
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
        SaveLogError({std::to_string(count - kRefusalsTold), GameLiterals::kSaveRefusalsCounted, what});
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
        SaveLogError({reason});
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
    if (reader.Failed() || !SaveTextEquals(decoded, name))
    {
        // The line shows the header's bytes as they are (after the
        // unscrambling), whatever they are: a file shorter than the header
        // shows what it holds and says where it ends.
        const size_t length = size_t(bytes->Length());
        const std::string held = reader.Failed()
                                     ? std::string(reinterpret_cast<const char*>(bytes->Items()), length)
                                     : header;
        *reason = GameLiterals::kSaveHeaderMismatch + SaveShown(expected) + GameLiterals::kSeparator + SaveShown(held, true);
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
        *reason = GameLiterals::kSaveDamaged + SaveShown(expected) + GameLiterals::kSeparator + cutLine +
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
        NameCutSection(SaveShown(expected + GameLiterals::kSaveExtension), cutLine, false, std::string());
    if (!mismatch.empty())
    {
        if (mended != nullptr)
            *mended = mismatch;
        else
            NameMendedCount(SaveShown(expected + GameLiterals::kSaveExtension), mismatch, std::string());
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
} // namespace Game
