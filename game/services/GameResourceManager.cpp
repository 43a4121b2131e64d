/*
 * Shares loaded assets by name and counts their users, so that an asset is unloaded when its last
 * reference is given back. A load first asks the shared table and only then searches the
 * registered packs, in high quality first if the quality flag allows it; a release lowers the
 * count and unloads at zero. The flag lives in the player preferences, is settled in Awake, and a
 * change of it swaps the textures of loaded materials in place. Nearly everything is static and
 * works on the one live instance, so Awake must have run before packs are registered or assets
 * requested.
 */
#include "game/services/GameResourceManager.h"
#include "game/services/StoredPreferences.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Profiler.h"
#include "scriptapi/device/PlayerPrefs.h"
#include <algorithm>
#include <string>
#include <vector>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// The stored instance may be an engine object that has been destroyed while its managed part is
// still referenced. The engine's own test catches that, and callers see plain null in both cases.
GameResourceManager* LiveInstance()
{
    GameResourceManager* instance = GameResourceManager::get_Instance();
    return QE::Object::op_Implicit(instance) ? instance : nullptr;
}

bool IsEmpty(mrt::String* text) { return text == nullptr || text->length == 0; }

std::string TypeName(mrt::Class* type) { return type->name; }

void LogTypeMismatch(const std::string& name, QE::Object* found, mrt::Class* requested)
{
    LogError(std::string(GameLiterals::kSharedAssetTypeMismatch) + name + GameLiterals::kSharedAssetFoundType +
             TypeName(found->klass) + GameLiterals::kSharedAssetRequestedType + TypeName(requested));
}

mrt::String* MainTextureName() { return ManagedText(GameLiterals::kMainTextureProperty); }
} // namespace

// Callers choose the starting count: LoadOfType passes 1 for its own caller, while AddReferences
// passes the number of references a pack brings.
SharedAssetEntry* SharedAssetEntry::New(QE::Object* asset, int32_t count, AssetPack* owner)
{
    auto* entry = static_cast<SharedAssetEntry*>(mrt::ObjectNew(mrt::GetClass<SharedAssetEntry>()));
    entry->Asset = asset;
    entry->RefCount = count;
    entry->Owner = owner;
    return entry;
}

GameResourceManagerStatics& GameResourceManager::Statics()
{
    return *mrt::StaticFields<GameResourceManagerStatics>(mrt::GetClass<GameResourceManager>());
}

void GameResourceManager::StaticConstructor()
{
    // Must be set before Awake, which hands this key to the player preferences through
    // SettleQuality.
    Statics().QualityKey = ManagedText(GameLiterals::kHighQualityKey);
}

bool GameResourceManager::get_Exists() { return LiveInstance() != nullptr; }

void GameResourceManager::Constructor()
{
    // Both containers are made here, before Awake publishes the instance, so the static methods
    // can use them without a null check.
    SourcePacks = NewList<AssetPack>();
    SharedAssets = static_cast<SharedAssetTable*>(mrt::ObjectNew(mrt::GetClass<SharedAssetTable>()));
    SharedAssets->Constructor();
}

void GameResourceManager::Awake()
{
    // A later manager's Awake replaces an earlier one, whose packs and counts the static methods
    // then no longer see.
    Statics().Instance = this;
    SettleQuality(QE::iOS::Device::get_generation());
}

// Leaves a valid flag in the preferences. A stored 1 on generation 5 becomes 0, and a stored 0 on
// a high-quality device stays, since it may be the player's choice. With no key, generation 12
// stores 1 and generation 13 stores 0.
void GameResourceManager::SettleQuality(int32_t generation)
{
    mrt::String* key = Statics().QualityKey;
    if (QE::PlayerPrefs::HasKey(key))
    {
        // A low-quality device never keeps a stored high flag.
        if (!IsHighQualityGeneration(generation))
            QE::PlayerPrefs::SetInt(key, 0);
    }
    else
    {
        QE::PlayerPrefs::SetInt(key, IsHighQualityGeneration(generation) ? 1 : 0);
    }
}

