#pragma once
// The game's texture quality and its table of shared assets. The quality
// (high or low) is settled from the device generation and a player
// preference; textures and clips are shared by name with a reference count
// each, so that many materials and sound assets use one loaded copy, which is
// unloaded when the last user lets go; a quality change swaps every loaded
// material to the other version of its texture.
#include "game/services/AssetPack.h"
#include "platform/runtime/MrtDictionary.h"
#include "scriptapi/device/Device.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct SharedAssetEntry : mrt::Object
{
    QuarnEngine::Object* Asset;
    int32_t RefCount;
    AssetPack* Owner;

    static SharedAssetEntry* New(QuarnEngine::Object* asset, int32_t count, AssetPack* owner);
};
using SharedAssetTable = mrt::corlib::Dictionary<mrt::String*, SharedAssetEntry*>;
using AssetPackList = mrt::corlib::List<AssetPack*>;

struct GameResourceManager;
struct GameResourceManagerStatics
{
    mrt::String* QualityKey;
    GameResourceManager* Instance;
};

struct GameResourceManager : QuarnEngine::MonoBehaviour
{
    AssetPackList* SourcePacks;
    SharedAssetTable* SharedAssets;

    static GameResourceManagerStatics& Statics();
    static void StaticConstructor();
    static GameResourceManager* get_Instance() { return Statics().Instance; }
    static bool get_Exists();

    void Constructor();
    void Awake();

    static bool IsHighQualityDevice() { return IsHighQualityGeneration(QuarnEngine::iOS::Device::get_generation()); }
    static bool IsHighQualityGeneration(int32_t generation);
    // Stores the quality flag for a device generation: the device's default
    // when none is stored, and low on a low-quality device.
    static void SettleQuality(int32_t generation);
    static int32_t DefaultHighQuality() { return IsHighQualityDevice() ? 1 : 0; }
    static bool get_HighQuality();
    static int32_t get_QualityLevel() { return get_HighQuality() ? 1 : 0; }
    static void set_HighQuality(bool value);
    void SwapSharedTextures(int32_t quality);
    static void ApplyStartupQuality();
    static void RegisterSource(AssetPack* pack);
    static void AddReferences(QuarnEngine::Object* asset, AssetPack* owner, int32_t count);
    static void ReleaseShared(mrt::String* name, int32_t count);

    static void SetMaterialTexture(QuarnEngine::Renderer* renderer, mrt::String* textureName);
    static void SetMaterialTextureByName(QuarnEngine::Material* material, mrt::String* textureName);
    static void ReleaseMaterialTexture(QuarnEngine::Renderer* renderer);
    static void ClearMaterialTexture(QuarnEngine::Material* material);
    static void SetSoundClip(SoundAsset* asset, mrt::String* clipName);
    static void LogMemoryReport();

    // The counted load and release, typed (a texture or an audio clip).
    template<class T>
    static T* Load(mrt::String* name)
    {
        return static_cast<T*>(LoadOfType(name, mrt::GetClass<T>()));
    }
    template<class T>
    static void Release(T* asset)
    {
        ReleaseOfType(asset, mrt::GetClass<T>());
    }
    // The best variant among the source packs: high quality first when it is
    // set, then low.
    template<class T>
    static T* Find(mrt::String* name)
    {
        return static_cast<T*>(FindOfType(name, mrt::GetClass<T>()));
    }
    template<class T>
    static T* FindInSources(mrt::String* name, int32_t quality)
    {
        return static_cast<T*>(FindInSourcesOfType(name, quality, mrt::GetClass<T>()));
    }

    static QuarnEngine::Object* LoadOfType(mrt::String* name, mrt::Class* type);
    static void ReleaseOfType(QuarnEngine::Object* asset, mrt::Class* type);
    static QuarnEngine::Object* FindOfType(mrt::String* name, mrt::Class* type);
    static QuarnEngine::Object* FindInSourcesOfType(mrt::String* name, int32_t quality, mrt::Class* type);
};
} // namespace Game
