/*
 * Drives the downloading, loading, applying and releasing of asset packs through one live
 * component, which the static methods reach by get_Instance. Download and Load both go to
 * StartBatch, which queues entries; NextInBatch starts one pack at a time, and that pack's answer
 * comes back to OnPackDone, which goes on to the next entry or ends the batch in FinishBatch. The
 * fields mode, queue, currentPack and batchCallback together describe the running batch and have
 * to change together. Applying is a separate path: MarkForRelease only collects outgoing packs,
 * and Activate later lets them go and applies the incoming ones. Validate uses no registry state.
 */
#include "game/services/AssetPackRegistry.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/StoredFieldChecks.h"
#include "game/services/AssetPack.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include <initializer_list>
#include <string>
#include <vector>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// Null counts as an empty list, so callers may pass none, and Awake makes no packs when
// definitions is null.
int32_t CountOf(AssetPackDefinitionList* definitions) { return definitions != nullptr ? ListCount(definitions) : 0; }

// What the class-wide faces answer while no registry is in the scene.
void AnswerWithoutRegistry(AssetPackDefinitionList* definitions, ContentCallback* callback)
{
    if (CountOf(definitions) == 0)
        Checked(callback)->Invoke(true, ManagedText(""));
    else
        Checked(callback)->Invoke(false, ManagedText(GameLiterals::kAssetPackMissing));
}

// Puts the values in place of {0}, {1} and so on, in order: "{0} in {1}" with A and B gives "A in
// B". One occurrence of each mark is replaced, and a value whose mark is absent is left out. The
// format is taken by value, so the caller's text is not changed.
std::string Fill(std::string format, std::initializer_list<std::string> values)
{
    int index = 0;
    for (const std::string& value : values)
    {
        const std::string mark = "{" + std::to_string(index++) + "}";
        const size_t at = format.find(mark);
        if (at != std::string::npos)
            format.replace(at, mark.size(), value);
    }
    return format;
}

// Gives an empty name for a null pack, which lets OnPackDone log an answer that came without one.
std::string NameOf(AssetPack* pack) { return pack != nullptr ? ObjectName(pack->Definition) : std::string(); }

// Compares by pointer and returns the first matching index, or -1 when nobody has claimed the
// object yet. Validate uses the index to name the definition that holds the claim.
template<class T>
int32_t IndexOfClaim(const std::vector<std::pair<T*, AssetPackDefinition*>>& claims, T* object)
{
    for (size_t i = 0; i < claims.size(); ++i)
        if (claims[i].first == object)
            return int32_t(i);
    return -1;
}
} // namespace

AssetPackRegistryStatics& AssetPackRegistry::Statics()
{
    return *mrt::StaticFields<AssetPackRegistryStatics>(mrt::GetClass<AssetPackRegistry>());
}

// OnDestroy leaves Instance set, so the pointer is put through the engine's own object test
// instead of a plain null comparison. Callers get either a usable registry or null.
AssetPackRegistry* AssetPackRegistry::get_Instance()
{
    AssetPackRegistry* instance = Statics().Instance;
    return QE::Object::op_Implicit(instance) ? instance : nullptr;
}

// The other methods use packs, queue and releaseList without testing them for null, so these must
// exist before Awake or any static call.
void AssetPackRegistry::Constructor()
{
    packs = NewList<AssetPack>();
    queue = NewList<QueuedPackRequest>();
    releaseList = NewList<AssetPack>();
}

void AssetPackRegistry::Awake()
{
    // Set before the loop, so code reached while packs are being made can already find this
    // registry.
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
    // Has to follow the loop: by now the packs marked RegisterAsSource have been registered with
    // the manager.
    GameResourceManager::ApplyStartupQuality();
}

// Goes through all packs rather than releaseList, because a pack can be applied without ever
// having been marked for release.
void AssetPackRegistry::OnDestroy()
{
    for (int32_t i = 0; i < ListCount(packs); ++i)
        if (AssetPack* pack = ListAt(packs, i))
            pack->UnapplyIfApplied();
}