bool GameResourceManager::IsHighQualityGeneration(int32_t generation)
{
    if (generation >= 1 && generation <= 11)
        return false;
    // Numbers listed neither here nor in the range above count as high quality, so 12, 16 and
    // 10002 give true, and so does 0. A new low-quality generation has to be added by hand.
    switch (generation)
    {
    case 13:
    case 14:
    case 15:
    case 10001:
    case 10003:
        return false;
    default:
        return true;
    }
}

bool GameResourceManager::get_HighQuality()
{
    // A damaged flag reads as the device's own quality.
    const int32_t own = IsHighQualityGeneration(QE::iOS::Device::get_generation()) ? 1 : 0;
    return StoredPreferenceSwitch(GameLiterals::kHighQualityKey, own) == 1;
}

void GameResourceManager::set_HighQuality(bool value)
{
    // An unchanged value returns before the instance is needed. Only a real change requires a live
    // manager and raises a null reference without one.
    if (value == get_HighQuality())
        return;
    GameResourceManager* self = LiveInstance();
    if (self == nullptr)
        mrt::RaiseNullReference();
    self->SwapSharedTextures(value ? 1 : 0);
    // The registry owns the applied packs; without one there are none.
    AssetPackRegistry::RefreshAppliedPacks();
}

// Replaces the main texture of each loaded material with the texture of the same name in the
// wanted quality. Reference counts and owners stay as they are, because the users are the same and
// only the object behind the name changes.
void GameResourceManager::SwapSharedTextures(int32_t quality)
{
    mrt::String* property = MainTextureName();
    mrt::ArrayOf<QE::Object*>* materials =
        QE::Resources::FindObjectsOfTypeAll(mrt::ClassGetTypeObject(mrt::GetClass<QE::Material>()));
    for (int64_t i = 0; materials != nullptr && i < materials->Length(); ++i)
    {
        auto* material = static_cast<QE::Material*>(materials->Items()[i]);
        // Materials without a main texture property are passed over before the texture is asked
        // for.
        if (!QE::Object::op_Implicit(material) || !material->HasProperty(property))
            continue;
        QE::Texture* old = material->get_mainTexture();
        if (!QE::Object::op_Implicit(old))
            continue;
        mrt::String* name = old->get_name();
        // The quality is passed explicitly because the stored flag still holds the old value here.
        // A texture that no pack has in this quality stays on its material.
        QE::Texture* found = FindInSources<QE::Texture>(name, quality);
        if (found == nullptr)
            continue;
        SharedAssetEntry* entry = nullptr;
        // Several materials can share a texture. The first one moves the entry to the new object;
        // for the others entry->Asset already equals found, so the texture just put in use is not
        // unloaded. Textures outside the table are replaced on the material only.
        if (SharedAssets->TryGetValue(name, entry) && entry != nullptr && entry->Asset != found)
        {
            QE::Resources::UnloadAsset(entry->Asset);
            entry->Asset = found;
        }
        material->set_mainTexture(found);
    }
    // Stored after the swap and before set_HighQuality refreshes the applied packs, so a read of
    // the flag during that refresh gives the new quality.
    QE::PlayerPrefs::SetInt(Statics().QualityKey, quality == 1 ? 1 : 0);
}

// Only a high flag leads to work here; with a low one the method returns before it needs a
// manager.
void GameResourceManager::ApplyStartupQuality()
{
    if (!get_HighQuality())
        return;
    GameResourceManager* self = LiveInstance();
    if (self == nullptr)
        mrt::RaiseNullReference();
    self->SwapSharedTextures(1);
}

void GameResourceManager::RegisterSource(AssetPack* pack)
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr)
        mrt::RaiseNullReference();
    // Packs are searched in the order they are added, so an earlier pack wins when two hold an
    // asset of the same name, type and quality.
    ListAdd(self->SourcePacks, pack);
}

// Adds a pack's references to an asset that is already loaded. An entry with a count of 2 given 3
// more holds 5 and takes the new owner, but keeps the asset it already has; an unknown name gets a
// new entry with the given count. Without a live manager or asset nothing is counted.
void GameResourceManager::AddReferences(QE::Object* asset, AssetPack* owner, int32_t count)
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr || !QE::Object::op_Implicit(asset))
        return;
    mrt::String* name = asset->get_name();
    SharedAssetEntry* entry = nullptr;
    if (self->SharedAssets->TryGetValue(name, entry) && entry != nullptr)
    {
        entry->Owner = owner;
        entry->RefCount += count;
        return;
    }
    self->SharedAssets->set_Item(name, SharedAssetEntry::New(asset, count, owner));
}

