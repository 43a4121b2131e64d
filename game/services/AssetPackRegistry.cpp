#include "game/services/AssetPackRegistry.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"

namespace Game
{
namespace
{
int32_t CountOf(AssetPackDefinitionList* definitions) { return definitions != nullptr ? ListCount(definitions) : 0; }

void Answer(AssetPackDefinitionList* definitions, ContentCallback* callback)
{
    if (CountOf(definitions) == 0)
        Checked(callback)->Invoke(true, mrt::StringNew(""));
    else
        Checked(callback)->Invoke(false, mrt::StringNew(GameLiterals::kAssetPackMissing));
}
} // namespace

bool AssetPackRegistry::AllAvailable(AssetPackDefinitionList* definitions) { return CountOf(definitions) == 0; }

void AssetPackRegistry::Download(AssetPackDefinitionList* definitions, ContentCallback* callback)
{
    Answer(definitions, callback);
}

void AssetPackRegistry::Load(AssetPackDefinitionList* definitions, ContentCallback* callback)
{
    Answer(definitions, callback);
}

MRT_CLASS(AssetPackRegistry, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AssetPackRegistry")
{
    c.Method<&AssetPackRegistry::AllAvailable>("AllAvailable");
    c.Method<&AssetPackRegistry::Download>("Download");
    c.Method<&AssetPackRegistry::Load>("Load");
    c.Method<&AssetPackRegistry::Activate>("Activate");
    c.Method<&AssetPackRegistry::MarkForRelease>("MarkForRelease");
}
} // namespace Game