// Matches the definition by pointer, not by name or content. Null is a normal result: a definition
// for which Awake made no pack is not found here, and callers have to handle that.
AssetPack* AssetPackRegistry::FindPack(AssetPackDefinition* definition)
{
    for (int32_t i = 0; i < ListCount(packs); ++i)
    {
        AssetPack* pack = ListAt(packs, i);
        if (pack != nullptr && pack->Definition == definition)
            return pack;
    }
    return nullptr;
}

// An empty or null list is available with or without a registry. Otherwise one definition without
// a pack, or one pack that is not available, makes the whole answer false.
bool AssetPackRegistry::AllAvailable(AssetPackDefinitionList* definitions)
{
    AssetPackRegistry* self = get_Instance();
    if (self == nullptr)
        return CountOf(definitions) == 0;
    for (int32_t i = 0; i < CountOf(definitions); ++i)
    {
        AssetPack* pack = self->FindPack(ListAt(definitions, i));
        if (pack == nullptr || !pack->IsAvailable())
            return false;
    }
    return true;
}

void AssetPackRegistry::Download(AssetPackDefinitionList* definitions, ContentCallback* callback)
{
    if (AssetPackRegistry* self = get_Instance())
        self->StartBatch(AssetBatchMode::Downloading, definitions, callback);
    else
        AnswerWithoutRegistry(definitions, callback);
}

void AssetPackRegistry::Load(AssetPackDefinitionList* definitions, ContentCallback* callback)
{
    if (AssetPackRegistry* self = get_Instance())
        self->StartBatch(AssetBatchMode::Loading, definitions, callback);
    else
        AnswerWithoutRegistry(definitions, callback);
}

// NextInBatch sets mode from each entry, so in a mixed batch this returns null while a queued load
// runs and a pack again once the next download starts.
AssetPack* AssetPackRegistry::get_CurrentDownload()
{
    AssetPackRegistry* self = get_Instance();
    return self != nullptr && self->mode == AssetBatchMode::Downloading ? self->currentPack : nullptr;
}

// Adds the list to the running batch, or starts one. For example, Download of A and B with
// callback f starts A and leaves B queued. A Load of C with callback g, made while A runs, logs
// the busy error, extends the queue to B, C and joins g to f. When C succeeds, both callbacks get
// the same single result.
void AssetPackRegistry::StartBatch(AssetBatchMode requested, AssetPackDefinitionList* list, ContentCallback* callback)
{
    // An empty request is answered at once, even while a batch runs, and its callback never joins
    // that batch.
    if (CountOf(list) == 0)
    {
        Checked(callback)->Invoke(true, ManagedText(""));
        return;
    }
    if (mode != AssetBatchMode::Idle)
        LogError(GameLiterals::kRegistryBusy + std::to_string(int32_t(mode)));
    else
        mode = requested;
    // Each definition keeps the mode it was asked for; the running request
    // goes on as it is.
    for (int32_t i = 0; i < ListCount(list); ++i)
    {
        auto* entry = static_cast<QueuedPackRequest*>(mrt::ObjectNew(mrt::GetClass<QueuedPackRequest>()));
        entry->Definition = ListAt(list, i);
        entry->Mode = requested;
        ListAdd(queue, entry);
    }
    // Combining keeps the callbacks of earlier callers; a plain assignment would leave them
    // without an answer.
    batchCallback = static_cast<ContentCallback*>(mrt::DelegateCombine(batchCallback, callback));
    // A current pack means OnPackDone will carry on with the queue by itself. Calling NextInBatch
    // then would put a second pack in its place before the first has answered.
    if (currentPack == nullptr)
        NextInBatch();
}

