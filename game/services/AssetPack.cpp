/*
 * Fetches, loads and binds a pack of textures and sound clips in low or high quality. Create picks
 * and checks the running platform's sources; Download brings a bundle file into the cache folder,
 * Load opens it or simply marks a built-in pack as loaded, and Apply puts the assets on the
 * materials and sounds. State orders these steps from Idle to Loaded to Applied, and a failure
 * leads back to Idle. Transfers run as coroutines on the registry, and their success or failure
 * goes to the single PendingCallback. References taken while applying are handed back by Unapply
 * with the same count formula.
 */
#include "game/services/AssetPack.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/StoredFieldChecks.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/DebugConsole.h"
#include "game/services/FileStore.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include "platform/ios/FileManager.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/net/WWW.h"
#include <cmath>
#include <filesystem>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// A name that could leave its folder: empty, a separator, or "..".
bool StaysInFolder(const std::string& name)
{
    // The search for ".." looks anywhere in the text, so a harmless name such as "a..b" is refused
    // as well.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Narrows a loaded object to the wanted type. An object that fails the engine's truth test and one
// of another type both come back as null, so callers need a single null test.
QE::Object* OfType(QE::Object* object, mrt::Class* type)
{
    return QE::Object::op_Implicit(object) && mrt::IsInstance(object, type) != nullptr ? object : nullptr;
}

bool IsEmpty(mrt::String* text) { return text == nullptr || text->length == 0; }

// A null name becomes empty text, so paths and messages can be built from it without a further
// test.
std::string FileNameOf(AssetVariant* variant) { return variant->FileName != nullptr ? ToUtf8(variant->FileName) : ""; }

// Only a plain file name may be joined to a folder: the authored name must
// not steer the cache file or the shipped file elsewhere.
bool HasSafeFileName(AssetVariant* variant) { return ios::IsPlainFileName(FileNameOf(variant)); }

// Plain joining that checks nothing; the download, load and delete paths test HasSafeFileName
// before they use the result on disk.
std::string InFolder(mrt::String* folder, AssetVariant* variant)
{
    return ToUtf8(folder) + GameLiterals::kPackFileSeparator + FileNameOf(variant);
}

std::string& CacheFolderOverride()
{
    // A static inside the function is built on first use, so it does not depend on the order in
    // which global objects are set up. Empty means that no override is set.
    static std::string folder;
    return folder;
}

// The folder is worked out again on each call, so a changed override takes effect at once, and
// setting it to empty text brings the engine's temporary folder back.
mrt::String* CacheFolder()
{
    if (!CacheFolderOverride().empty())
        return ManagedText(CacheFolderOverride());
    return QE::Application::get_temporaryCachePath();
}

// Without a cache folder a download has nowhere to go: the path would fall
// back to the file system's root.
bool HasCacheFolder()
{
    mrt::String* folder = CacheFolder();
    return folder != nullptr && folder->length != 0;
}

bool CacheFileExists(AssetVariant* variant)
{
    // Both tests come before the path is built, so a true answer means that CachePath joined a
    // plain name to a real folder and that a regular file lies there.
    if (!HasSafeFileName(variant) || !HasCacheFolder())
        return false;
    // With an error code the look-up does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    return std::filesystem::is_regular_file(ToUtf8(AssetPack::CachePath(variant)), ec);
}

// A bundle file is there without a download when it ships with the game (no
// URL) or its download is in the cache.
bool BundleAvailable(AssetVariant* variant) { return IsEmpty(variant->Url) || CacheFileExists(variant); }

// One reference for each list slot plus one more: three materials give 4, a null list gives 1. The
// count is worked out when the asset is loaded and again when it is released, so the list must
// keep its length in between. Empty slots count too.
int32_t BindingCount(MaterialList* materials) { return (materials != nullptr ? ListCount(materials) : 0) + 1; }
int32_t BindingCount(SoundAssetList* sounds) { return (sounds != nullptr ? ListCount(sounds) : 0) + 1; }

// Unapply passes a null texture to clear the materials. Empty slots are passed over here although
// BindingCount counts them.
void SetTextures(MaterialList* materials, QE::Texture* texture)
{
    for (int32_t i = 0; materials != nullptr && i < ListCount(materials); ++i)
        if (QE::Material* material = ListAt(materials, i); QE::Object::op_Implicit(material))
            material->set_mainTexture(texture);
}

// The null test sits in the loop condition, so a binding without a sound list is simply no work.
void SetClips(SoundAssetList* sounds, QE::AudioClip* clip)
{
    for (int32_t i = 0; sounds != nullptr && i < ListCount(sounds); ++i)
        if (SoundAsset* sound = ListAt(sounds, i); QE::Object::op_Implicit(sound))
            sound->Clip = clip;
}

// A variant as its pack definition stores it must be usable in its slot:
// a kind of the slot (the low slot holds a built-in or a bundle variant, the
// high one may also be the same as the low one), and a bundle variant names
// a plain file (its cache file, its shipped file and its preference key).
// Anything else is damage of the file holding the definition: named once,
// and the variant reads as the built-in one in the low slot and as the low
// one in the high slot, so that every request on the pack can end.
void CheckStoredVariant(AssetPackDefinition* definition, AssetVariant* variant, const std::string& path, bool high)
{
    // An empty slot is allowed; ChosenVariant turns it into a failed request later.
    if (variant == nullptr)
        return;
    const AssetVariantKind fallback = high ? AssetVariantKind::SameAsLow : AssetVariantKind::BuiltIn;
    const std::string kindField = path + ".Kind";
    int32_t kind = int32_t(variant->Kind);
    // The low slot takes the kinds 0 and 1, the high slot 0 to 2. A stored 2 in the low slot is
    // therefore damage and becomes 0, while a stored 7 in the high slot becomes 2.
    if (!CheckStoredInt(definition, kindField.c_str(), kind, 0, high ? 2 : 1, int32_t(fallback)))
    {
        // Neither fallback kind uses a file, so the name is not looked at after this repair, and
        // one damaged variant is not reported twice.
        variant->Kind = AssetVariantKind(kind);
        return;
    }
    // Only a bundle variant needs its file name; the other kinds may leave it empty.
    if (variant->Kind != AssetVariantKind::BundleFile || HasSafeFileName(variant))
        return;
    // A bundle variant without a name is a kind read wrong; one with a name
    // that could leave its folder is a name read wrong.
    const std::string name = FileNameOf(variant);
    // For the path "Sources.Array[2].High", an empty name is reported against
    // "Sources.Array[2].High.Kind", and a name such as "a/b" against
    // "Sources.Array[2].High.FileName".
    const std::string field = name.empty() ? kindField : path + ".FileName";
    const std::string what = name.empty()
                                 ? "the value 1 (a bundle file) of a variant that names no file: it reads as " +
                                       std::to_string(int32_t(fallback))
                                 : "the file name \"" + ShownName(variant->FileName) +
                                       "\", which is no plain file name: the variant reads as of the kind " +
                                       std::to_string(int32_t(fallback));
    ReportDamagedObjectValue(definition->GetInstanceID(), field.c_str(), what);
    // This changes the definition object in memory, so a later Create on the same object finds a
    // valid kind and reports nothing.
    variant->Kind = fallback;
}

// Disposes the request when the routine ends, also when its enumerator is
// disposed while it waits.
struct RequestGuard
{
    QE::WWW* request;
    ~RequestGuard()
    {
        if (request != nullptr)
            request->Dispose();
    }
};

std::string ErrorLine(const char* what, AssetPack* pack, const std::string& reason)
{
    return std::string(what) + ObjectName(pack->Definition) + GameLiterals::kPackErrorSeparator + reason;
}

// Polls the request once after each yield. Each way out leaves State at Idle: through FinishIdle
// on success, through Fail on an error, and directly on a cancel.
mrt::Coroutine RunDownload(AssetPack* self, AssetVariant* variant, mrt::String* url)
{
    self->State = AssetPackState::Downloading;
    self->Progress = 0;
    self->ProgressTotal = variant->Size;
    auto* request = static_cast<QE::WWW*>(mrt::ObjectNew(mrt::GetClass<QE::WWW>()));
    request->Constructor(url);
    RequestGuard guard{request};
    // The wait ends on an error as well as on completion, so the error has to be tested below
    // before the bytes are used.
    while (!request->get_isDone() && IsEmpty(request->get_error()))
    {
        co_yield nullptr;
        // The request gives only a fraction, so the authored size serves as the scale: 0.25 of
        // 4000 shows as 1000. With a size of 0 the progress stays at 0.
        self->Progress = int32_t(std::nearbyint(request->get_progress() * float(self->ProgressTotal)));
        // Tested right after each wait and before the loop looks at the request again, so a cancel
        // wins over a download that finished during the same wait.
        if (self->CancelRequested)
        {
            // Whoever cancelled reports the failure.
            self->State = AssetPackState::Idle;
            co_return;
        }
    }
    mrt::String* error = request->get_error();
    if (!IsEmpty(error))
    {
        LogError(ErrorLine(GameLiterals::kPackDownloadFailed, self, ShownMessage(error)));
        self->Fail(error);
        co_return;
    }
    std::string reason;
    // Stays false when the write raises, so a managed exception takes the same failure path as an
    // error that WriteDownload returns.
    bool written = false;
    try
    {
        written = self->WriteDownload(variant, request->get_bytes(), &reason);
    }
    catch (mrt::ManagedException& raised)
    {
        reason = ToUtf8(mrt::ExceptionGetMessage(raised.Get()));
    }
    if (!written)
    {
        LogError(ErrorLine(GameLiterals::kPackDownloadFailed, self, reason));
        self->Fail(ManagedText(reason));
        co_return;
    }
    self->FinishIdle();
}

// Expects the local address that StartLoad built. It ends either in FinishLoaded with Bundle set
// or in Fail with State back at Idle.
mrt::Coroutine RunLoad(AssetPack* self, AssetVariant* variant, mrt::String* address)
{
    self->State = AssetPackState::Loading;
    QE::WWW* request = QE::WWW::LoadFromCacheOrDownload(address, variant->Version);
    RequestGuard guard{request};
    // A load runs to its end: a cancel is not looked at here.
    while (!request->get_isDone() && IsEmpty(request->get_error()))
        co_yield nullptr;
    mrt::String* error = request->get_error();
    if (!IsEmpty(error))
    {
        LogError(ErrorLine(GameLiterals::kPackLoadFailed, self, ShownMessage(error)));
        self->Fail(error);
        co_return;
    }
    // The mark is set only after a load without an error. Its key is the bare file name, so two
    // packs that name the same file share the mark, just as they share the cache file.
    QE::PlayerPrefs::SetInt(variant->FileName, 1);
    // Bundle must be set before FinishLoaded: the callback may call Apply at once, and Apply
    // chooses between bundle and resources by whether Bundle is null.
    self->Bundle = request->get_assetBundle();
    self->FinishLoaded();
}
} // namespace

