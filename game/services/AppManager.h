#pragma once
// The application object: through its class-wide members, the game's one
// door to saved progress. It holds this device's store (the only one written)
// and the merged view of every device that shares the player's cloud folder;
// writes go to both, reads come from the merged view, and the coin balance
// adds the other devices' own amounts to this device's.
#include "game/gameplay/controller/GameController.h"
#include "game/services/FileStore.h"
#include "game/services/SaveData.h"

namespace Game
{
using StoreDictionary = mrt::corlib::Dictionary<mrt::String*, SaveData*>;

struct AppManagerStatics
{
    // A store of another device was found; a save had changes to merge.
    GameController::Callback* SaveDataFound;
    GameController::Callback* SaveDataMerged;
    SaveData* MainStore;
    SaveData* MergedStore;
    StoreDictionary* DeviceStores;
    StoreDictionary* DeferredStores;
    int32_t OtherDevicesCoins;
    bool LoadPending;
};

// The device's identifier, the name of its store.
struct DeviceIdentity : mrt::Object
{
    // The engine's device identifier; a device without one gets a generated
    // identifier, kept in the preferences, so the store name is never empty.
    static mrt::String* GetDeviceId();
};

struct AppManager : QuarnEngine::MonoBehaviour
{
    static AppManagerStatics& Statics();
    static void StaticConstructor();

    // Store access.
    static SaveData* get_MainStore() { return Statics().MainStore; }
    static void set_MainStore(SaveData* value) { Statics().MainStore = value; }
    static SaveData* get_MergedStore() { return Statics().MergedStore; }
    static bool get_HasMainStore() { return Statics().MainStore != nullptr; }
    static StoreDictionary* get_DeviceStores() { return Statics().DeviceStores; }
    static int32_t get_LoadedStoreCount() { return Statics().DeviceStores->count; }
    static StoreDictionary* get_DeferredStores() { return Statics().DeferredStores; }
    static int32_t get_DeferredStoreCount() { return Statics().DeferredStores->count; }
    static bool get_LoadPending() { return Statics().LoadPending; }
    // The main store is loaded and no load is pending.
    static bool get_IsReady() { return Statics().MainStore != nullptr && !Statics().LoadPending; }

    // Values, statistics and high scores: reads from the merged store,
    // writes to both.
    static int32_t GetInt(mrt::String* key);
    static int32_t GetIntOrDefault(mrt::String* key, int32_t defaultValue);
    static void SetInt(mrt::String* key, int32_t value);
    static float GetFloat(mrt::String* key);
    static void SetFloat(mrt::String* key, float value);
    static mrt::String* GetString(mrt::String* key);
    static void SetString(mrt::String* key, mrt::String* value);
    static bool HasKey(mrt::String* key);
    static void DeleteKey(mrt::String* key);
    static void AddStat(mrt::String* key, mrt::String* name, int32_t amount);
    static int32_t GetStatTotal(mrt::String* key, mrt::String* name);
    static int32_t GetStatRunBest(mrt::String* key, mrt::String* name);
    static int32_t GetStatMaxSingle(mrt::String* key, mrt::String* name);
    static void ClearStats();
    static void ResetRunStats();
    static bool IsHighScore(mrt::String* key, float score);
    static HighScoreEntry* AddHighScore(mrt::String* key, mrt::String* name, int32_t rankNumber, float score);
    static HighScoreList* GetHighScores(mrt::String* key);
    // An entry that AddHighScore returned was edited in place (the name
    // entry names it): both stores count the change.
    static void NoteHighScoreEdited(HighScoreEntry* entry);
    // Tells the stores the number of the game's ranks, checking the stores
    // loaded already against it (no store is loaded for it).
    static void SetRankCount(int32_t count);
    // Tells the stores that an int key holds a count, never below 0.
    static void KeepCountKey(mrt::String* key);
    // Signed in: the first unsent entry of each of the main store's tables
    // goes to the game service.
    static void ResendHighScores();

    // Coins: this device's amount plus the other devices'.
    static int32_t get_Coins();
    static void AddCoins(int32_t amount);

    // Saving and loading.
    static void SaveIfDirty();
    // Until the release, the saves write the key's text as it stands now,
    // whatever it is set to meanwhile: a mark that goes with something still
    // to be paid reaches the file only with the payment (a quit before it
    // leaves both unsaved). One key is held at a time.
    static void HoldStringInSaves(mrt::String* key);
    static void ReleaseHeldString();
    static void SaveAll();
    static void LoadAll();
    static void MergeFile(StoredFileInfo* file);
    static void MarkLoadPending(bool notify);
    static bool ImportSave(mrt::ArrayOf<uint8_t>* bytes);
    static void ResetAll();
    // Told of this device's store once it is read (or made anew), before
    // anything of the session changes it; one listener, null for none.
    using StoreLoadedFn = void (*)(SaveData* store);
    static void SetStoreLoadedListener(StoreLoadedFn listener);

    void Awake();
    void OnFileChanged(mrt::String* name, int64_t time);
    void OnFileDownloading(mrt::String* name);

private:
    // The stores, loaded first when nothing has been loaded yet.
    static SaveData* Main();
    static SaveData* Merged();
};
} // namespace Game