// Starts the next entry that has a pack and returns; the loop only serves to pass over entries
// without one. An empty queue is what ends a batch successfully.
void AssetPackRegistry::NextInBatch()
{
    for (;;)
    {
        if (ListCount(queue) == 0)
        {
            FinishBatch(true, ManagedText(""));
            return;
        }
        QueuedPackRequest* entry = ListAt(queue, 0);
        // The entry leaves the queue before its pack starts, so the queue holds only what is still
        // waiting.
        ListRemoveAt(queue, 0);
        currentPack = FindPack(entry->Definition);
        if (currentPack == nullptr)
        {
            LogError(GameLiterals::kRegistryBatchNoPack + ShownObjectName(entry->Definition));
            continue;
        }
        // mode follows the entry that is about to run, not the request that opened the batch;
        // get_CurrentDownload and CancelDownload depend on this.
        mode = entry->Mode;
        // currentPack is already set here, so an answer that arrives within Load or Download
        // itself is still recognised by OnPackDone.
        auto* done = BoundDelegate<AssetPackCallback>(this, "OnPackDone", 3);
        if (entry->Mode == AssetBatchMode::Loading)
            currentPack->Load(done);
        else
            currentPack->Download(done);
        return;
    }
}

// Receives the result of the pack started by NextInBatch. Success counts only when it comes from
// currentPack, so a stray one cannot push the queue forward.
void AssetPackRegistry::OnPackDone(AssetPack* pack, bool success, mrt::String* message)
{
    if (success)
    {
        if (pack != currentPack || pack == nullptr)
        {
            // A late answer, after a cancel ended its batch.
            LogError(GameLiterals::kRegistryLateSuccess + NameOf(pack));
            return;
        }
        // Cleared before moving on, since a null currentPack is how StartBatch knows that no pack
        // is in progress.
        currentPack = nullptr;
        NextInBatch();
        return;
    }
    if (pack != currentPack)
        LogError(GameLiterals::kRegistryForeignFailure + NameOf(pack));
    currentPack = nullptr;
    // One failure ends the batch for everyone: entries still waiting are dropped, including those
    // from other callers, and each joined callback gets this pack's message.
    ListClear(queue);
    FinishBatch(false, message);
}

// The batch state is reset and the callback taken out of its field before it is invoked. A
// callback may therefore ask for a new batch straight away; if the field were cleared afterwards,
// the new batch's callback would be lost with it.
void AssetPackRegistry::FinishBatch(bool success, mrt::String* message)
{
    mode = AssetBatchMode::Idle;
    currentPack = nullptr;
    ContentCallback* callback = batchCallback;
    batchCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(success, message);
}

// Needs a registry, unlike the static methods that return quietly without one. It acts only while
// the current entry is a download; during a load it logs a warning and leaves the batch alone.
void AssetPackRegistry::CancelDownload()
{
    AssetPackRegistry* self = Checked(get_Instance());
    if (self->mode != AssetBatchMode::Downloading)
    {
        LogWarning(GameLiterals::kRegistryCancelWarning + std::to_string(int32_t(self->mode)));
        return;
    }
    // Emptied before Cancel, so that an answer given within that call finds no further entry to
    // start.
    ListClear(self->queue);
    if (self->currentPack != nullptr)
        self->currentPack->Cancel();
    self->currentPack = nullptr;
    self->FinishBatch(false, ManagedText(GameLiterals::kRegistryCancelled));
}

// Nothing is unapplied here; the packs stay as they are until the next Activate. Definitions
// without a pack are skipped silently.
void AssetPackRegistry::MarkForRelease(AssetPackDefinitionList* definitions)
{
    AssetPackRegistry* self = get_Instance();
    if (self == nullptr)
        return;
    for (int32_t i = 0; i < CountOf(definitions); ++i)
        if (AssetPack* pack = self->FindPack(ListAt(definitions, i)))
            ListAdd(self->releaseList, pack);
}