// Both lists exist from the start, because the apply and unapply loops count them without a null
// test.
void AssetBindings::Constructor()
{
    Textures = NewList<TextureBinding>();
    Clips = NewList<ClipBinding>();
}

void AssetPackCallback::Invoke(AssetPack* pack, bool success, mrt::String* message)
{
    // The arguments stand in parameter order, the bool by its address and the two references as
    // pointers. The address is that of this call's own parameter, so it is good only until the
    // call returns.
    void* args[3] = {pack, &success, message};
    mrt::InvokeDelegate(this, args);
}

// Takes the first entry for the running platform; a second entry for the same platform is not
// looked at, and only the chosen one is checked for damage. A null definition raises, but a
// definition without sources for this platform gives null, which callers must test for.
AssetPack* AssetPack::Create(AssetPackDefinition* definition)
{
    if (definition == nullptr)
        mrt::RaiseNullReference();
    if (definition->Sources == nullptr)
        return nullptr;
    for (int32_t i = 0; i < ListCount(definition->Sources); ++i)
    {
        PlatformSources* sources = ListAt(definition->Sources, i);
        if (sources == nullptr || sources->Platform != DebugConsole::get_Platform())
            continue;
        // The index leads back to the stored entry: the second entry's low kind is reported as
        // "Sources.Array[1].Low.Kind".
        const std::string path = "Sources.Array[" + std::to_string(i) + "]";
        CheckStoredVariant(definition, sources->Low, path + ".Low", false);
        CheckStoredVariant(definition, sources->High, path + ".High", true);
        auto* pack = static_cast<AssetPack*>(mrt::ObjectNew(mrt::GetClass<AssetPack>()));
        pack->Definition = definition;
        pack->Sources = sources;
        pack->State = AssetPackState::Idle;
        // Must exist before the first apply, since the asset loaders add to it without a test.
        pack->LoadedAssets = NewList<QE::Object>();
        return pack;
    }
    return nullptr;
}

