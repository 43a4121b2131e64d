#pragma once
// The saved-progress store: coins, int, float and text values under keys,
// statistics, high-score tables and the names of merged devices, with change
// counting, the merge rules that combine the stores of several devices, and
// the store's scrambled binary file.
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtDictionary.h"
#include <string>
#include <vector>

namespace Game
{
struct Goal;
struct ItemGroup;
struct ItemManager;

// A text value with the moment of its last change as a file time.
struct SaveString
{
    mrt::String* Text;
    int64_t Time;
};

struct StatValues : mrt::Object
{
    int32_t Total;
    int32_t RunBest;
    int32_t MaxSingle;
    int32_t RunTotal;

    static StatValues* New(int32_t amount);
    static StatValues* Copy(const StatValues* other);
};

using StatValuesDictionary = mrt::corlib::Dictionary<mrt::String*, StatValues*>;

struct StatRecord : mrt::Object
{
    StatValues* Overall;
    StatValuesDictionary* ByName;

    static StatRecord* New();
    static StatRecord* Copy(const StatRecord* other);
};

struct HighScoreEntry : mrt::Object
{
    mrt::String* Name;
    float Score;
    int32_t RankNumber;
    bool Submitted;

    static HighScoreEntry* New(mrt::String* name, float score, int32_t rankNumber);
    // Negative: this one goes first. Best score first, then the greater name,
    // then the higher rank number.
    int32_t CompareTo(mrt::Object* other);
    // The answer of the game service to the entry's score: sent entries are
    // marked so that they are not sent again.
    void OnReported(bool success)
    {
        if (success)
            Submitted = true;
    }
};

using HighScoreList = mrt::corlib::List<HighScoreEntry*>;

struct HighScoreTable : mrt::Object
{
    HighScoreList* Entries;

    static constexpr int32_t kMaxEntries = 5;
    static HighScoreTable* New();
    // A new table holding the same entry objects.
    static HighScoreTable* Copy(const HighScoreTable* other);
    void SortAndTrim();
};

using IntDictionary = mrt::corlib::Dictionary<mrt::String*, int32_t>;
using FloatDictionary = mrt::corlib::Dictionary<mrt::String*, float>;
using SaveStringDictionary = mrt::corlib::Dictionary<mrt::String*, SaveString>;
using StatDictionary = mrt::corlib::Dictionary<mrt::String*, StatRecord*>;
using HighScoreDictionary = mrt::corlib::Dictionary<mrt::String*, HighScoreTable*>;
using NameList = mrt::corlib::List<mrt::String*>;

struct SaveDataStatics
{
    int64_t EarliestCreated; // ticks
};

// The sections of a save file after its coins, in their order (from the
// statistics on, a file of an older build may end before any of them). A
// section cut short (an entry that runs past the file's end) hides where
// the ones after it start: the file holds none of them from there on.
enum class SaveSection : int32_t
{
    Ints,
    Floats,
    Texts,
    Statistics,
    HighScores,
    Devices,
    Closing,
    None
};

struct SaveData : mrt::Object
{
    mrt::String* Name;
    int32_t Coins;
    IntDictionary* Ints;
    FloatDictionary* Floats;
    SaveStringDictionary* Strings;
    StatDictionary* Stats;
    HighScoreDictionary* HighScores;
    NameList* MergedDevices;
    int32_t CreationMark;
    int64_t Created; // ticks
    int32_t Changes;
    bool ToCloud;
    int64_t FileTime; // ticks

    // The most device names a store keeps: far more than share one player's
    // account; a file that lists more is damaged.
    static constexpr int32_t kMaxMergedDevices = 1000;

    static SaveDataStatics& Statics();
    static void StaticConstructor();

    // The number of the game's ranks, which a high score's rank number names
    // (from 1 on); 0 while no rank list has been read, when any number from
    // 1 on is kept. Told by the rank list once it is read.
    static void SetRankCount(int32_t count);
    static int32_t GetRankCount();
    // The int keys that hold a count (a stock of items): one below 0 is no
    // count, and is refused as out of its range. Told by the code that keeps
    // the count; returns whether the key was new.
    static bool KeepCountKey(mrt::String* key);
    static const std::vector<std::string>& CountKeys();
    // Gives the values of a loaded store outside their range their defaults,
    // naming them once as damage of the store's file (a store loaded before
    // the rank count was known is checked again against it).
    void RefuseValuesOutOfRange();