// Gives back several references by name, without a type check. A count of 5 less 3 leaves 2 and
// the asset stays; 2 less 2, or less more than that, removes the entry and unloads the asset.
void GameResourceManager::ReleaseShared(mrt::String* name, int32_t count)
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr || IsEmpty(name))
        return;
    SharedAssetEntry* entry = nullptr;
    if (!self->SharedAssets->TryGetValue(name, entry) || entry == nullptr)
        return;
    entry->RefCount -= count;
    if (entry->RefCount > 0)
        return;
    // The entry leaves the table before its asset is unloaded, so a later load of the name
    // searches the packs again. The local pointer still reaches the asset.
    self->SharedAssets->Remove(name);
    QE::Resources::UnloadAsset(entry->Asset);
}

// Returns the shared asset and counts one more reference, which the caller gives back through
// ReleaseOfType or ReleaseShared. An empty name gives null without a log line.
QE::Object* GameResourceManager::LoadOfType(mrt::String* name, mrt::Class* type)
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr || IsEmpty(name))
        return nullptr;
    SharedAssetEntry* entry = nullptr;
    if (self->SharedAssets->TryGetValue(name, entry) && entry != nullptr)
    {
        // The table is keyed by name alone, so a name can hold one type at a time. A request for
        // another type gets null, and the count does not change, so the caller has nothing to give
        // back.
        if (entry->Asset == nullptr || mrt::IsInstance(entry->Asset, type) == nullptr)
        {
            if (entry->Asset != nullptr)
                LogTypeMismatch(ShownName(name), entry->Asset, type);
            return nullptr;
        }
        ++entry->RefCount;
        return entry->Asset;
    }
    // A failed search leaves no entry behind, so the next request for the name looks through the
    // packs again, for instance after another one has been registered.
    QE::Object* asset = FindOfType(name, type);
    if (asset == nullptr)
    {
        LogError(std::string(GameLiterals::kSharedAssetNotFound) + ShownName(name));
        return nullptr;
    }
    // The first load counts as one reference and has no owner; AddReferences may name one later.
    self->SharedAssets->set_Item(name, SharedAssetEntry::New(asset, 1, nullptr));
    return asset;
}

// The counterpart of LoadOfType, finding the entry by the asset's current name. A null or
// destroyed asset is ignored.
void GameResourceManager::ReleaseOfType(QE::Object* asset, mrt::Class* type)
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr || !QE::Object::op_Implicit(asset))
        return;
    mrt::String* name = asset->get_name();
    SharedAssetEntry* entry = nullptr;
    if (!self->SharedAssets->TryGetValue(name, entry) || entry == nullptr)
    {
        // Never counted: let it go at once.
        QE::Resources::UnloadAsset(asset);
        return;
    }
    if (entry->Asset == nullptr || mrt::IsInstance(entry->Asset, type) == nullptr)
    {
        if (entry->Asset != nullptr)
            LogTypeMismatch(ShownName(name), entry->Asset, type);
        return;
    }
    // With a count of 2 the first release leaves 1 and returns; the second reaches 0 and goes on
    // to unload.
    if (--entry->RefCount >= 1)
        return;
    self->SharedAssets->Remove(name);
    // Unloads the entry's asset and not the argument, as a quality swap may have put another
    // object behind the name since the caller loaded it.
    QE::Resources::UnloadAsset(entry->Asset);
}

// Searches all packs in high quality before any in low, so a high version in the last pack wins
// over a low one in the first. An asset that exists only in low quality is still found.
QE::Object* GameResourceManager::FindOfType(mrt::String* name, mrt::Class* type)
{
    if (get_HighQuality())
        if (QE::Object* asset = FindInSourcesOfType(name, 1, type))
            return asset;
    return FindInSourcesOfType(name, 0, type);
}