void AssetPack::SetCacheFolderForTests(const std::string& folder) { CacheFolderOverride() = folder; }

mrt::String* AssetPack::CachePath(AssetVariant* variant)
{
    return ManagedText(InFolder(CacheFolder(), Checked(variant)));
}

// The place of a bundle that ships with the game; StartLoad uses it for a variant without a URL.
mrt::String* AssetPack::StreamingPath(AssetVariant* variant)
{
    return ManagedText(InFolder(QE::Application::get_streamingAssetsPath(), Checked(variant)));
}

mrt::String* AssetPack::ResolveUrl(AssetVariant* variant)
{
    if (!IsEmpty(Checked(variant)->Url))
        return variant->Url;
    std::string url = GameLiterals::kPackStreamingUrlFormat;
    // Both markers must be present in the format text: a search that finds nothing gives npos, and
    // replace throws on that position.
    url.replace(url.find("{0}"), 3, ToUtf8(QE::Application::get_streamingAssetsPath()));
    url.replace(url.find("{1}"), 3, FileNameOf(variant));
    return ManagedText(url);
}

bool AssetPack::IsAvailable()
{
    // With high quality on, the high variant decides if it is built in or a bundle. A missing one,
    // or one that is the same as the low one, leaves the decision to the low slot below.
    if (GameResourceManager::get_HighQuality())
    {
        if (AssetVariant* high = VariantOf(1))
        {
            if (high->Kind == AssetVariantKind::BuiltIn)
                return true;
            // There is no falling back from here: a high bundle that is not in the cache answers
            // false even when the low variant is built in.
            if (high->Kind == AssetVariantKind::BundleFile)
                return BundleAvailable(high);
        }
    }
    AssetVariant* low = VariantOf(0);
    if (low == nullptr)
        return false;
    if (low->Kind == AssetVariantKind::BuiltIn)
        return true;
    if (low->Kind == AssetVariantKind::BundleFile)
        return BundleAvailable(low);
    return false;
}