    static SaveData* New(mrt::String* name);
    static SaveData* Copy(SaveData* other);

    // Values.
    void SetInt(mrt::String* key, int32_t value);
    int32_t GetInt(mrt::String* key) { return GetIntOrDefault(key, 0); }
    int32_t GetIntOrDefault(mrt::String* key, int32_t defaultValue);
    void SetFloat(mrt::String* key, float value);
    float GetFloat(mrt::String* key);
    void SetString(mrt::String* key, mrt::String* text);
    mrt::String* GetString(mrt::String* key);
    bool HasKey(mrt::String* key);
    void DeleteKey(mrt::String* key);
    int32_t get_Coins() const { return Coins; }
    void set_Coins(int32_t value);
    mrt::String* get_PlayerId();
    void set_PlayerId(mrt::String* text);

    // Statistics.
    void AddStat(mrt::String* key, mrt::String* name, int32_t amount);
    static void AddToStat(StatValues* values, int32_t amount);
    StatValues* FindStat(mrt::String* key, mrt::String* name);
    int32_t GetStatTotal(mrt::String* key, mrt::String* name);
    int32_t GetStatRunBest(mrt::String* key, mrt::String* name);
    int32_t GetStatMaxSingle(mrt::String* key, mrt::String* name);
    void ClearStats();
    void ResetRunStats();

    // High scores.
    bool IsHighScore(mrt::String* key, float score);
    HighScoreEntry* AddHighScore(mrt::String* key, mrt::String* name, int32_t rankNumber, float score);
    void InsertHighScore(mrt::String* key, HighScoreEntry* entry);
    // An entry of the tables was edited in place (the entries are shared
    // with the screens that name them): each table that holds it is sorted
    // again and the store counts the change, so the next save writes it.
    // Nothing changes for an entry no table holds.
    void NoteHighScoreEdited(HighScoreEntry* entry);
    HighScoreList* GetHighScores(mrt::String* key);
    HighScoreDictionary* get_HighScoreTables() { return HighScores; }

    // Devices and the whole store.
    void AddDevice(mrt::String* name);
    bool HasDevice(mrt::String* name);
    bool get_IsDirty() const { return Changes > 0; }
    void Clear();
    void Merge(SaveData* other);
    void MergeStatValues(StatValues* mine, StatValues* theirs);
    mrt::String* get_FileName() { return Name; }
    void set_FileName(mrt::String* value) { Name = value; }
    int64_t get_Created() const { return Created; }
    void set_Created(int64_t value) { Created = value; }
    int64_t get_FileTime() const { return FileTime; }
    void set_FileTime(int64_t value) { FileTime = value; }
    bool get_ToCloud() const { return ToCloud; }
    void set_ToCloud(bool value) { ToCloud = value; }
    mrt::String* ToString() { return Name; }
    mrt::String* Describe();

    // Moving older progress in (SaveMigration.cpp): player preferences, goal
    // states, item selections and unlock flags, and older high-score files.
    // A moved preference is deleted and a folded file moved to its backup
    // name, so nothing is moved twice. Nothing in the game calls these yet.
    void MigrateInt(mrt::String* key);
    void MigrateFloat(mrt::String* key);
    void MigrateString(mrt::String* key);
    void ExportString(mrt::String* key);
    void MigrateGoal(Goal* goal);
    void MigrateGroup(ItemGroup* group);
    void MigrateItems(ItemManager* manager);
    void MigrateUnlock(mrt::String* key, mrt::String* name);
    void MigrateUnlock(mrt::String* key) { MigrateUnlock(key, key); }
    void MigrateHighScoreFile(mrt::String* base, mrt::String* key);
    void MigrateHighScoreFiles();

