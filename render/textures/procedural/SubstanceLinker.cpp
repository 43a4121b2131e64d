/*
 * Turns a list of procedural materials into one generation record whose kit handle they share.
 * PackSubstances pushes the packages into a linker, has ShuffleOutputs create the output layouts,
 * selects outputs, links, and starts a handle over the linked data. UIDs tie the steps together:
 * they start as package UIDs, are rewritten by the collision callback and ShuffleOutputs, and
 * finally locate the inputs in the handle. A material that fails on its own is marked broken and
 * left out, while a failed shared step breaks the whole group. The record is counted, and the last
 * ReleaseGenerationRecord frees it.
 */
#include "render/textures/procedural/SubstanceLinker.h"
#include "platform/ios/ShownText.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/TextureFormat.h"
#include "render/textures/procedural/ProceduralMaterial.h"
#include "render/textures/procedural/ProceduralTexture.h"
#include "render/textures/procedural/SubstanceArchive.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// The material being packed, for the collision callback.
ProceduralMaterial* s_CurrentLinkMaterial = nullptr;

// Serializes whole packing passes: s_CurrentLinkMaterial and the packages' push state are shared,
// so two passes at once would mix them up.
Mutex& GetPackMutex()
{
    static Mutex mutex;
    return mutex;
}

void ReportPackError(const char* message, int instanceID)
{
    LogOutput(message, 0, "", __LINE__, LogModeError, instanceID, 0);
}

// The format must hold exactly one %d. A message longer than 255 characters is cut, and the error
// is logged without an instance ID.
void ReportPackErrorStatus(const char* format, int status)
{
    char message[256];
    std::snprintf(message, sizeof(message), format, status);
    ReportPackError(message, 0);
}

void MarkAllBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->MarkBroken();
}

// These two inputs are the ones kFlagFixOutputSizeAndSeed turns into constants, so the final input
// lookup may miss them without it being an error.
bool IsOutputSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

SubstanceDevice* SystemDevice()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr ? system->GetDevice() : nullptr;
}

// Links the material's package alone to learn its inputs' UIDs by their
// index in the handle. False when the linker could not be set up.
bool LearnInputIdentifiers(ProceduralMaterial& material)
{
    SubstanceKitCalls& kit = GetSubstanceKitCalls();
    SubstanceArchive* package = material.GetPackage();
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    // The && chain stops at the first failure, so later calls never see a null linker or package,
    // and whatever was created by then is released at the end.
    bool ok = kit.linkerContextInit(&context, Substance_Linker_API_Version, 19) == 0 &&
              kit.linkerHandleInit(&linker, context) == 0 && package != nullptr &&
              kit.linkerHandlePushAssemblyMemory(linker, package->GetPackageData(), package->GetPackageSize()) == 0;
    const void* data = nullptr;
    size_t size = 0;
    ok = ok && kit.linkerHandleLink(linker, &data, &size) == 0;
    if (ok)
    {
        SubstanceHandle* handle = nullptr;
        // The temporary handle reads the linker's own output without a copy, so it has to be
        // released before the linker is.
        if (kit.handleInit(&handle, SystemDevice(), data, size, nullptr) == 0 && handle != nullptr)
        {
            for (SubstanceInput& input : material.GetInputs())
            {
                SubstanceInputDesc desc{};
                if (kit.handleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                    input.internalIdentifier = desc.inputId;
            }
            kit.handleRelease(handle);
        }
    }
    if (linker != nullptr)
        kit.linkerHandleRelease(linker);
    if (context != nullptr)
        kit.linkerContextRelease(context);
    return ok;
}

// The handle's input index whose UID is the given one, or 0xFFFFFFFF.
uint32_t FindInputIndex(SubstanceHandle* handle, uint32_t uid)
{
    SubstanceKitCalls& kit = GetSubstanceKitCalls();
    SubstanceInputDesc desc{};
    // The kit gives no count here: the scan ends at the first index for which it returns a nonzero
    // status.
    for (uint32_t i = 0; kit.handleGetInputDesc(handle, i, &desc) == 0; ++i)
        if (desc.inputId == uid)
            return i;
    return 0xFFFFFFFFu;
}

void SetChannel(SubstanceChannelShuffle& channel, uint32_t uid, uint32_t source, float low, float high)
{
    channel.sourceUID = uid;
    channel.sourceChannel = source;
    channel.levelMin = low;
    channel.levelMax = high;
}
} // namespace