bool AssetPack::IsReady()
{
    AssetVariant* variant = VariantOf(GameResourceManager::get_QualityLevel());
    if (variant == nullptr)
        return false;
    // A built-in pack waits for no file, so State is not looked at. Apply itself still needs a
    // Load before it.
    if (variant->Kind == AssetVariantKind::BuiltIn)
        return true;
    // A bundle pack can be applied only between its load and its apply.
    return variant->Kind == AssetVariantKind::BundleFile && State == AssetPackState::Loaded;
}

// Turns a wanted quality into the variant to use and reports the slot it came from. Quality 1 with
// a high slot that is the same as low gives the low variant and usedQuality 0; with a bundle in
// the high slot it gives that bundle and 1. Any quality other than 1 counts as 0. The used quality
// is written even when the result is null.
AssetVariant* AssetPack::ChosenVariant(int32_t quality, int32_t* usedQuality)
{
    *usedQuality = quality == 1 ? 1 : 0;
    AssetVariant* variant = VariantOf(*usedQuality);
    if (variant != nullptr && *usedQuality == 1 && variant->Kind == AssetVariantKind::SameAsLow)
    {
        *usedQuality = 0;
        // This step is taken once only: a low slot that is itself marked the same as low is
        // refused by the test below.
        variant = VariantOf(0);
    }
    // Only a built-in or a bundle variant can be downloaded or loaded.
    if (variant == nullptr ||
        (variant->Kind != AssetVariantKind::BuiltIn && variant->Kind != AssetVariantKind::BundleFile))
        return nullptr;
    return variant;
}

// Only an Idle pack stores the callback and starts work; in other states the given callback is
// answered at once and the pending one is left alone. A null callback is fine while Idle, as the
// finishing methods test for it, but the other cases pass it through Checked.
void AssetPack::Download(AssetPackCallback* callback)
{
    switch (State)
    {
    case AssetPackState::Downloading:
        Checked(callback)->Invoke(this, false, ManagedText(GameLiterals::kPackAlreadyDownloading));
        return;
    case AssetPackState::Idle:
        PendingCallback = callback;
        // Cleared for each request, so that a cancel meant for an earlier one cannot stop this
        // one.
        CancelRequested = false;
        StartDownload(GameResourceManager::get_QualityLevel());
        return;
    // Loading, Loaded and Applied come after the point where a file is needed, so the download
    // counts as done.
    default:
        Checked(callback)->Invoke(this, true, ManagedText(""));
        return;
    }
}

// Having nothing to fetch is a success: a built-in variant, one without a URL and one already in
// the cache all call back before Download returns. Refusals do the same. Only a real transfer
// answers later, so callers must be ready for both.
void AssetPack::StartDownload(int32_t quality)
{
    int32_t used = 0;
    AssetVariant* variant = ChosenVariant(quality, &used);
    if (variant == nullptr)
    {
        Fail(ManagedText(GameLiterals::kPackUnsupportedVariant));
        return;
    }
    if (variant->Kind == AssetVariantKind::BuiltIn || IsEmpty(variant->Url))
    {
        FinishIdle();
        return;
    }
    // This test and the folder test must come before the cache look-up. CacheFileExists answers
    // false in both cases too, and a transfer would then start without a usable place to write to.
    if (!HasSafeFileName(variant))
    {
        Fail(ManagedText(GameLiterals::kPackFileNameRefused + FileNameOf(variant)));
        return;
    }
    if (!HasCacheFolder())
    {
        Fail(ManagedText(GameLiterals::kPackNoCacheFolder));
        return;
    }
    // Only the file's presence counts, not its size or version; to fetch a file anew,
    // DeleteCachedFiles has to run first.
    if (CacheFileExists(variant))
    {
        FinishIdle();
        return;
    }
    // A pack is a plain object that cannot run coroutines itself, so the registry instance runs
    // them for it.
    Checked(AssetPackRegistry::get_Instance())->StartCoroutine(DownloadRoutine(variant, variant->Url));
}

// Never starts a download of its own: a variant with a URL must be in the cache already, or the
// request fails.
void AssetPack::Load(AssetPackCallback* callback)
{
    switch (State)
    {
    case AssetPackState::Idle:
        PendingCallback = callback;
        CancelRequested = false;
        StartLoad(GameResourceManager::get_QualityLevel());
        return;
    case AssetPackState::Downloading:
        Checked(callback)->Invoke(this, false, ManagedText(GameLiterals::kPackBusyDownloading));
        return;
    case AssetPackState::Loading:
        Checked(callback)->Invoke(this, false, ManagedText(GameLiterals::kPackBusyLoading));
        return;
    // A Loaded or Applied pack answers success at once, even if the quality setting has changed
    // since; Reapply deals with such a change.
    default:
        Checked(callback)->Invoke(this, true, ManagedText(""));
        return;
    }
}