QE::Object* GameResourceManager::FindInSourcesOfType(mrt::String* name, int32_t quality, mrt::Class* type)
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr)
        return nullptr;
    // The first pack that returns an asset ends the search; empty slots in the list are skipped.
    for (int32_t i = 0; i < ListCount(self->SourcePacks); ++i)
    {
        AssetPack* pack = ListAt(self->SourcePacks, i);
        if (pack == nullptr)
            continue;
        if (QE::Object* asset = pack->LoadBuiltInOfType(name, quality, type))
            return asset;
    }
    return nullptr;
}

void GameResourceManager::SetMaterialTexture(QE::Renderer* renderer, mrt::String* textureName)
{
    if (LiveInstance() == nullptr)
        return;
    if (renderer == nullptr)
        mrt::RaiseNullReference();
    // The material is fetched once, changed and set back, so the renderer ends up with the one
    // that carries the new texture.
    QE::Material* material = renderer->get_material();
    SetMaterialTextureByName(material, textureName);
    renderer->set_material(material);
}

void GameResourceManager::SetMaterialTextureByName(QE::Material* material, mrt::String* textureName)
{
    if (LiveInstance() == nullptr)
        return;
    if (material == nullptr)
        mrt::RaiseNullReference();
    QE::Texture* current = material->get_mainTexture();
    // The same name means the wanted texture is already in place. Returning here keeps its count
    // steady and avoids unloading a texture only to load it again.
    if (QE::Object::op_Implicit(current) && textureName != nullptr && mrt::IsInstance(current, mrt::GetClass<QE::Texture>()) &&
        ToUtf8(current->get_name()) == ToUtf8(textureName))
        return;
    Release<QE::Texture>(current);
    // Whatever the load returns is set, null included, so the material does not keep the texture
    // that has just been released.
    material->set_mainTexture(Load<QE::Texture>(textureName));
}

void GameResourceManager::ReleaseMaterialTexture(QE::Renderer* renderer)
{
    if (LiveInstance() == nullptr || !QE::Object::op_Implicit(renderer))
        return;
    ClearMaterialTexture(renderer->get_material());
}

// Gives up the material's reference and clears the slot, so that a second call has no texture left
// to release.
void GameResourceManager::ClearMaterialTexture(QE::Material* material)
{
    if (LiveInstance() == nullptr)
        return;
    if (material == nullptr)
        mrt::RaiseNullReference();
    Release<QE::Texture>(material->get_mainTexture());
    material->set_mainTexture(nullptr);
}

void GameResourceManager::SetSoundClip(SoundAsset* asset, mrt::String* clipName)
{
    if (LiveInstance() == nullptr)
        return;
    if (asset == nullptr)
        mrt::RaiseNullReference();
    QE::AudioClip* current = asset->Clip;
    // Compares by name as for textures, so setting the same clip again neither releases nor loads
    // anything.
    if (QE::Object::op_Implicit(current) && clipName != nullptr && ToUtf8(current->get_name()) == ToUtf8(clipName))
        return;
    Release<QE::AudioClip>(current);
    asset->Clip = Load<QE::AudioClip>(clipName);
}

void GameResourceManager::LogMemoryReport()
{
    GameResourceManager* self = LiveInstance();
    if (self == nullptr)
        mrt::RaiseNullReference();
    struct Line
    {
        bool owned;
        std::string owner;
        std::string name;
        SharedAssetEntry* entry;
    };
    // The names are copied once up front, so the sort does not have to ask the engine for them at
    // each comparison.
    std::vector<Line> lines;
    for (int32_t i = 0; i < self->SharedAssets->get_Count(); ++i)
    {
        SharedAssetEntry* entry = self->SharedAssets->ValueAt(i);
        if (entry == nullptr)
            continue;
        const bool owned = entry->Owner != nullptr;
        lines.push_back({owned, owned ? ObjectName(entry->Owner->Definition) : std::string(),
                         ObjectName(entry->Asset), entry});
    }
    // Owned entries first, by owner then asset name; the rest after them.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.owned != b.owned)
            return a.owned;
        // Two entries without an owner count as equal, and the stable sort then keeps them in
        // table order.
        if (!a.owned)
            return false;
        return a.owner != b.owner ? a.owner < b.owner : a.name < b.name;
    });
    int64_t total = 0;
    std::string text;
    for (const Line& line : lines)
    {
        QE::Object* asset = line.entry->Asset;
        const bool alive = QE::Object::op_Implicit(asset);
        // A destroyed or missing asset has no memory to measure, so it adds 0 to the total and its
        // line carries the missing mark.
        const int64_t size = alive ? QE::Profiler::GetRuntimeMemorySize(asset) : 0;
        text += (line.owned ? line.owner : std::string(GameLiterals::kMemoryReportNoOwner)) + "\t" +
                (asset != nullptr ? TypeName(asset->klass) : std::string()) + "\t" + line.name + "\t" +
                std::to_string(line.entry->RefCount) + "\t" + (alive ? "" : GameLiterals::kMemoryReportMissing) +
                "\t" + std::to_string(size / 1024) + " KB\n";
        // Summed in bytes and divided only at the end. Two assets of 1536 bytes each show 1 KB on
        // their lines, as the division drops the rest, but 3 KB in the total.
        total += size;
    }
    LogInfo(std::string(GameLiterals::kMemoryReportTotal) + std::to_string(total / 1024) + " KB\n" + text);
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
constexpr uint16_t kStaticSpecial = kStatic | mrt::kMethodSpecialName;
} // namespace

