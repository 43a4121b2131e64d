/*
 * Turns one byte string into one run of the procedural texture code, with the first byte choosing
 * the path and the rest serving as that path's data. Each path builds its own objects or kit
 * handles, drives them in the order a load would, and gives them back before it returns. What
 * outlives a path is the work queued in the global substance system, which the entry point flushes
 * last. That system and a graphics device must therefore be in place before the first input.
 */
#include "ProceduralFuzzEntry.h"
#include "platform/substance/Substance.h"
#include "render/textures/Image.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/procedural/ProceduralMaterial.h"
#include "render/textures/procedural/ProceduralTexture.h"
#include "render/textures/procedural/SubstanceArchive.h"
#include "render/textures/procedural/SubstanceLinker.h"
#include "TextureFuzzSupport.h"
#include "tests/support/FuzzProcess.h"
#include <cstring>

namespace
{
// Selector bit 2 reads byte-swapped, bit 3 through the type-tree matched reader.
void ReadStored(Object& object, const uint8_t* data, size_t size, uint8_t selector)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data, data + size);
    // The shift moves bits 2 and 3 down to bits 0 and 1, so 0x06 passes 1 and 0x0A passes 2.
    // Higher bits come along: 0x13 passes 4.
    texturefuzz::ReadStored(object, stored, uint8_t(selector >> 2));
}

void FuzzPackage(const uint8_t* data, size_t size)
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    substanceLinkerContextInit(&context, Substance_Linker_API_Version, 19);
    substanceLinkerHandleInit(&linker, context);
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) == 0)
    {
        // The result of the second push is ignored, so the link runs whether or not the repeat was
        // accepted.
        substanceLinkerHandlePushAssemblyMemory(linker, data, size);
        const void* linked = nullptr;
        size_t linkedSize = 0;
        SubstanceHandle* handle = nullptr;
        // A status of 0 means success. The kit opens the linked bytes only after a good link, and
        // the handle is released while the linker that produced them still exists.
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0 &&
            substanceHandleInit(&handle, nullptr, linked, linkedSize, nullptr) == 0)
            substanceHandleRelease(handle);
    }
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);

    // The engine's packing of a material over the package: one output and
    // one input of the first graph, when there is one.
    std::vector<SubstancePackageGraph> graphs;
    substanceReadPackage(data, size, graphs);
    SubstanceArchive* archive = SubstanceArchive::Create(data, size);
    ProceduralMaterial* material = ProceduralMaterial::CreateObject();
    material->SetPackage(archive);
    ProceduralTexture* output = ProceduralTexture::CreateObject();
    output->m_Format = 1;
    output->AfterLoad(4);
    if (!graphs.empty())
    {
        material->m_PrototypeName = graphs[0].name;
        // The package's uid fills the upper 32 bits and leaves the lower half 0: uid 7 gives
        // 0x700000000. The cast comes first so that the shift works on 64 bits.
        if (!graphs[0].outputs.empty())
            output->m_SubstanceTextureUID = uint64_t(graphs[0].outputs[0].uid) << 32;
        for (const SubstancePackageGraph::Input& input : graphs[0].inputs)
        {
            SubstanceInput made;
            made.name = input.name;
            made.internalIdentifier = input.uid;
            // The remainder folds large kinds into the range below 11; 13 becomes 2.
            made.internalType = int(input.kind % 11);
            material->GetInputs().push_back(made);
        }
    }
    // The reference has to be in the list before ResolveTextures, which looks up the listed
    // outputs for the packing below.
    material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(output->GetInstanceID()));
    material->ResolveTextures();
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagCacheLinkedData);
    PackSubstances({material});
    material->ReleaseSubstanceData();
    ProceduralMaterial* again = material->Clone();
    // A clone comes marked to re-create its outputs. Clearing the mark keeps it on the same output
    // as the first material.
    again->SetFlags(again->GetFlags() & ~uint32_t(ProceduralMaterial::kFlagRecreateTextures));
    // Two materials of one graph in a single pass differ from the lone one above: the second needs
    // another instance of the package, with new UIDs.
    PackSubstances({again, material});
    // The materials go before the output and the archive they refer to.
    DestroySingleObject(again);
    DestroySingleObject(material);
    DestroySingleObject(output);
    DestroySingleObject(archive);
}

void FuzzMaterial(const uint8_t* data, size_t size, uint8_t selector)
{
    ProceduralMaterial* material = ProceduralMaterial::CreateObject();
    ReadStored(*material, data, size, selector);
    material->AfterLoad(0);
    // The names are copied out first, so the loop below does not walk the input list while
    // SetInputValue works on it.
    std::vector<std::string> names;
    for (const SubstanceInput& input : material->GetInputs())
        names.push_back(input.name);
    for (const std::string& name : names)
    {
        SubstanceValue value;
        // Fractions exercise rounding, and 1e30 lies far beyond the largest int, 2147483647, on
        // either side of zero.
        value.scalar[0] = 12.6f;
        value.scalar[1] = -1.7f;
        value.scalar[2] = 1e30f;
        value.scalar[3] = -1e30f;
        material->SetInputValue(name, value);
    }
    material->UpdateAnimation(1.0f);
    DestroySingleObject(material);
}

void FuzzTexture(const uint8_t* data, size_t size, uint8_t selector)
{
    ProceduralTexture* texture = ProceduralTexture::CreateObject();
    ReadStored(*texture, data, size, selector);
    texture->AfterLoadOnWorker();
    texture->AfterLoad(2);
    texture->UploadToGfxDevice();
    const TextureParameters& baked = texture->GetBakedParameters();
    // Sizes come from the stored bytes, so the image is limited to 1048576 pixels: 1024 x 1024
    // passes, 1025 x 1024 does not. Widening before the product matters, as 65536 x 65536 would
    // not fit in 32 bits.
    if (baked.width > 0 && baked.height > 0 && int64_t(baked.width) * baked.height <= (1 << 20))
    {
        Image view(baked.width, baked.height, (selector & 0x10) != 0 ? kTexFormatRGBA32 : kTexFormatRGB24);
        texture->ExtractImage(view);
    }
    DestroySingleObject(texture);
}
} // namespace

void ProceduralFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    Texture::InitializeClass();
    SetGfxDevice(QuarnNew<texturefuzz::UploadReadingDevice>(kMemGfxDevice));
    SetSubstanceSystem(QuarnNew<SubstanceSystem>(kMemSubstance, nullptr));
}

int ProceduralFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    switch (selector & 3)
    {
        case 0: FuzzPackage(data, size); break;
        case 1:
        {
            SubstanceHandle* handle = nullptr;
            if (size != 0 && substanceHandleInit(&handle, nullptr, data, size, nullptr) == 0)
            {
                SubstanceInputDesc desc{};
                // The descriptions are only fetched; the first index the kit refuses ends the
                // loop.
                for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
                {
                }
                substanceHandleRelease(handle);
            }
            break;
        }
        case 2: FuzzMaterial(data, size, selector); break;
        default: FuzzTexture(data, size, selector); break;
    }
    // Work the reads queued goes with the input.
    GetSubstanceSystem()->Update(true);
    return 0;
}
