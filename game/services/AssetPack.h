#pragma once
// Asset packs as the shared-asset loads read them: the authored definition
// (whose object name is the pack's folder), its per-platform variants, and
// the run-time pack record with its loaded quality, bundle and loaded
// assets. Single assets are loaded from a built-in variant (no references),
// from the pack's bundle or from the built-in resources (both registered
// with the shared-asset table).
#include "game/services/SoundAsset.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/app/Resources.h"
#include "scriptapi/engine/RenderingBindings.h"
#include <string>

namespace Game
{
enum class AssetQuality : int32_t
{
    Low = 0,
    High = 1,
};

enum class AssetVariantKind : int32_t
{
    BuiltIn = 0,
    BundleFile = 1,
    SameAsLow = 2,
};

enum class AssetPackState : int32_t
{
    Idle = 0,
    Downloading = 1,
    Loading = 2,
    Loaded = 3,
    Applied = 4,
};

struct AssetVariant : mrt::Object
{
    AssetVariantKind Kind;
    int32_t Version;
    mrt::String* FileName;
    mrt::String* Url;
    int32_t Size;
};

struct PlatformSources : mrt::Object
{
    int32_t Platform;
    AssetVariant* Low;
    AssetVariant* High;
};
using PlatformSourcesList = mrt::corlib::List<PlatformSources*>;

struct NamedBinding : mrt::Object
{
    mrt::String* Name;
};
using MaterialList = mrt::corlib::List<QuarnEngine::Material*>;
using SoundAssetList = mrt::corlib::List<SoundAsset*>;
struct TextureBinding : NamedBinding
{
    MaterialList* Materials;
};
struct ClipBinding : NamedBinding
{
    SoundAssetList* Sounds;
};
using TextureBindingList = mrt::corlib::List<TextureBinding*>;
using ClipBindingList = mrt::corlib::List<ClipBinding*>;

struct AssetBindings : mrt::Object
{
    TextureBindingList* Textures;
    ClipBindingList* Clips;

    void Constructor();
};

struct AssetPackDefinition : QuarnEngine::ScriptableObject
{
    bool RegisterAsSource;
    AssetBindings* Bindings;
    PlatformSourcesList* Sources;
};

struct AssetPack;
// The end of a pack's request: (pack, success, message).
struct AssetPackCallback : mrt::MulticastDelegate
{
    void Invoke(AssetPack* pack, bool success, mrt::String* message);
};

struct AssetPack : mrt::Object
{
    AssetPackDefinition* Definition;
    PlatformSources* Sources;
    AssetPackState State;
    mrt::corlib::List<QuarnEngine::Object*>* LoadedAssets;
    AssetQuality LoadedQuality;
    int32_t Progress;
    int32_t ProgressTotal;
    QuarnEngine::AssetBundle* Bundle;
    bool CancelRequested;
    AssetPackCallback* PendingCallback;

    // The pack of a definition for this build's platform, or none.
    static AssetPack* Create(AssetPackDefinition* definition);

    // Whether the variant of the current quality needs no download, and
    // whether the pack can be applied now.
    bool IsAvailable();
    bool IsReady();
    // Requests: each ends with one call of the callback (pack, success,
    // message), at once or when its coroutine on the registry finishes.
    void Download(AssetPackCallback* callback);
    void Load(AssetPackCallback* callback);
    void Apply();
    void Unapply();
    // Rebinds an applied built-in pack at the current quality.
    void Reapply();
    void UnapplyIfApplied();
    // Stops a transfer at its next frame without a report, or lets go of what
    // the pack holds.
    void Cancel();
    void DeleteCachedFiles();
    int32_t get_Progress() { return Progress; }
    int32_t get_ProgressTotal() { return ProgressTotal; }

    static mrt::String* CachePath(AssetVariant* variant);
    // Test seam: downloads go to this folder instead of the engine's
    // temporary cache folder (empty: the engine's again).
    static void SetCacheFolderForTests(const std::string& folder);
    static mrt::String* StreamingPath(AssetVariant* variant);
    static mrt::String* ResolveUrl(AssetVariant* variant);

    // The variant a request at a quality uses: the high slot at 1 (the low
    // one when the high one is marked same as low), else the low slot.
    AssetVariant* ChosenVariant(int32_t quality, int32_t* usedQuality);
    void StartDownload(int32_t quality);
    void StartLoad(int32_t quality);
    void FinishIdle();
    void FinishLoaded();
    void Fail(mrt::String* message);
    void ApplyFromBundle();
    void ApplyFromResources();
    mrt::corlib::IEnumerator* DownloadRoutine(AssetVariant* variant, mrt::String* url);
    mrt::corlib::IEnumerator* LoadRoutine(AssetVariant* variant, mrt::String* address);
    // Writes a finished download under the variant's cache name; false with
    // the reason when it could not.
    bool WriteDownload(AssetVariant* variant, mrt::ArrayOf<uint8_t>* bytes, std::string* error);

    // The variant of a quality (low slot for 0, high slot for 1), or none.
    AssetVariant* VariantOf(int32_t quality);
    // The resource path of an asset at a quality; false (with an error) when
    // the pack's folder or the name could steer it out of the pack.
    bool ResourcePath(mrt::String* name, int32_t quality, std::string* path);

    template<class T>
    T* LoadBuiltIn(mrt::String* name, int32_t quality);
    template<class T>
    T* LoadFromBundle(mrt::String* name, int32_t count);
    template<class T>
    T* LoadFromResources(mrt::String* name, int32_t count);

    QuarnEngine::Object* LoadBuiltInOfType(mrt::String* name, int32_t quality, mrt::Class* type);
    QuarnEngine::Object* LoadFromBundleOfType(mrt::String* name, int32_t count, mrt::Class* type);
    QuarnEngine::Object* LoadFromResourcesOfType(mrt::String* name, int32_t count, mrt::Class* type);
};

template<class T>
T* AssetPack::LoadBuiltIn(mrt::String* name, int32_t quality)
{
    return static_cast<T*>(LoadBuiltInOfType(name, quality, mrt::GetClass<T>()));
}
template<class T>
T* AssetPack::LoadFromBundle(mrt::String* name, int32_t count)
{
    return static_cast<T*>(LoadFromBundleOfType(name, count, mrt::GetClass<T>()));
}
template<class T>
T* AssetPack::LoadFromResources(mrt::String* name, int32_t count)
{
    return static_cast<T*>(LoadFromResourcesOfType(name, count, mrt::GetClass<T>()));
}
} // namespace Game