MRT_LIST_INSTANCE(Game::AssetPack*)
MRT_DICTIONARY_INSTANCE(SharedAssetTable)

MRT_CLASS(SharedAssetEntry, mrt::Object, GameLiterals::kImage, "", "SharedAssetEntry")
{
    c.Field("Asset", &SharedAssetEntry::Asset);
    c.Field("RefCount", &SharedAssetEntry::RefCount);
    c.Field("Owner", &SharedAssetEntry::Owner);
}

MRT_CLASS(GameResourceManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameResourceManager")
{
    // Neither container is serialized; Constructor makes both empty, and they fill again through
    // RegisterSource and the loads.
    c.Field("SourcePacks", &GameResourceManager::SourcePacks, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("SharedAssets", &GameResourceManager::SharedAssets, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("QualityKey", &GameResourceManagerStatics::QualityKey, mrt::kFieldPrivate);
    c.StaticField("Instance", &GameResourceManagerStatics::Instance, mrt::kFieldPrivate);
    c.StaticConstructor<&GameResourceManager::StaticConstructor>();
    c.Method<&GameResourceManager::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GameResourceManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GameResourceManager::get_Exists>("get_Exists", kStaticSpecial);
    c.Method<&GameResourceManager::IsHighQualityDevice>("IsHighQualityDevice", kStatic);
    c.Method<&GameResourceManager::IsHighQualityGeneration>("IsHighQualityGeneration", kStatic);
    c.Method<&GameResourceManager::SettleQuality>("SettleQuality", kStatic);
    c.Method<&GameResourceManager::DefaultHighQuality>("DefaultHighQuality", kStatic);
    c.Method<&GameResourceManager::get_HighQuality>("get_HighQuality", kStaticSpecial);
    c.Method<&GameResourceManager::set_HighQuality>("set_HighQuality", kStaticSpecial);
    c.Method<&GameResourceManager::get_QualityLevel>("get_QualityLevel", kStaticSpecial);
    c.Method<&GameResourceManager::SwapSharedTextures>("SwapSharedTextures");
    c.Method<&GameResourceManager::ApplyStartupQuality>("ApplyStartupQuality", kStatic);
    c.Method<&GameResourceManager::RegisterSource>("RegisterSource", kStatic);
    c.Method<&GameResourceManager::AddReferences>("AddReferences", kStatic);
    c.Method<&GameResourceManager::ReleaseShared>("ReleaseShared", kStatic);
    c.Method<&GameResourceManager::SetMaterialTexture>("SetMaterialTexture", kStatic);
    c.Method<&GameResourceManager::SetMaterialTextureByName>("SetMaterialTextureByName", kStatic);
    c.Method<&GameResourceManager::ReleaseMaterialTexture>("ReleaseMaterialTexture", kStatic);
    c.Method<&GameResourceManager::ClearMaterialTexture>("ClearMaterialTexture", kStatic);
    c.Method<&GameResourceManager::SetSoundClip>("SetSoundClip", kStatic);
    c.Method<&GameResourceManager::LogMemoryReport>("LogMemoryReport", kStatic);
}
} // namespace Game