void AssetPack::StartLoad(int32_t quality)
{
    int32_t used = 0;
    AssetVariant* variant = ChosenVariant(quality, &used);
    if (variant == nullptr)
    {
        Fail(ManagedText(GameLiterals::kPackUnsupportedVariant));
        return;
    }
    // Keeps the slot really used, not the one asked for: with a high slot that is the same as low
    // this stores low, and ApplyFromResources then reads the low folder. It has to be set before
    // FinishLoaded, whose callback may apply the pack immediately.
    LoadedQuality = AssetQuality(used);
    if (variant->Kind == AssetVariantKind::BuiltIn)
    {
        // Bundle is still null here, which later sends Apply to the game's resources.
        FinishLoaded();
        return;
    }
    if (!HasSafeFileName(variant))
    {
        Fail(ManagedText(GameLiterals::kPackFileNameRefused + FileNameOf(variant)));
        return;
    }
    std::string address;
    // A shipped bundle is not looked for on disk first, so a problem with it shows up only as the
    // request's error in the routine. A downloaded one must be in the cache.
    if (IsEmpty(variant->Url))
        address = GameLiterals::kPackLocalFilePrefix + ToUtf8(StreamingPath(variant));
    else if (CacheFileExists(variant))
        address = GameLiterals::kPackLocalFilePrefix + ToUtf8(CachePath(variant));
    else
    {
        Fail(ManagedText(GameLiterals::kPackNotDownloaded));
        return;
    }
    Checked(AssetPackRegistry::get_Instance())->StartCoroutine(LoadRoutine(variant, ManagedText(address)));
}

void AssetPack::FinishIdle()
{
    // State is set and PendingCallback emptied before the call, so the callback may start the next
    // request, such as a Load after a download. Clearing the field after the call would wipe the
    // callback of that new request.
    State = AssetPackState::Idle;
    AssetPackCallback* callback = PendingCallback;
    PendingCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(this, true, ManagedText(""));
}

void AssetPack::FinishLoaded()
{
    // The same order as in FinishIdle: a callback that applies the pack right away needs to find
    // State at Loaded.
    State = AssetPackState::Loaded;
    AssetPackCallback* callback = PendingCallback;
    PendingCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(this, true, ManagedText(""));
}

// Goes back to Idle so that the request can be tried again. Progress and LoadedQuality keep what
// the failed attempt gave them.
void AssetPack::Fail(mrt::String* message)
{
    State = AssetPackState::Idle;
    AssetPackCallback* callback = PendingCallback;
    PendingCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(this, false, message);
}

bool AssetPack::WriteDownload(AssetVariant* variant, mrt::ArrayOf<uint8_t>* bytes, std::string* error)
{
    const std::filesystem::path path(ToUtf8(CachePath(variant)));
    std::error_code ec;
    // A folder that exists already sets no error, so ec speaks only of real failures.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
    {
        *error = ec.message();
        return false;
    }
    if (!WriteFileReplacing(path.string(), bytes, error))
        return false;
    // The authored size is only the progress scale: a differing file is
    // kept, and the difference logged.
    const int64_t received = bytes != nullptr ? bytes->Length() : 0;
    // An authored size of 0 turns the comparison off. With 5000 authored and 4800 received, the
    // warning is logged and the result is still true.
    if (variant->Size != 0 && received != variant->Size)
        LogWarning(GameLiterals::kPackSizeMismatch + ShownObjectName(Definition) + GameLiterals::kPackErrorSeparator +
                   std::to_string(received) + GameLiterals::kPackSizeMismatchBytes + std::to_string(variant->Size));
    return true;
}

mrt::corlib::IEnumerator* AssetPack::DownloadRoutine(AssetVariant* variant, mrt::String* url)
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(RunDownload(this, variant, url).Get());
}

mrt::corlib::IEnumerator* AssetPack::LoadRoutine(AssetVariant* variant, mrt::String* address)
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(RunLoad(this, variant, address).Get());
}

// Works only from Loaded. A repeated call is ignored without a word, while a call in another state
// logs an error and changes nothing.
void AssetPack::Apply()
{
    if (State == AssetPackState::Applied)
        return;
    if (State != AssetPackState::Loaded)
    {
        LogError(GameLiterals::kPackNotLoaded + ShownObjectName(Definition) + GameLiterals::kPackInState +
                 std::to_string(int32_t(State)));
        return;
    }
    if (Bundle != nullptr)
        ApplyFromBundle();
    else
        ApplyFromResources();
    // Set even when single assets were missing: each loader logs its own failure, and the
    // materials or sounds of that binding keep what they had.
    State = AssetPackState::Applied;
}

