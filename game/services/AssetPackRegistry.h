#pragma once
// The registry of the game's asset packs as far as the selectable items reach
// it: at its wake it makes one pack per authored definition that has sources
// for this platform and registers those marked as sources with the shared
// assets (so their built-in variants are found by name); whether a list of
// pack definitions is available without a download, downloading and loading
// them, and marking their packs for activation and release. Downloads and
// loads come with the asset-pack batches; until then only an empty list is
// available, and a download or load of packs fails with a message (an empty
// list succeeds at once).
#include "game/services/Item.h"

namespace Game
{
struct AssetPack;
struct AssetPackRegistry;
struct AssetPackRegistryStatics
{
    AssetPackRegistry* Instance;
};

struct AssetPackRegistry : QuarnEngine::MonoBehaviour
{
    AssetPackDefinitionList* definitions;
    mrt::corlib::List<AssetPack*>* packs;

    static AssetPackRegistryStatics& Statics();
    static AssetPackRegistry* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Needs the shared-asset manager, which wakes first.
    void Awake();
    static bool AllAvailable(AssetPackDefinitionList* definitions);
    static void Download(AssetPackDefinitionList* definitions, ContentCallback* callback);
    static void Load(AssetPackDefinitionList* definitions, ContentCallback* callback);
    // Nothing is applied or released while the registry holds no pack.
    static void Activate(AssetPackDefinitionList*) {}
    static void MarkForRelease(AssetPackDefinitionList*) {}
};
} // namespace Game
