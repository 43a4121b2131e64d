#pragma once
// The registry of the game's asset packs as far as the selectable items reach
// it: whether a list of pack definitions is available without a download,
// downloading and loading them, and marking their packs for activation and
// release. The registry's packs come with the asset-pack batches; until then
// it holds no pack, so only an empty list is available, and a download or
// load of packs fails with a message (an empty list succeeds at once).
#include "game/services/Item.h"

namespace Game
{
struct AssetPackRegistry : QuarnEngine::MonoBehaviour
{
    static bool AllAvailable(AssetPackDefinitionList* definitions);
    static void Download(AssetPackDefinitionList* definitions, ContentCallback* callback);
    static void Load(AssetPackDefinitionList* definitions, ContentCallback* callback);
    // Nothing is applied or released while the registry holds no pack.
    static void Activate(AssetPackDefinitionList*) {}
    static void MarkForRelease(AssetPackDefinitionList*) {}
};
} // namespace Game