void AssetPack::ApplyFromBundle()
{
    AssetBindings* bindings = Checked(Checked(Definition)->Bindings);
    for (int32_t i = 0; i < ListCount(bindings->Textures); ++i)
    {
        TextureBinding* binding = Checked(ListAt(bindings->Textures, i));
        // The references for the whole binding are taken in one go while loading, before the
        // texture reaches the first material.
        if (auto* texture = LoadFromBundle<QE::Texture>(binding->Name, BindingCount(binding->Materials)))
            SetTextures(binding->Materials, texture);
    }
    for (int32_t i = 0; i < ListCount(bindings->Clips); ++i)
    {
        ClipBinding* binding = Checked(ListAt(bindings->Clips, i));
        if (auto* clip = LoadFromBundle<QE::AudioClip>(binding->Name, BindingCount(binding->Sounds)))
            SetClips(binding->Sounds, clip);
    }
    // The loaded assets stay; the bundle's file is let go.
    Bundle->Unload(false);
    // Cleared so that a later load of a built-in variant does not send Apply back to this unloaded
    // bundle.
    Bundle = nullptr;
}

// Serves the first apply and also Reapply. The folder comes from LoadedQuality, which must be
// right before this runs.
void AssetPack::ApplyFromResources()
{
    AssetBindings* bindings = Checked(Checked(Definition)->Bindings);
    for (int32_t i = 0; i < ListCount(bindings->Textures); ++i)
    {
        TextureBinding* binding = Checked(ListAt(bindings->Textures, i));
        if (auto* texture = LoadFromResources<QE::Texture>(binding->Name, BindingCount(binding->Materials)))
            SetTextures(binding->Materials, texture);
    }
    for (int32_t i = 0; i < ListCount(bindings->Clips); ++i)
    {
        ClipBinding* binding = Checked(ListAt(bindings->Clips, i));
        if (auto* clip = LoadFromResources<QE::AudioClip>(binding->Name, BindingCount(binding->Sounds)))
            SetClips(binding->Sounds, clip);
    }
}

// Leaves State alone: Reapply keeps the pack Applied across this call, while UnapplyIfApplied and
// Cancel set Idle afterwards.
void AssetPack::Unapply()
{
    AssetBindings* bindings = Checked(Checked(Definition)->Bindings);
    for (int32_t i = 0; i < ListCount(bindings->Textures); ++i)
    {
        TextureBinding* binding = Checked(ListAt(bindings->Textures, i));
        GameResourceManager::ReleaseShared(binding->Name, BindingCount(binding->Materials));
        // Null takes the texture off the materials, so they do not go on pointing at an asset
        // whose references were handed back.
        SetTextures(binding->Materials, nullptr);
    }
    for (int32_t i = 0; i < ListCount(bindings->Clips); ++i)
    {
        ClipBinding* binding = Checked(ListAt(bindings->Clips, i));
        GameResourceManager::ReleaseShared(binding->Name, BindingCount(binding->Sounds));
        SetClips(binding->Sounds, nullptr);
    }
}

// Moves an applied pack to the current quality without a new Load. For a pack applied at 0 with
// the setting now 1 and a built-in high slot, the low assets are taken off, LoadedQuality becomes
// 1 and the high folder is read. State stays Applied throughout.
void AssetPack::Reapply()
{
    if (State != AssetPackState::Applied)
    {
        LogError(GameLiterals::kPackNotLoaded + ShownObjectName(Definition) + GameLiterals::kPackInState +
                 std::to_string(int32_t(State)));
        return;
    }
    const int32_t quality = GameResourceManager::get_QualityLevel();
    if (quality == int32_t(LoadedQuality))
        return;
    // A bundle pack keeps its quality until it is loaded again.
    AssetVariant* variant = VariantOf(quality);
    // A slot that is empty or the same as low also ends here, so the assets in use stay where they
    // are.
    if (variant == nullptr || variant->Kind != AssetVariantKind::BuiltIn)
        return;
    Unapply();
    // Must change before the next call, which builds its paths from it; otherwise the old quality
    // would be loaded again.
    LoadedQuality = AssetQuality(quality);
    ApplyFromResources();
}

void AssetPack::UnapplyIfApplied()
{
    if (State != AssetPackState::Applied)
        return;
    Unapply();
    State = AssetPackState::Idle;
}

void AssetPack::Cancel()
{
    switch (State)
    {
    case AssetPackState::Applied:
        Unapply();
        State = AssetPackState::Idle;
        return;
    case AssetPackState::Loaded:
        // A built-in pack is Loaded without a bundle, hence the test.
        if (Bundle != nullptr)
            Bundle->Unload(false);
        Bundle = nullptr;
        State = AssetPackState::Idle;
        return;
    case AssetPackState::Downloading:
    case AssetPackState::Loading:
        // Only a flag, because the routine owns the request. A download sees it after its next
        // wait and sets Idle itself; until then State still reads Downloading.
        CancelRequested = true;
        return;
    default:
        State = AssetPackState::Idle;
        return;
    }
}