    // The file (see SaveFileFormat.cpp for the layout).
    void Save(bool toCloud);
    // Told once after each write of a store's file succeeded, with the store
    // as that write holds it; one listener, null for none.
    using WrittenFn = void (*)(SaveData* store);
    static inline WrittenFn s_WrittenListener = nullptr;
    static void SetWrittenListener(WrittenFn listener) { s_WrittenListener = listener; }
    void Save() { Save(true); }
    static SaveData* Load(mrt::String* name, bool preferLocal);
    static SaveData* Parse(mrt::String* name, mrt::ArrayOf<uint8_t>* bytes, int64_t time, bool flag);
    // Parse, answering why a file is refused instead of logging it.
    // With cutAt, a file whose optional section is cut short loads with what
    // was read before the cut, and cutAt and cut tell the section and why
    // (the caller names the damage); without it, the damage is named here.
    // A file that reads whole only with one of its counts told the number
    // of entries that follow it loads with every entry, and counts as
    // changed: mended then tells the count (the caller names the damage),
    // empty when the counts match; without it, the damage is named here.
    // endsBefore tells the section a file that ends where one would start
    // ends before (see ReadBody).
    static SaveData* ParseOrExplain(mrt::String* name, mrt::ArrayOf<uint8_t>* bytes, int64_t time, bool flag,
                                    std::string* reason, SaveSection* cutAt = nullptr, std::string* cut = nullptr,
                                    std::string* mended = nullptr, SaveSection* endsBefore = nullptr);
    // Whether an older copy's stored bytes hold the section given, which a
    // newer copy ends before: they read into it or past it (with a count
    // mended, as the load reads them). The newer copy was cut there then,
    // not written by an older build.
    static bool OlderCopyHoldsSection(mrt::String* name, const uint8_t* stored, size_t length, SaveSection section);
    // Loads this device's own store, preferring the local copy. A copy that
    // is found but refused is moved aside by the file store (its bytes kept
    // under a name no save touches; one that cannot be moved is left in
    // place and passed over), logged in one error line, and the next copy is
    // read (backup, then cloud), until one is whole or none is left. A copy
    // with a section cut short is set aside too, keeping what it read: the
    // sections from the cut on come from the next copy that holds them. A
    // copy read with a count mended holds every entry: it is set aside and
    // the store written whole at once, and older copies are left as they are.
    // A copy that ends where a section would start is cut there when its
    // older local copy holds that section.
    static SaveData* LoadOwn(mrt::String* name);
    int64_t WriteBody(SaveWriter& writer);
    // Reads fields 2 to 10; false when the file is damaged before its
    // sections (its coins cut short). A section cut short by the file's end,
    // or damaged (a count or a length no build writes), ends the reading
    // there: cutAt tells which (None when every section read) and cut why;
    // the sections before it are kept, and a damaged one reads as none.
    // Without cutAt the cut is logged. On false, cut names the part of the
    // file that is damaged. endsBefore tells the optional section (or the closing block)
    // a file that ends where one would start ends before, None once the
    // closing block is read whole.
    static bool ReadBody(SaveData* store, SaveReader& reader, SaveSection* cutAt = nullptr,
                         std::string* cut = nullptr, SaveSection* endsBefore = nullptr);
    static void Scramble(mrt::String* name, uint8_t* bytes, size_t length);
};

// Date-time ticks of "now" (UTC); tests replace the clock.
using SaveClockFn = int64_t (*)();
int64_t SaveNow();
void SetSaveClock(SaveClockFn clock);
// While one lives (a load that reads every stored file of a folder), the
// refusal lines of stored files (SaveData::Parse, refused names) are given
// in full for the first few of each kind; the others are counted, and Finish
// gives one line a kind with the count. A folder of thousands of junk files
// so costs a few lines, not thousands. One at a time.
class SaveRefusalTally
{
public:
    SaveRefusalTally();
    ~SaveRefusalTally();
    SaveRefusalTally(const SaveRefusalTally&) = delete;
    SaveRefusalTally& operator=(const SaveRefusalTally&) = delete;
    // Gives the counts' lines and ends the tally.
    void Finish();
    // Whether a refusal line of the kind (its fixed leading text) is to be
    // given now: always without a tally, else for the first few of a kind.
    static bool Tell(const std::string& kind);

private:
    bool m_Owns = false; // false when another tally already runs
};

} // namespace Game