// Switches from the marked packs to the given ones. With A and B marked and B and C activated, B
// is taken off the release list, A is unapplied, and then B and C are applied. An empty list still
// releases whatever was marked.
void AssetPackRegistry::Activate(AssetPackDefinitionList* definitions)
{
    AssetPackRegistry* self = get_Instance();
    if (self == nullptr)
        return;
    std::vector<AssetPack*> keep;
    for (int32_t i = 0; i < CountOf(definitions); ++i)
    {
        AssetPackDefinition* definition = ListAt(definitions, i);
        AssetPack* pack = self->FindPack(definition);
        if (pack == nullptr)
        {
            LogError(GameLiterals::kRegistryActivateNoPack + ShownObjectName(definition));
            continue;
        }
        // A pack that is not ready is not applied, and if it was marked it stays on the release
        // list, so it is let go below.
        if (!pack->IsReady())
        {
            LogError(GameLiterals::kRegistryNotReady + ShownObjectName(definition));
            continue;
        }
        for (int32_t j = 0; j < ListCount(self->releaseList); ++j)
            if (ListAt(self->releaseList, j) == pack)
            {
                ListRemoveAt(self->releaseList, j);
                break;
            }
        keep.push_back(pack);
    }
    // Releasing comes before applying, so no marked pack is unapplied after an incoming one has
    // been applied.
    self->ReleaseMarked();
    for (AssetPack* pack : keep)
        pack->Apply();
}

void AssetPackRegistry::ReleaseMarked()
{
    for (int32_t i = 0; i < ListCount(releaseList); ++i)
        if (AssetPack* pack = ListAt(releaseList, i))
            pack->UnapplyIfApplied();
    // Without this, packs released now would be unapplied again by a later Activate, even if they
    // had been applied in between.
    ListClear(releaseList);
}

// Touches only packs whose state is Applied, so a pack that is merely downloaded or loaded is not
// applied by a refresh.
void AssetPackRegistry::RefreshAppliedPacks()
{
    AssetPackRegistry* self = get_Instance();
    if (self == nullptr)
        return;
    for (int32_t i = 0; i < ListCount(self->packs); ++i)
    {
        AssetPack* pack = ListAt(self->packs, i);
        if (pack != nullptr && pack->State == AssetPackState::Applied)
            pack->Reapply();
    }
}

// Asks every pack the registry holds, whatever its state.
void AssetPackRegistry::DeleteCachedFiles()
{
    AssetPackRegistry* self = get_Instance();
    if (self == nullptr)
        return;
    for (int32_t i = 0; i < ListCount(self->packs); ++i)
        if (AssetPack* pack = ListAt(self->packs, i))
            pack->DeleteCachedFiles();
}

// Works on the list alone, so it can run without a registry. It reports definitions listed twice,
// and materials or sounds bound more than once.
void AssetPackRegistry::Validate(AssetPackDefinitionList* list)
{
    std::vector<AssetPackDefinition*> seen;
    std::vector<std::pair<QE::Material*, AssetPackDefinition*>> materials;
    std::vector<std::pair<SoundAsset*, AssetPackDefinition*>> sounds;
    for (int32_t i = 0; i < CountOf(list); ++i)
    {
        AssetPackDefinition* definition = ListAt(list, i);
        bool repeated = false;
        for (AssetPackDefinition* earlier : seen)
            repeated = repeated || earlier == definition;
        // A repeated definition is skipped after its one error; otherwise each of its own bindings
        // would be reported as already claimed by itself.
        if (repeated)
        {
            LogError(Fill(GameLiterals::kRegistryDuplicate, {ShownObjectName(definition)}));
            continue;
        }
        seen.push_back(definition);
        AssetBindings* bindings = Checked(Checked(definition)->Bindings);
        for (int32_t b = 0; b < ListCount(bindings->Textures); ++b)
        {
            TextureBinding* binding = Checked(ListAt(bindings->Textures, b));
            for (int32_t m = 0; binding->Materials != nullptr && m < ListCount(binding->Materials); ++m)
            {
                QE::Material* material = ListAt(binding->Materials, m);
                // The first definition keeps the claim. If A, B and C all bind one material, two
                // errors are logged, and both name A as the holder. A second binding within the
                // same definition is reported too, with that definition named on both sides.
                const int32_t claim = IndexOfClaim(materials, material);
                if (claim >= 0)
                    LogError(Fill(GameLiterals::kRegistryMaterialClaimed,
                                  {ShownObjectName(material), ShownObjectName(materials[size_t(claim)].second),
                                   ShownObjectName(definition), ShownName(binding->Name)}));
                else
                    materials.emplace_back(material, definition);
            }
        }
        for (int32_t b = 0; b < ListCount(bindings->Clips); ++b)
        {
            ClipBinding* binding = Checked(ListAt(bindings->Clips, b));
            // Sounds follow the same rule as materials but have their own claim list. A binding
            // without a Sounds list is allowed and claims nothing.
            for (int32_t s = 0; binding->Sounds != nullptr && s < ListCount(binding->Sounds); ++s)
            {
                SoundAsset* sound = ListAt(binding->Sounds, s);
                const int32_t claim = IndexOfClaim(sounds, sound);
                if (claim >= 0)
                    LogError(Fill(GameLiterals::kRegistrySoundClaimed,
                                  {ShownObjectName(sound), ShownObjectName(sounds[size_t(claim)].second),
                                   ShownObjectName(definition), ShownName(binding->Name)}));
                else
                    sounds.emplace_back(sound, definition);
            }
        }
    }
}