// The function-local static gives every caller the same table, constructed on first use, so a call
// replaced through this reference is replaced for all.
SubstanceKitCalls& GetSubstanceKitCalls()
{
    static SubstanceKitCalls calls;
    return calls;
}

// Values not listed give 0, so a result of 0 does not tell one unlisted format from another.
unsigned SubstanceFormatCode(int textureFormat)
{
    switch (textureFormat)
    {
        case 10: return 1;
        case 12: return 17;
        case 32:
        case 33: return 7;
        case 34: return 11;
        default: return 0;
    }
}

void OnSubstanceUIDCollision(SubstanceLinkerHandle* handle, unsigned kind, unsigned oldUID, unsigned newUID)
{
    (void)handle;
    // The callback gets no user pointer, so PackSubstances names the material through this
    // variable before pushing its package. Null means no material is being packed, and the report
    // is dropped.
    ProceduralMaterial* material = s_CurrentLinkMaterial;
    if (material == nullptr)
        return;
    if (kind == Substance_Linker_UIDCollision_Output)
    {
        // The old UID is compared with the package half, which stays fixed, and only the linked
        // half changes. With package UID 10 and a new UID of 43, the halves become 10 and 43. The
        // loop does not stop at a match, because one output can also be the alpha source of other
        // textures.
        for (ProceduralTexture* texture : material->GetResolvedTextures())
        {
            if (texture == nullptr)
                continue;
            if (texture->GetPackageUID() == oldUID)
                texture->SetLinkedUID(newUID);
            if (texture->GetAlphaPackageUID() == oldUID)
                texture->SetAlphaLinkedUID(newUID);
        }
    }
    else if (kind == Substance_Linker_UIDCollision_Input)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldUID)
            {
                input.linkedUID = newUID;
                break;
            }
    }
}

// Creates one kit output per texture and stores the UID the kit returns as the texture's linked
// UID. It relies on linked UIDs already adjusted for collisions, so it must run after the package
// is pushed. The first nonzero kit status ends the loop and is returned; textures handled before
// it keep their new UIDs.
int ShuffleOutputs(SubstanceLinkerHandle* handle, const std::vector<ProceduralTexture*>& outputs,
                   std::vector<SubstanceInput>& inputs)
{
    SubstanceKitCalls& kit = GetSubstanceKitCalls();
    for (ProceduralTexture* texture : outputs)
    {
        if (texture == nullptr)
            continue;
        const uint32_t u = texture->GetLinkedUID();
        // Saved now because SetLinkedUID below overwrites this value, and PackSubstances later
        // selects outputs by the UID from before the shuffle.
        texture->m_OutputUIDToSelect = u;
        SubstanceOutputShuffle shuffle;
        std::memset(&shuffle, 0, sizeof(shuffle));
        // Destination channels red, green, blue, alpha.
        SubstanceChannelShuffle rgba[4];
        bool levels = false;
        const int lightmapFormat = texture->GetLightmapFormat();
        // Red, green and blue all take source channel 1 with reversed levels, so 0.25 comes out as
        // 0.75, while alpha takes source channel 0 unchanged.
        if (lightmapFormat == 3)
        {
            for (int c = 0; c < 3; ++c)
                SetChannel(rgba[c], u, 1, 1.0f, 0.0f);
            SetChannel(rgba[3], u, 0, 0.0f, 1.0f);
            levels = true;
        }
        else if (lightmapFormat == 4)
        {
            // Only green is reversed here; the other channels pass straight through.
            SetChannel(rgba[0], u, 0, 0.0f, 1.0f);
            SetChannel(rgba[1], u, 1, 1.0f, 0.0f);
            SetChannel(rgba[2], u, 2, 0.0f, 1.0f);
            SetChannel(rgba[3], u, 3, 0.0f, 1.0f);
            levels = true;
        }
        else
        {
            for (int c = 0; c < 3; ++c)
                SetChannel(rgba[c], u, uint32_t(c), 0.0f, 1.0f);
            const uint32_t alphaLinked = texture->GetAlphaLinkedUID();
            // Another output supplies alpha only when one is chosen and its linked UID is nonzero;
            // otherwise alpha comes from the texture's own output. A grayscale source is read from
            // channel 0, any other from channel 3.
            const bool otherSource = texture->m_AlphaSource != 0 && alphaLinked != 0;
            SetChannel(rgba[3], otherSource ? alphaLinked : u, texture->m_AlphaSourceIsGrayscale ? 0 : 3, 0.0f, 1.0f);
            if (texture->m_AlphaSourceIsInverted)
            {
                rgba[3].levelMin = 1.0f;
                rgba[3].levelMax = 0.0f;
                levels = true;
            }
        }
        // The kit's channel slots follow the byte order of the texture, so alpha moves to slot 0
        // and the colours shift up by one.
        if (texture->GetTextureFormat() == kTexFormatARGB32)
        {
            shuffle.channels[0] = rgba[3];
            shuffle.channels[1] = rgba[0];
            shuffle.channels[2] = rgba[1];
            shuffle.channels[3] = rgba[2];
        }
        else
            std::copy(rgba, rgba + 4, shuffle.channels);
        shuffle.useLevels = levels ? 1 : 0;
        unsigned created = 0;
        const int status = kit.linkerHandleCreateOutput(handle, &created, SubstanceFormatCode(texture->GetTextureFormat()),
                                                        unsigned(texture->m_Mipmaps), 2, &shuffle);
        if (status != 0)
            return status;
        texture->SetLinkedUID(created);
        // An input that alters the alpha source also alters this texture. If an input lists UID 7
        // and this texture takes its alpha from 7, the texture's own package UID joins the list.
        // Package UIDs are used because they do not change between passes.
        if (texture->m_AlphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(texture->GetAlphaPackageUID()) != 0)
                    input.alteredTexturesUID.insert(texture->GetPackageUID());
    }
    return 0;
}

