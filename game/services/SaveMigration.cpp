// Moving the progress of older versions into a save store. Those versions kept
// single values in the player preferences and each high-score list in a
// comma-separated file of its own.
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/services/Goal.h"
#include "game/services/Item.h"
#include "game/services/ItemManager.h"
#include "game/services/LegacyScoreTable.h"
#include "game/services/SaveData.h"
#include "platform/ios/FileManager.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/math/Mathf.h"
#include <filesystem>
#include <string>
#include <system_error>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
namespace fs = std::filesystem;

namespace
{
// Passes the length explicitly, so the result does not depend on a terminating zero.
mrt::String* Text(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

void LogError(const std::string& line) { QE::Debug::LogError(Text(line)); }

// Empty when the application has no persistent data folder: the older files
// are then looked for nowhere, never beside the file system's root.
std::string PersistentPath(mrt::String* base, const char* suffix)
{
    const std::string folder = ToUtf8(QE::Application::get_persistentDataPath());
    // An empty result is the signal MigrateHighScoreFile tests for before it touches the disk.
    if (folder.empty())
        return std::string();
    return folder + L::kPathSeparator + ToUtf8(base) + suffix;
}
} // namespace

// Moves one integer from the preferences into this store. A missing key leaves the store as it is,
// so a value already held there is not overwritten with a default.
void SaveData::MigrateInt(mrt::String* key)
{
    if (!QE::PlayerPrefs::HasKey(key))
        return;
    SetInt(key, QE::PlayerPrefs::GetInt(key));
    // Deleted only after the value is stored: if SetInt throws, the preference is still there for
    // another attempt. A later call finds no key and does nothing.
    QE::PlayerPrefs::DeleteKey(key);
}

void SaveData::MigrateFloat(mrt::String* key)
{
    if (!QE::PlayerPrefs::HasKey(key))
        return;
    SetFloat(key, QE::PlayerPrefs::GetFloat(key));
    QE::PlayerPrefs::DeleteKey(key);
}

void SaveData::MigrateString(mrt::String* key)
{
    if (!QE::PlayerPrefs::HasKey(key))
        return;
    SetString(key, QE::PlayerPrefs::GetString(key));
    QE::PlayerPrefs::DeleteKey(key);
}

// Goes the opposite way to the Migrate methods: copies a string from the store to the preferences
// and keeps the stored one. A key the store lacks leaves the preference untouched, and a null text
// is written as an empty string.
void SaveData::ExportString(mrt::String* key)
{
    SaveString held{};
    if (Strings->TryGetValue(key, held))
        QE::PlayerPrefs::SetString(key, held.Text != nullptr ? held.Text : mrt::StringNew(""));
}

void SaveData::MigrateGoal(Goal* goal)
{
    mrt::String* key = Checked(goal)->GetSaveKey();
    // Only the presence of the key counts; its value is not read. A preference holding 0 therefore
    // also becomes 2 in the store.
    if (QE::PlayerPrefs::HasKey(key))
    {
        // The goal was claimed in the older version.
        SetInt(key, 2);
        QE::PlayerPrefs::DeleteKey(key);
    }
    // Runs whether or not the claim key was found, since progress is moved separately from the
    // claim.
    goal->MigrateProgress(this);
}

// Carries over the seen flag, the integer kept under the item's own name and the progress of its
// goals. Null items, null goal arrays and null goals are skipped. Claim keys are not handled here,
// as this calls MigrateProgress directly and not MigrateGoal.
void SaveData::MigrateGroup(ItemGroup* group)
{
    Checked(group);
    for (int32_t i = 0; i < group->ItemCount(); ++i)
    {
        Item* item = group->ItemAt(i);
        if (item == nullptr)
            continue;
        MigrateInt(item->GetSeenKey());
        MigrateInt(item->get_name());
        for (int64_t k = 0; item->Goals != nullptr && k < item->Goals->Length(); ++k)
            if (Goal* goal = item->Goals->Items()[k]; goal != nullptr)
                goal->MigrateProgress(this);
    }
}

void SaveData::MigrateUnlock(mrt::String* key, mrt::String* name)
{
    // The preference wins and the store is only the fallback. With no preference and a stored 1
    // the value is 1; with a preference of 0 and a stored 1 it is 0, and nothing is marked.
    const int32_t value = QE::PlayerPrefs::GetInt(key, GetInt(key));
    if (value <= 0)
        return;
    const std::string item = ToUtf8(name);
    // Marks both the item and its unlock as seen, under keys built from the item's name plus a
    // suffix.
    SetInt(Text(item + L::kSeenKeySuffix), 1);
    SetInt(Text(item + L::kUnlockSeenKeySuffix), 1);
}

// Turns the older selections, kept as an index into a group, into the selected item's name, then
// sets the migrated flags and marks older unlocks as seen.
void SaveData::MigrateItems(ItemManager* manager)
{
    Checked(manager);
    static const char* const kSelections[][2] = {
        {L::kWorldsGroupName, L::kLegacyWorldSelectionKey},
        {L::kCharactersGroupName, L::kLegacyCharacterSelectionKey},
    };
    for (const auto& selection : kSelections)
    {
        ItemGroup* group = manager->FindGroup(mrt::StringNew(selection[0]));
        if (group == nullptr)
            continue; // FindGroup has logged it; the older preference stays.
        // Must come before the clamp, which would otherwise get the range 0 to -1.
        if (group->ItemCount() == 0)
        {
            LogError(std::string(L::kLegacySelectionNoItems) + selection[0]);
            continue;
        }
        mrt::String* legacyKey = mrt::StringNew(selection[1]);
        // Keeps an outdated index usable: in a group of 5 items, 7 becomes 4 and -1 becomes 0. A
        // missing preference selects item 0.
        const int32_t index = QE::Mathf::Clamp(QE::PlayerPrefs::GetInt(legacyKey, 0), 0, group->ItemCount() - 1);
        Item* item = group->ItemAt(index);
        if (item == nullptr)
        {
            LogError(std::string(L::kLegacySelectionNoItems) + selection[0]);
            continue;
        }
        // Reached only once an item is found, so the failing paths above keep the old index. The
        // new selection goes to the preferences, not to this store.
        QE::PlayerPrefs::DeleteKey(legacyKey);
        QE::PlayerPrefs::SetString(group->GetSelectionKey(), item->get_name());
    }
    for (const char* key : L::kMigratedFlagKeys)
        SetInt(mrt::StringNew(key), 1);
    for (const char* key : L::kLegacyUnlockKeys)
        MigrateUnlock(mrt::StringNew(key));
    MigrateUnlock(mrt::StringNew(L::kLegacyRenamedUnlockKey), mrt::StringNew(L::kLegacyRenamedUnlockName));
}

// Folds one older score file into the table stored under key, then renames the file to its backup
// name. The rename marks the work as done: the next call finds no file at path and returns early.
void SaveData::MigrateHighScoreFile(mrt::String* base, mrt::String* key)
{
    const std::string name = ToUtf8(base);
    const auto fail = [&](const std::string& reason) {
        LogError(std::string(L::kLegacyScoreFoldFailed) + name + L::kSeparator + reason);
    };
    std::string path;
    std::string backup;
    try
    {
        path = PersistentPath(base, L::kLegacyScoreSuffix);
        backup = PersistentPath(base, L::kLegacyScoreBackupSuffix);
        std::error_code ec;
        // With an error code, a failing file query gives false here instead of throwing, so an
        // unreadable path counts as no file.
        if (path.empty() || !fs::is_regular_file(path, ec))
            return;
        LegacyScoreTable* legacy = LegacyScoreTable::New();
        legacy->Load(base);

        HighScoreTable* table = nullptr;
        // An existing table is extended, not replaced, which lets several files share one key.
        if (!HighScores->TryGetValue(key, table))
        {
            table = HighScoreTable::New();
            HighScores->set_Item(key, table);
        }
        for (int32_t i = 0; i < ListCount(legacy->Entries); ++i)
        {
            LegacyScoreEntry* old = ListAt(legacy->Entries, i);
            HighScoreEntry* entry = HighScoreEntry::New(NameOrEmpty(old->Name), old->Score, old->Number);
            // The older version reported its scores itself.
            entry->Submitted = true;
            ListAdd(table->Entries, entry);
        }
        table->SortAndTrim();
        // The entries went straight into the table and not through a setter, so the change is
        // counted by hand.
        ++Changes;
    }
    catch (mrt::ManagedException& raised)
    {
        fail(ToUtf8(mrt::ExceptionGetMessage(raised.Get())));
        return;
    }

    // Should the move fail, a later fold adds nothing new: the sort keeps
    // equal entries once.
    std::error_code ec;
    std::string reason;
    // An earlier backup is removed first to free the name. If that fails, the score file stays
    // where it is.
    if (fs::exists(backup, ec) && !ios::RemoveFile(backup, &reason))
    {
        fail(reason);
        return;
    }
    if (!ios::RenameFile(path, backup, &reason))
        fail(reason);
}

void SaveData::MigrateHighScoreFiles()
{
    // Local and main scores end up in one table under the main key, while daily scores keep their
    // own. One save follows after all three files.
    mrt::String* main = mrt::StringNew(L::kLegacyHighScoresBase);
    MigrateHighScoreFile(mrt::StringNew(L::kLegacyLocalScoresBase), main);
    MigrateHighScoreFile(main, main);
    mrt::String* daily = mrt::StringNew(L::kLegacyDailyScoresBase);
    MigrateHighScoreFile(daily, daily);
    Save(true);
}
} // namespace Game