namespace
{
constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
} // namespace

MRT_ENUM(AssetBatchMode, GameLiterals::kImage, "", "AssetBatchMode") {}
MRT_LIST_INSTANCE(Game::QueuedPackRequest*)

MRT_CLASS(QueuedPackRequest, mrt::Object, GameLiterals::kImage, "", "QueuedPackRequest")
{
    c.Field("Definition", &QueuedPackRequest::Definition);
    c.Field("Mode", &QueuedPackRequest::Mode);
}

MRT_CLASS(AssetPackRegistry, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AssetPackRegistry")
{
    c.Field("definitions", &AssetPackRegistry::definitions, mrt::kFieldPublic, kNeeded);
    // These fields are state built while running, so they are kept out of serialization;
    // definitions above is the authored input and is not marked this way.
    constexpr auto kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("packs", &AssetPackRegistry::packs, kRunTime);
    c.Field("mode", &AssetPackRegistry::mode, kRunTime);
    c.Field("queue", &AssetPackRegistry::queue, kRunTime);
    c.Field("currentPack", &AssetPackRegistry::currentPack, kRunTime);
    c.Field("batchCallback", &AssetPackRegistry::batchCallback, kRunTime);
    c.Field("releaseList", &AssetPackRegistry::releaseList, kRunTime);
    c.StaticField("Instance", &AssetPackRegistryStatics::Instance, mrt::kFieldPrivate);
    c.Method<&AssetPackRegistry::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&AssetPackRegistry::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&AssetPackRegistry::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&AssetPackRegistry::FindPack>("FindPack");
    c.Method<&AssetPackRegistry::AllAvailable>("AllAvailable", kStatic);
    c.Method<&AssetPackRegistry::Download>("Download", kStatic);
    c.Method<&AssetPackRegistry::Load>("Load", kStatic);
    c.Method<&AssetPackRegistry::get_CurrentDownload>("get_CurrentDownload", kStatic | mrt::kMethodSpecialName);
    c.Method<&AssetPackRegistry::CancelDownload>("CancelDownload", kStatic);
    c.Method<&AssetPackRegistry::MarkForRelease>("MarkForRelease", kStatic);
    c.Method<&AssetPackRegistry::Activate>("Activate", kStatic);
    c.Method<&AssetPackRegistry::RefreshAppliedPacks>("RefreshAppliedPacks", kStatic);
    c.Method<&AssetPackRegistry::DeleteCachedFiles>("DeleteCachedFiles", kStatic);
    c.Method<&AssetPackRegistry::Validate>("Validate", kStatic);
    c.Method<&AssetPackRegistry::StartBatch>("StartBatch", mrt::kMethodPrivate);
    c.Method<&AssetPackRegistry::NextInBatch>("NextInBatch", mrt::kMethodPrivate);
    // NextInBatch asks for this method by the string "OnPackDone" and the number 3, which matches
    // its parameters, so a change of name or signature has to be made in both places.
    c.Method<&AssetPackRegistry::OnPackDone>("OnPackDone", mrt::kMethodPrivate);
    c.Method<&AssetPackRegistry::FinishBatch>("FinishBatch", mrt::kMethodPrivate);
    c.Method<&AssetPackRegistry::ReleaseMarked>("ReleaseMarked", mrt::kMethodPrivate);
}
} // namespace Game