namespace
{
// The record was built with placement new in labelled memory, so the destructor is called by hand
// before the block is freed. The handle and linked data must be dealt with first.
void FreeRecord(SubstanceGenerationRecord* record)
{
    record->~SubstanceGenerationRecord();
    QUARN_FREE(kMemSubstance, record);
}
} // namespace

void ReleaseGenerationRecord(SubstanceGenerationRecord* record)
{
    // Each call gives up one hold on the record; only the one that brings the count to zero goes
    // on to free it.
    if (--record->count > 0)
        return;
    // The handle was started over linkedData, so it goes first. Data the record does not own sits
    // in a package's cache and stays there.
    if (record->handle != nullptr)
        GetSubstanceKitCalls().handleRelease(record->handle);
    if (record->ownsLinkedData)
        QUARN_FREE(kMemSubstance, record->linkedData);
    FreeRecord(record);
}

void PackSubstances(const std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    Mutex::AutoLock packing(GetPackMutex());
    SubstanceKitCalls& kit = GetSubstanceKitCalls();
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    // The handle was made from the context and is released before it. Setting both to null makes a
    // repeated call harmless, and the null checks cover a setup that failed halfway.
    auto releaseLinker = [&]() {
        if (linker != nullptr)
            kit.linkerHandleRelease(linker);
        if (context != nullptr)
            kit.linkerContextRelease(context);
        linker = nullptr;
        context = nullptr;
    };
    // Push state describes this linker only. Each exit after the packing loop must clear it, or
    // the next pass would take a package as already pushed and skip it for a new linker. It covers
    // the whole request, since a material that broke may have pushed its package too.
    auto clearPushState = [&]() {
        for (ProceduralMaterial* material : materials)
            if (SubstanceArchive* package = material->GetPackage())
            {
                package->m_Pushed = false;
                package->m_PushedNames.clear();
            }
    };
    // The callback travels as a void pointer, so the compiler cannot check that its signature
    // matches what the kit calls.
    if (kit.linkerContextInit(&context, Substance_Linker_API_Version, 19) != 0 ||
        kit.linkerContextSetCallback(context, Substance_Linker_Callback_UIDCollision,
                                     reinterpret_cast<void*>(&OnSubstanceUIDCollision)) != 0 ||
        kit.linkerHandleInit(&linker, context) != 0)
    {
        ReportPackError("Failed to initialize substance linker", 0);
        MarkAllBroken(materials);
        releaseLinker();
        return;
    }

    std::vector<ProceduralMaterial*> packed;
    for (ProceduralMaterial* material : materials)
    {
        if (material->IsBroken() || material->GetLoadingBehavior() == 3)
            continue;
        s_CurrentLinkMaterial = material;
        // Linked UIDs from an earlier pass are reset before the push, so that a collision reported
        // during it is the only thing that can make them differ from the package UIDs. The inputs
        // and alpha sources below are reset for the same reason.
        for (ProceduralTexture* texture : material->GetResolvedTextures())
            if (texture != nullptr)
                texture->SetLinkedUID(texture->GetPackageUID());
        std::vector<SubstanceInput>& inputs = material->GetInputs();
        // A zero identifier on the first input stands for the whole list: the identifiers are then
        // learned by linking this package alone.
        if (!inputs.empty() && inputs[0].internalIdentifier == 0 && !LearnInputIdentifiers(*material))
        {
            ReportPackError("Failed to initialize substance linker", material->GetInstanceID());
            material->MarkBroken();
            continue;
        }
        for (SubstanceInput& input : inputs)
            input.linkedUID = input.internalIdentifier;
        for (ProceduralTexture* texture : material->GetResolvedTextures())
            if (texture != nullptr)
                texture->SetAlphaLinkedUID(texture->GetAlphaPackageUID());
        SubstanceArchive* package = material->GetPackage();
        if (package == nullptr)
        {
            material->MarkBroken();
            continue;
        }
        // Materials with different prototypes share one push of their package, but a repeated
        // prototype needs its own copy of the graph. For prototypes A, B, A in one package, the
        // first and third materials push; the third copy's UIDs are then told apart through the
        // collision callback.
        if (!package->m_Pushed || package->m_PushedNames.count(material->m_PrototypeName) != 0)
        {
            if (kit.linkerHandlePushAssemblyMemory(linker, package->GetPackageData(), package->GetPackageSize()) != 0)
            {
                ReportPackError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                material->GetInstanceID());
                material->MarkBroken();
                continue;
            }
            package->m_Pushed = true;
        }
        package->m_PushedNames.insert(material->m_PrototypeName);
        const int shuffled = ShuffleOutputs(linker, material->GetResolvedTextures(), inputs);
        if (shuffled != 0)
        {
            ReportPackErrorStatus("Failed to pack substance (ShuffleOutputs, %d)", shuffled);
            material->MarkBroken();
            continue;
        }
        // Fixing uses the linked UID, so it comes after the push. Values are truncated toward
        // zero, so 9.7 is fixed as 9.
        if ((material->GetFlags() & ProceduralMaterial::kFlagFixOutputSizeAndSeed) != 0)
            for (SubstanceInput& input : inputs)
            {
                if (!IsOutputSizeOrSeed(input.name))
                    continue;
                const int values[4] = {SubstanceFloatToInt(input.value.scalar[0]),
                                       SubstanceFloatToInt(input.value.scalar[1]),
                                       SubstanceFloatToInt(input.value.scalar[2]),
                                       SubstanceFloatToInt(input.value.scalar[3])};
                if (kit.linkerHandleFixInput(linker, input.linkedUID, values) != 0)
                    break;
            }
        packed.push_back(material);
    }
    s_CurrentLinkMaterial = nullptr;

    // Starting from nothing selected keeps outputs of materials dropped in the loop above out of
    // the link.
    if (!packed.empty() && kit.linkerHandleSelectOutputs(linker, Substance_Linker_Select_UnselectAll, 0) != 0)
    {
        ReportPackError("Failed to pack substances (substanceLinkerHandleSelectOutputs)", 0);
        MarkAllBroken(packed);
        clearPushState();
        releaseLinker();
        return;
    }
    // Walking backwards lets a failed material be erased without disturbing the indices still to
    // visit: erasing index 1 of 3 leaves index 0 where it was.
    for (size_t i = packed.size(); i-- > 0;)
    {
        ProceduralMaterial* material = packed[i];
        for (ProceduralTexture* texture : material->GetResolvedTextures())
        {
            if (texture == nullptr)
                continue;
            const int status =
                kit.linkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, texture->m_OutputUIDToSelect);
            if (status != 0)
            {
                ReportPackErrorStatus("Failed to pack substance (Substance_Linker_Select_Select, %d)", status);
                material->MarkBroken();
                packed.erase(packed.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    if (packed.empty())
    {
        clearPushState();
        releaseLinker();
        return;
    }

    void* recordMemory = AllocateWithLabel(sizeof(SubstanceGenerationRecord), 32, kMemSubstance,
                                           kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    SubstanceGenerationRecord* record = recordMemory != nullptr ? new (recordMemory) SubstanceGenerationRecord() : nullptr;
    if (record == nullptr)
    {
        ReportPackError("Could not allocate memory for Substance data (PackSubstances)", 0);
        MarkAllBroken(packed);
        clearPushState();
        releaseLinker();
        return;
    }
    ProceduralMaterial* first = packed[0];
    // The cache is keyed by one prototype name, so it serves only a pack holding a single
    // material. The count is taken after failures: three requested materials of which two broke
    // still count as single.
    const bool single = packed.size() == 1 && (first->GetFlags() & ProceduralMaterial::kFlagCacheLinkedData) != 0;
    SubstanceArchive* firstPackage = first->GetPackage();
    const bool cached = single && firstPackage->IsPackageLinked(first->m_PrototypeName);
    const void* linkedData = nullptr;
    size_t linkedSize = 0;
    if (!cached && kit.linkerHandleLink(linker, &linkedData, &linkedSize) != 0)
    {
        ReportPackError("Failed to pack substances (substanceLinkerHandleLink)", first->GetInstanceID());
        MarkAllBroken(packed);
        FreeRecord(record);
        clearPushState();
        releaseLinker();
        return;
    }
    // Cached data is borrowed from the package, so ownsLinkedData stays false and the package must
    // outlive the record. Any other block is a private copy the record frees.
    if (cached)
        record->linkedData = const_cast<uint8_t*>(firstPackage->GetLinkedData(first->m_PrototypeName));
    else if (single && firstPackage->SaveLinkedData(first->m_PrototypeName, linkedData, linkedSize))
        record->linkedData = const_cast<uint8_t*>(firstPackage->GetLinkedData(first->m_PrototypeName));
    else
    {
        if (single)
        {
            char message[512];
            std::snprintf(message, sizeof(message), "Failed to save SBSBIN data for material %s",
                          ios::ShownText(first->GetName(), true).c_str());
            LogOutput(message, 0, "", __LINE__, LogModeWarning, 0, 0);
        }
        record->linkedData = static_cast<uint8_t*>(AllocateWithLabel(
            linkedSize, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (record->linkedData == nullptr)
        {
            ReportPackError("Could not allocate memory for Substance linked data", 0);
            MarkAllBroken(packed);
            FreeRecord(record);
            clearPushState();
            releaseLinker();
            return;
        }
        // The copy is made while the linker is still alive, because the record goes on using the
        // data after releaseLinker.
        std::memcpy(record->linkedData, linkedData, linkedSize);
        record->ownsLinkedData = true;
    }
    clearPushState();
    releaseLinker();

    if (kit.handleInit(&record->handle, SystemDevice(), record->linkedData, linkedSize, nullptr) != 0)
    {
        ReportPackError("Failed to pack substances (substanceHandleInit)", first->GetInstanceID());
        MarkAllBroken(packed);
        record->handle = nullptr;
        if (record->ownsLinkedData)
            QUARN_FREE(kMemSubstance, record->linkedData);
        FreeRecord(record);
        return;
    }
    // Linking renumbers the inputs, so each index is looked up again by linked UID. One missing
    // input breaks only its own material, unless it is a size or seed input that was to be fixed;
    // that one keeps index 0xFFFFFFFF.
    for (ProceduralMaterial* material : packed)
    {
        bool fault = false;
        for (SubstanceInput& input : material->GetInputs())
        {
            input.internalIndex = FindInputIndex(record->handle, input.linkedUID);
            if (input.internalIndex == 0xFFFFFFFFu &&
                !((material->GetFlags() & ProceduralMaterial::kFlagFixOutputSizeAndSeed) != 0 &&
                  IsOutputSizeOrSeed(input.name)))
                fault = true;
        }
        if (fault)
        {
            ReportPackError("Failed to pack substances (SubstanceInputDesc)", material->GetInstanceID());
            material->MarkBroken();
            continue;
        }
        material->AttachGenerationRecord(record);
    }
    // A count of zero means no material took the record, so no later ReleaseGenerationRecord would
    // free it and it is taken down here, handle first.
    if (record->count == 0)
    {
        kit.handleRelease(record->handle);
        if (record->ownsLinkedData)
            QUARN_FREE(kMemSubstance, record->linkedData);
        FreeRecord(record);
    }
}
