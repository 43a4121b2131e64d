#include "game/services/AssetPackRegistry.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/services/AssetPack.h"
#include "game/services/GameResourceManager.h"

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

AssetPackRegistryStatics& AssetPackRegistry::Statics()
{
    return *mrt::StaticFields<AssetPackRegistryStatics>(mrt::GetClass<AssetPackRegistry>());
}

void AssetPackRegistry::Constructor() { packs = NewList<AssetPack>(); }

void AssetPackRegistry::Awake()
{
    Statics().Instance = this;
    // A definition without sources for this platform makes no pack.
    for (int32_t i = 0; i < CountOf(definitions); ++i)
    {
        AssetPackDefinition* definition = ListAt(definitions, i);
        AssetPack* pack = AssetPack::Create(Checked(definition));
        if (pack == nullptr)
            continue;
        ListAdd(packs, pack);
        if (definition->RegisterAsSource)
            GameResourceManager::RegisterSource(pack);
    }
    GameResourceManager::ApplyStartupQuality();
}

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
    c.Field("definitions", &AssetPackRegistry::definitions);
    c.Field("packs", &AssetPackRegistry::packs, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &AssetPackRegistryStatics::Instance, mrt::kFieldPrivate);
    c.Method<&AssetPackRegistry::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&AssetPackRegistry::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&AssetPackRegistry::AllAvailable>("AllAvailable");
    c.Method<&AssetPackRegistry::Download>("Download");
    c.Method<&AssetPackRegistry::Load>("Load");
    c.Method<&AssetPackRegistry::Activate>("Activate");
    c.Method<&AssetPackRegistry::MarkForRelease>("MarkForRelease");
}
} // namespace Game
