#pragma once
// Procedural materials over our kit: a fixture with a procedural system
// installed, the kit's calls behind a spy that counts them, records the
// shuffles and fails a chosen call, a small package of two graphs, and a
// generation worker as the system expects one.
#include "TextureTestSupport.h"
#include "core/memory/MemoryMacros.h"
#include "platform/substance/Substance.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/procedural/ProceduralMaterial.h"
#include "render/textures/procedural/ProceduralTexture.h"
#include "render/textures/procedural/SubstanceArchive.h"
#include "render/textures/procedural/SubstanceLinker.h"
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace proceduraltest
{
enum KitCall
{
    kNoCall,
    kContextInit,
    kPush,
    kCreateOutput,
    kSelectClear,
    kSelectOne,
    kLink,
    kHandleInit,
    kKitCallCount
};

struct KitSpy
{
    KitCall failing = kNoCall;
    int calls[kKitCallCount] = {};
    std::vector<SubstanceOutputShuffle> shuffles;
    std::vector<unsigned> shuffleFormats;
};

inline KitSpy& Spy()
{
    static KitSpy spy;
    return spy;
}

// Counts the call; true when it is the one to fail (its first call).
inline bool Fails(KitCall call)
{
    return ++Spy().calls[call] == 1 && Spy().failing == call;
}

inline void InstallKitSpy()
{
    Spy() = KitSpy();
    SubstanceKitCalls& kit = GetSubstanceKitCalls();
    kit.linkerContextInit = [](SubstanceLinkerContext** c, unsigned a, unsigned e) {
        return Fails(kContextInit) ? 7 : substanceLinkerContextInit(c, a, e);
    };
    kit.linkerHandlePushAssemblyMemory = [](SubstanceLinkerHandle* h, const void* d, size_t n) {
        return Fails(kPush) ? 7 : substanceLinkerHandlePushAssemblyMemory(h, d, n);
    };
    kit.linkerHandleCreateOutput = [](SubstanceLinkerHandle* h, unsigned* out, unsigned format, unsigned mips,
                                      unsigned mode, const SubstanceOutputShuffle* shuffle) {
        if (Fails(kCreateOutput))
            return 7;
        Spy().shuffles.push_back(*shuffle);
        Spy().shuffleFormats.push_back(format);
        return substanceLinkerHandleCreateOutput(h, out, format, mips, mode, shuffle);
    };
    kit.linkerHandleSelectOutputs = [](SubstanceLinkerHandle* h, unsigned type, unsigned uid) {
        return Fails(type == Substance_Linker_Select_UnselectAll ? kSelectClear : kSelectOne)
                   ? 7
                   : substanceLinkerHandleSelectOutputs(h, type, uid);
    };
    kit.linkerHandleLink = [](SubstanceLinkerHandle* h, const void** d, size_t* n) {
        return Fails(kLink) ? 7 : substanceLinkerHandleLink(h, d, n);
    };
    kit.handleInit = [](SubstanceHandle** h, SubstanceDevice* device, const void* d, size_t n, const void* o) {
        return Fails(kHandleInit) ? 7 : substanceHandleInit(h, device, d, n, o);
    };
}

// Package UIDs of the test package.
enum : uint32_t
{
    kWoodDiffuse = 101,
    kWoodNormal = 102,
    kWoodX = 201,
    kWoodTime = 202,
    kWoodSize = 203,
    kWoodSeed = 204,
    kStoneDiffuse = 111,
    kStoneY = 211,
};

// Graph "wood" (inputs x, $time, $outputsize, $randomseed; outputs diffuse,
// normal) and graph "stone" (input y; output diffuse).
inline std::vector<uint8_t> TestPackageBytes()
{
    SubstancePackageGraph wood;
    wood.name = "wood";
    wood.inputs = {{kWoodX, 0, "x"}, {kWoodTime, 0, "$time"}, {kWoodSize, 9, "$outputsize"}, {kWoodSeed, 4, "$randomseed"}};
    wood.outputs = {{kWoodDiffuse, "diffuse"}, {kWoodNormal, "normal"}};
    SubstancePackageGraph stone;
    stone.name = "stone";
    stone.inputs = {{kStoneY, 0, "y"}};
    stone.outputs = {{kStoneDiffuse, "diffuse"}};
    return substanceWritePackage({wood, stone});
}

inline SubstanceInput MakeInput(const char* name, uint32_t uid, int kind = 0, int type = 1)
{
    SubstanceInput input;
    input.name = name;
    input.internalIdentifier = uid;
    input.internalType = kind;
    input.type = type;
    return input;
}

inline std::vector<SubstanceInput> WoodInputs()
{
    return {MakeInput("x", kWoodX), MakeInput("$time", kWoodTime), MakeInput("$outputsize", kWoodSize, 9),
            MakeInput("$randomseed", kWoodSeed, 4)};
}

class ProceduralTest : public rendertest::TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        InstallKitSpy();
        m_System = QuarnNew<SubstanceSystem>(kMemSubstance, nullptr);
        SetSubstanceSystem(m_System);
    }
    void TearDown() override
    {
        // Materials first: each tells its live outputs it is gone.
        for (int classID : {ProceduralMaterial::kClassID, ProceduralTexture::kClassID, SubstanceArchive::kClassID})
        {
            std::vector<Object*> objects;
            ForEachObjectInInstanceIDMap([&](Object* object) {
                if (object->GetClassID() == classID)
                    objects.push_back(object);
            });
            for (Object* object : objects)
                DestroySingleObject(object);
        }
        SetSubstanceSystem(nullptr);
        QuarnDelete(m_System, kMemSubstance);
        GetSubstanceKitCalls() = SubstanceKitCalls();
        TextureTest::TearDown();
    }

    SubstanceArchive* MakeArchive()
    {
        const std::vector<uint8_t> bytes = TestPackageBytes();
        return SubstanceArchive::Create(bytes.data(), bytes.size());
    }
    // An output of the package UID, placeholder uploaded.
    ProceduralTexture* MakeOutput(uint32_t packageUID, int format = 1, int lightmapFormat = 0)
    {
        ProceduralTexture* texture = ProceduralTexture::CreateObject();
        texture->SetName("output");
        texture->m_SubstanceTextureUID = uint64_t(packageUID) << 32;
        texture->m_Format = format;
        texture->SetLightmapFormat(lightmapFormat);
        texture->AfterLoad(4);
        return texture;
    }
    // A resolved material of the prototype with outputs of the UIDs.
    ProceduralMaterial* MakeMaterial(SubstanceArchive* archive, const char* prototype, std::vector<uint32_t> outputs,
                                     std::vector<SubstanceInput> inputs, uint32_t flags = 0)
    {
        ProceduralMaterial* material = ProceduralMaterial::CreateObject();
        material->SetName(prototype);
        material->SetPackage(archive);
        material->m_PrototypeName = prototype;
        for (uint32_t uid : outputs)
            material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(MakeOutput(uid)->GetInstanceID()));
        material->GetInputs() = std::move(inputs);
        material->SetFlags(flags);
        material->ResolveTextures();
        return material;
    }
    ProceduralMaterial* MakeWood(SubstanceArchive* archive, uint32_t flags = 0)
    {
        return MakeMaterial(archive, "wood", {kWoodDiffuse}, WoodInputs(), flags);
    }
    ProceduralMaterial* MakeLinkedWood(SubstanceArchive* archive)
    {
        ProceduralMaterial* material = MakeWood(archive);
        PackSubstances({material});
        EXPECT_TRUE(material->HasGenerationHandle());
        return material;
    }

    // The worker's round: link what waits, then render every queued request
    // (values applied, one image per output in its format, m_Width x m_Height,
    // one level) into the finished list.
    void RunWorker()
    {
        {
            Mutex::AutoLock linking(m_System->GetWorkerLock());
            SubstanceSystem::MaterialArray toLink{SubstanceSystem::MaterialArray::allocator_type(kMemSubstance)};
            m_System->CopyMaterialsToLink(toLink);
            std::vector<ProceduralMaterial*> materials(toLink.begin(), toLink.end());
            PackSubstances(materials);
            for (ProceduralMaterial* material : materials)
                m_System->QueueGeneration(material);
            m_System->RemoveLinkedMaterials(toLink);
        }
        while (SubstanceGenerationRequest* request = m_System->TakeQueuedRequest())
        {
            ProceduralMaterial* material = request->material;
            {
                Mutex::AutoLock inputs(GetSubstanceInputsMutex());
                for (auto& value : request->values)
                    material->SetInputValue(value.first, value.second);
                for (SubstanceInput& input : material->GetInputs())
                    input.flags &= ~uint32_t(kSubstanceInputChanged | kSubstanceInputSendAgain);
            }
            for (ProceduralTexture* texture : material->GetResolvedTextures())
                request->images[texture] = MakeImage(material->m_Width, material->m_Height, texture->GetTextureFormat());
            m_System->SetLastMaterial(material);
            m_System->FinishRequest(request);
        }
    }
    // An image whose pixels fill the given number of mip levels.
    static SubstanceGeneratedImage MakeImage(int width, int height, TextureFormat format, int levels = 1)
    {
        SubstanceGeneratedImage image;
        const int64_t size = CalculateImageMipMapSize(width, height, format, levels);
        image.data = static_cast<uint8_t*>(QUARN_MALLOC(kMemSubstance, size_t(size)));
        for (int64_t i = 0; i < size; ++i)
            image.data[i] = uint8_t(i * 3 + 1);
        image.width = uint16_t(width);
        image.height = uint16_t(height);
        image.mipCount = uint8_t(levels);
        return image;
    }

    // The worker on a thread of its own, until StopWorker.
    void StartWorker()
    {
        m_StopWorker = false;
        m_Worker = std::thread([this] {
            for (;;)
            {
                m_System->WaitForWork();
                if (m_StopWorker.load())
                    return;
                RunWorker();
            }
        });
    }
    void StopWorker()
    {
        m_StopWorker = true;
        m_System->WakeWorker();
        m_Worker.join();
    }

    SubstanceSystem* m_System = nullptr;
    std::atomic<bool> m_StopWorker{false};
    std::thread m_Worker;
};
} // namespace proceduraltest
