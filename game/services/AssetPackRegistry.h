#pragma once
// The registry of the game's asset packs: one pack per authored definition
// that has sources for this platform, made at its wake (those marked as
// sources also serve the shared assets by name). Downloads and loads of a
// list of definitions run as one batch at a time, pack after pack, with a
// single report to every caller at the end; the pack being downloaded is
// offered to the download panel; an activation switches which packs are
// applied. The packs' coroutines run on this component. The class-wide
// faces answer without a registry as an empty scene would: an empty list is
// there at once, any other is not available.
#include "game/services/Item.h"

namespace Game
{
struct AssetPack;
struct AssetPackRegistry;
struct AssetPackRegistryStatics
{
    AssetPackRegistry* Instance;
};

enum class AssetBatchMode : int32_t
{
    Idle = 0,
    Downloading = 1,
    Loading = 2,
};

// A definition waiting in the running batch, with the mode of the request
// that queued it: a load asked for while downloads run still loads.
struct QueuedPackRequest : mrt::Object
{
    AssetPackDefinition* Definition;
    AssetBatchMode Mode;
};

struct AssetPackRegistry : QuarnEngine::MonoBehaviour
{
    AssetPackDefinitionList* definitions;
    mrt::corlib::List<AssetPack*>* packs;
    AssetBatchMode mode;
    mrt::corlib::List<QueuedPackRequest*>* queue;
    AssetPack* currentPack;
    ContentCallback* batchCallback;
    mrt::corlib::List<AssetPack*>* releaseList;

    static AssetPackRegistryStatics& Statics();
    // The live registry, or none.
    static AssetPackRegistry* get_Instance();
    void Constructor();
    // Needs the shared-asset manager, which wakes first.
    void Awake();
    void OnDestroy();

    AssetPack* FindPack(AssetPackDefinition* definition);
    static bool AllAvailable(AssetPackDefinitionList* definitions);
    static void Download(AssetPackDefinitionList* definitions, ContentCallback* callback);
    static void Load(AssetPackDefinitionList* definitions, ContentCallback* callback);
    static AssetPack* get_CurrentDownload();
    static void CancelDownload();
    static void MarkForRelease(AssetPackDefinitionList* definitions);
    static void Activate(AssetPackDefinitionList* definitions);
    static void RefreshAppliedPacks();
    static void DeleteCachedFiles();
    // Checks authored definitions: error lines only.
    static void Validate(AssetPackDefinitionList* definitions);

    void StartBatch(AssetBatchMode requested, AssetPackDefinitionList* definitions, ContentCallback* callback);
    void NextInBatch();
    void OnPackDone(AssetPack* pack, bool success, mrt::String* message);
    void FinishBatch(bool success, mrt::String* message);
    void ReleaseMarked();
};
} // namespace Game