// Touches cache files only, never the shipped ones, and leaves State as it is. A file that cannot
// be removed is passed over in silence, as the error code is not read.
void AssetPack::DeleteCachedFiles()
{
    for (int32_t quality : {0, 1})
    {
        AssetVariant* variant = VariantOf(quality);
        if (variant == nullptr || !CacheFileExists(variant))
            continue;
        std::error_code ec;
        std::filesystem::remove(ToUtf8(CachePath(variant)), ec);
    }
}

// Gives the slot as it stands, and null for an empty slot or an unknown quality. A high variant
// marked the same as low is not followed here; ChosenVariant does that.
AssetVariant* AssetPack::VariantOf(int32_t quality)
{
    if (Sources == nullptr)
        return nullptr;
    if (quality == int32_t(AssetQuality::Low))
        return Sources->Low;
    if (quality == int32_t(AssetQuality::High))
        return Sources->High;
    return nullptr;
}

bool AssetPack::ResourcePath(mrt::String* name, int32_t quality, std::string* path)
{
    // The definition's object name is the resource folder, so renaming the one means renaming the
    // other. On a refusal the path is left untouched and the reason logged.
    const std::string folder = ObjectName(Definition);
    const std::string asset = name != nullptr ? ToUtf8(name) : std::string();
    if (!StaysInFolder(folder) || !StaysInFolder(asset))
    {
        LogError(std::string(GameLiterals::kPackPathRefused) + folder + GameLiterals::kSeparator + asset);
        return false;
    }
    *path = folder + GameLiterals::kPackPathSeparator + GameLiterals::kPackQualityFolders[quality == 1 ? 1 : 0] +
            GameLiterals::kPackPathSeparator + asset;
    return true;
}

// Loads a single asset on request, apart from Apply: it takes no references, adds nothing to
// LoadedAssets and does not fall back to the low folder.
QE::Object* AssetPack::LoadBuiltInOfType(mrt::String* name, int32_t quality, mrt::Class* type)
{
    AssetVariant* variant = VariantOf(quality);
    if (variant == nullptr || variant->Kind != AssetVariantKind::BuiltIn)
        return nullptr;
    std::string path;
    if (!ResourcePath(name, quality, &path))
        return nullptr;
    return OfType(QE::Resources::Load(ManagedText(path), mrt::ClassGetTypeObject(type)), type);
}

QE::Object* AssetPack::LoadFromBundleOfType(mrt::String* name, int32_t count, mrt::Class* type)
{
    if (Bundle == nullptr)
        mrt::RaiseNullReference();
    // Name and type must both fit: an asset of the right name but another type is logged as
    // missing.
    QE::Object* asset = OfType(Bundle->LoadAsset(name, mrt::ClassGetTypeObject(type)), type);
    if (asset == nullptr)
    {
        LogError(std::string(GameLiterals::kPackBundleAssetMissing) + (name != nullptr ? ShownName(name) : "") +
                 GameLiterals::kPackBundleAssetMissingIn + ShownObjectName(Bundle));
        return nullptr;
    }
    ListAdd(LoadedAssets, asset);
    // The whole count is added at once, under this pack as the holder, so the caller must not add
    // more for each material or sound.
    GameResourceManager::AddReferences(asset, this, count);
    return asset;
}

QE::Object* AssetPack::LoadFromResourcesOfType(mrt::String* name, int32_t count, mrt::Class* type)
{
    std::string path;
    if (!ResourcePath(name, int32_t(LoadedQuality), &path))
        return nullptr;
    QE::Object* asset = OfType(QE::Resources::Load(ManagedText(path), mrt::ClassGetTypeObject(type)), type);
    // A high pack may lack single assets: one that exists only in the low folder is found by this
    // second try. A pack loaded as low has nothing further to try.
    if (asset == nullptr && LoadedQuality != AssetQuality::Low)
    {
        // The result needs no test, since the same folder and asset names passed above and the
        // quality plays no part in that check. The path now names the low folder, which is the one
        // the error below shows.
        ResourcePath(name, int32_t(AssetQuality::Low), &path);
        asset = OfType(QE::Resources::Load(ManagedText(path), mrt::ClassGetTypeObject(type)), type);
    }
    if (asset == nullptr)
    {
        LogError(std::string(GameLiterals::kPackResourceMissing) + path);
        return nullptr;
    }
    ListAdd(LoadedAssets, asset);
    GameResourceManager::AddReferences(asset, this, count);
    return asset;
}

// ---------------------------------------------------------------------------
// Registration

MRT_ENUM(AssetQuality, GameLiterals::kImage, "", "AssetQuality") {}
MRT_ENUM(AssetVariantKind, GameLiterals::kImage, "", "AssetVariantKind") {}
MRT_ENUM(AssetPackState, GameLiterals::kImage, "", "AssetPackState") {}

MRT_LIST_INSTANCE(Game::PlatformSources*)
MRT_LIST_INSTANCE(QuarnEngine::Material*)
MRT_LIST_INSTANCE(Game::SoundAsset*)
MRT_LIST_INSTANCE(Game::TextureBinding*)
MRT_LIST_INSTANCE(Game::ClipBinding*)
MRT_LIST_INSTANCE(QuarnEngine::Object*)

MRT_CLASS(AssetVariant, mrt::Object, GameLiterals::kImage, "", "AssetVariant")
{
    // The texts below are the field names that the damage reports use, as in "Low.Kind", so a
    // changed member name here must not silently change its text.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Kind", &AssetVariant::Kind);
    c.Field("Version", &AssetVariant::Version);
    c.Field("FileName", &AssetVariant::FileName);
    c.Field("Url", &AssetVariant::Url);
    c.Field("Size", &AssetVariant::Size);
}

MRT_CLASS(PlatformSources, mrt::Object, GameLiterals::kImage, "", "PlatformSources")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Platform", &PlatformSources::Platform);
    c.Field("Low", &PlatformSources::Low);
    c.Field("High", &PlatformSources::High);
}

MRT_CLASS(NamedBinding, mrt::Object, GameLiterals::kImage, "", "NamedBinding")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &NamedBinding::Name);
}

MRT_CLASS(TextureBinding, NamedBinding, GameLiterals::kImage, "", "TextureBinding")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Materials", &TextureBinding::Materials);
}

MRT_CLASS(ClipBinding, NamedBinding, GameLiterals::kImage, "", "ClipBinding")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Sounds", &ClipBinding::Sounds);
}

MRT_CLASS(AssetBindings, mrt::Object, GameLiterals::kImage, "", "AssetBindings")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Textures", &AssetBindings::Textures);
    c.Field("Clips", &AssetBindings::Clips);
    // Registered under the runtime's constructor name, since this constructor is what creates the
    // two lists.
    c.Method<&AssetBindings::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(AssetPackDefinition, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "AssetPackDefinition")
{
    c.Field("RegisterAsSource", &AssetPackDefinition::RegisterAsSource);
    c.Field("Bindings", &AssetPackDefinition::Bindings);
    c.Field("Sources", &AssetPackDefinition::Sources);
}

MRT_CLASS(AssetPackCallback, mrt::MulticastDelegate, GameLiterals::kImage, "", "AssetPackCallback")
{
    c.Method<&AssetPackCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(AssetPack, mrt::Object, GameLiterals::kImage, "", "AssetPack")
{
    c.Field("Definition", &AssetPack::Definition);
    c.Field("Sources", &AssetPack::Sources);
    c.Field("State", &AssetPack::State);
    c.Field("LoadedAssets", &AssetPack::LoadedAssets);
    c.Field("LoadedQuality", &AssetPack::LoadedQuality);
    c.Field("Progress", &AssetPack::Progress);
    c.Field("ProgressTotal", &AssetPack::ProgressTotal);
    c.Field("Bundle", &AssetPack::Bundle);
    c.Field("CancelRequested", &AssetPack::CancelRequested);
    c.Field("PendingCallback", &AssetPack::PendingCallback);
    c.Method<&AssetPack::Create>("Create", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<&AssetPack::IsAvailable>("IsAvailable");
    c.Method<&AssetPack::IsReady>("IsReady");
    c.Method<&AssetPack::Download>("Download");
    c.Method<&AssetPack::Load>("Load");
    c.Method<&AssetPack::Apply>("Apply");
    c.Method<&AssetPack::Unapply>("Unapply");
    c.Method<&AssetPack::Reapply>("Reapply");
    c.Method<&AssetPack::UnapplyIfApplied>("UnapplyIfApplied");
    c.Method<&AssetPack::Cancel>("Cancel");
    c.Method<&AssetPack::DeleteCachedFiles>("DeleteCachedFiles");
    c.Method<&AssetPack::get_Progress>("get_Progress", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&AssetPack::get_ProgressTotal>("get_ProgressTotal", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&AssetPack::CachePath>("CachePath", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<&AssetPack::StreamingPath>("StreamingPath", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<&AssetPack::ResolveUrl>("ResolveUrl", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<&AssetPack::FinishIdle>("FinishIdle", mrt::kMethodPrivate);
    c.Method<&AssetPack::FinishLoaded>("FinishLoaded", mrt::kMethodPrivate);
    c.Method<&AssetPack::Fail>("Fail", mrt::kMethodPrivate);
    c.Method<&AssetPack::ApplyFromBundle>("ApplyFromBundle", mrt::kMethodPrivate);
    c.Method<&AssetPack::ApplyFromResources>("ApplyFromResources", mrt::kMethodPrivate);
    c.Method<&AssetPack::DownloadRoutine>("DownloadRoutine", mrt::kMethodPrivate);
    c.Method<&AssetPack::LoadRoutine>("LoadRoutine", mrt::kMethodPrivate);
}
} // namespace Game
