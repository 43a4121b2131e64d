#include "ProceduralTestSupport.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <algorithm>
#include <cmath>

using namespace proceduraltest;

namespace
{
// A material as the oldest writers stored it (version 2): one
// "m_MaximumSize" in place of the width and height, no "m_GenerateMipmaps",
// the loading behaviour only as bit 0x1 of the flags.
struct LegacyProceduralMaterial
{
    ProceduralMaterial* base = nullptr;
    int32_t maximumSize = 8;
    std::vector<PPtr<ProceduralTexture>> textures;
    uint32_t flags = 0x1 | 0x10000 | 0x200;
    PPtr<SubstanceArchive> package;
    std::vector<SubstanceInput> inputs;
    std::string prototypeName;
    int32_t animationUpdateRate = 42;
    Hash128 hash;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        base->Quarn::Material::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(maximumSize, "m_MaximumSize");
        transfer.Transfer(textures, "m_Textures");
        transfer.Transfer(flags, "m_Flags");
        transfer.Transfer(package, "m_SubstancePackage");
        transfer.Transfer(inputs, "m_Inputs");
        transfer.Transfer(prototypeName, "m_PrototypeName");
        transfer.Align();
        transfer.Transfer(animationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(hash, "m_Hash");
    }
};

bool HoldsWord(const dynamic_array<uint8_t>& bytes, uint32_t word)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        if (std::memcmp(bytes.data() + i, &word, 4) == 0)
            return true;
    return false;
}

class ProceduralMaterialTest : public ProceduralTest
{
};

// The old form read through the type-tree matched reader: the one size gives
// both, mipmaps default on, the old flag bit becomes loading behaviour 1 and
// is cleared (with 0x10000), the empty prototype name becomes the object's
// name, and the stored input flags 0x4 give way to 0x8.
TEST_F(ProceduralMaterialTest, Version2DataLoadsWithTheRulesOfOldData)
{
    LegacyProceduralMaterial legacy;
    legacy.base = MakeWood(nullptr);
    legacy.base->SetName("legacy");
    SubstanceInput input = MakeInput("x", kWoodX);
    input.flags = 0x4 | 0x10;
    legacy.inputs.push_back(input);

    TypeTree tree;
    TypeTreeGenerateVisitor generate(tree, 0);
    generate.BeginTransfer("Base", "ProceduralMaterial", nullptr, 0);
    legacy.Transfer(generate);
    generate.EndTransfer();
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    MemoryCacheWriter sink(stored);
    StreamWriteVisitor write(0);
    write.GetCachedWriter().Init(&sink);
    legacy.Transfer(write);
    write.GetCachedWriter().End();

    ProceduralMaterial* material = ProceduralMaterial::CreateObject();
    material->SetName("loaded");
    material->m_GenerateMipmaps = false;
    material->SetLoadingBehavior(3);
    MemoryCacheReader source(stored);
    SafeReadVisitor read;
    read.Init(TypeTreeCursor(tree), 0, int64_t(stored.size()), 0, kMemTempAlloc);
    read.GetCachedReader().Init(&source, 0, stored.size());
    material->VirtualTransferSafeRead(read);

    EXPECT_EQ(material->m_Width, 8);
    EXPECT_EQ(material->m_Height, 8);
    EXPECT_TRUE(material->m_GenerateMipmaps);
    EXPECT_EQ(material->GetLoadingBehavior(), 1);
    EXPECT_EQ(material->GetFlags(), 0x200u);
    // The stored name was read too; the prototype takes it.
    EXPECT_EQ(material->m_PrototypeName, "legacy");
    ASSERT_EQ(material->GetInputs().size(), 1u);
    EXPECT_EQ(material->GetInputs()[0].flags, 0x8u | 0x10u);
}

// A round trip in the current form keeps every field (the input's set and
// enumeration stored after its flags); writing stores bit 0x10000 and clears
// it in memory; the stored loading behaviour wins over the old flag bit.
TEST_F(ProceduralMaterialTest, WriteAndReadKeepTheFieldsAndClearTheTransferBit)
{
    ProceduralMaterial* material = MakeWood(MakeArchive(), 0x10A81);
    material->SetLoadingBehavior(4);
    material->m_Width = 10;
    material->m_Height = 7;
    material->m_AnimationUpdateRate = 5;
    SubstanceInput& input = material->GetInputs()[0];
    input.enumValues = {{2, "two"}, {5, "five"}};
    input.alteredTexturesUID = {9, 3};
    input.componentLabels = {"r"};
    input.value.scalar[2] = 0.5f;
    input.flags = 0x4 | 0x2;

    dynamic_array<uint8_t> first(kMemTempAlloc);
    WriteObjectToMemory(*material, first, 0);
    EXPECT_TRUE(HoldsWord(first, 0x10A81));
    EXPECT_EQ(material->GetFlags(), 0xA81u);
    dynamic_array<uint8_t> second(kMemTempAlloc);
    WriteObjectToMemory(*material, second, 0);
    EXPECT_FALSE(HoldsWord(second, 0x10A81));

    ProceduralMaterial* loaded = ProceduralMaterial::CreateObject();
    ReadObjectFromMemory(*loaded, first, 0);
    EXPECT_EQ(loaded->GetFlags(), 0xA80u);
    EXPECT_EQ(loaded->GetLoadingBehavior(), 4);
    EXPECT_EQ(loaded->m_Width, 10);
    EXPECT_EQ(loaded->m_Height, 7);
    EXPECT_EQ(loaded->m_AnimationUpdateRate, 5);
    EXPECT_EQ(loaded->m_PrototypeName, "wood");
    EXPECT_EQ(loaded->m_SubstancePackage, material->m_SubstancePackage);
    EXPECT_EQ(loaded->GetTextureRefs(), material->GetTextureRefs());
    ASSERT_EQ(loaded->GetInputs().size(), 4u);
    const SubstanceInput& back = loaded->GetInputs()[0];
    EXPECT_EQ(back.enumValues.size(), 2u);
    EXPECT_EQ(back.enumValues[1].text, "five");
    EXPECT_EQ(back.alteredTexturesUID, (std::set<uint32_t>{3, 9}));
    EXPECT_EQ(back.value.scalar[2], 0.5f);
    EXPECT_EQ(back.flags, 0x2u | 0x8u);
    EXPECT_EQ(back.minimum, -3.4028235e38f);

    std::vector<std::string> names;
    for (const rendertest::Field& field : rendertest::TopFields(*material))
        names.push_back(std::get<0>(field));
    const std::vector<std::string> tail(names.end() - 11, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"m_Width", "m_Height", "m_GenerateMipmaps", "m_Textures", "m_Flags",
                                              "m_LoadingBehavior", "m_SubstancePackage", "m_Inputs", "m_PrototypeName",
                                              "m_AnimationUpdateRate", "m_Hash"}));
}

// SetInputValue normalises by kind, range and enumeration.
TEST_F(ProceduralMaterialTest, InputValuesAreRoundedClampedAndChecked)
{
    struct Case
    {
        int kind, type;
        uint32_t flags;
        float minimum, maximum;
        float given, stored;
    };
    const Case cases[] = {
        {4, 1, 0x10, 0, 10, 12.6f, 10},  {4, 1, 0x10, 0, 10, -1.7f, 0}, {4, 1, 0, 0, 10, 12.6f, 13},
        {0, 1, 0x10, 0, 1, 1.5f, 1},     {0, 1, 0x10, 0, 1, NAN, 0},    {0, 1, 0, 0, 1, 1.5f, 1.5f},
        {4, 7, 0x10, 0, 10, 3, 2},       {4, 7, 0x10, 0, 10, 5.9f, 5.9f},
        // The widest range stands for the whole int range.
        {4, 1, 0x10, -3.4028235e38f, 3.4028235e38f, 1e20f, 2147483647.0f},
        {4, 7, 0x10, 0, 10, -1e30f, 2},
    };
    ProceduralMaterial* material = MakeWood(MakeArchive());
    for (const Case& c : cases)
    {
        SubstanceInput input = MakeInput("v", 1, c.kind, c.type);
        input.flags = c.flags;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        if (c.type == 7)
            input.enumValues = {{2, "two"}, {5, "five"}};
        material->GetInputs() = {input};
        SubstanceValue value;
        value.scalar[0] = c.given;
        material->SetInputValue("v", value);
        EXPECT_EQ(material->GetInputs()[0].value.scalar[0], c.stored) << c.kind << " " << c.given;
    }
}

// The same number twice marks the input changed once; a texture is marked
// every time; under loading behaviour 4 a change marks the material.
TEST_F(ProceduralMaterialTest, ChangeMarksFollowTheStoredValue)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    material->SetLoadingBehavior(4);
    material->GetInputs().push_back(MakeInput("tex", 5, kSubstanceInputImage, 8));
    SubstanceValue value;
    value.scalar[0] = 0.25f;
    value.texture = PPtr<Texture2D>(77);
    std::vector<uint32_t> numberMarks, textureMarks;
    for (int i = 0; i < 2; ++i)
    {
        for (SubstanceInput& input : material->GetInputs())
            input.flags = 0;
        material->SetFlags(0);
        material->SetInputValue("x", value);
        material->SetInputValue("tex", value);
        numberMarks.push_back(material->FindInput("x")->flags);
        textureMarks.push_back(material->FindInput("tex")->flags);
        if (i == 0)
        {
            EXPECT_EQ(material->GetFlags(), uint32_t(ProceduralMaterial::kFlagInputsChangedSinceTransfer));
        }
    }
    EXPECT_EQ(numberMarks, (std::vector<uint32_t>{0x2, 0}));
    EXPECT_EQ(textureMarks, (std::vector<uint32_t>{0x2, 0x2}));
    EXPECT_EQ(material->FindInput("tex")->value.texture.GetInstanceID(), 77);
    material->SetInputValue("missing", value);
}

// "$time" follows game time no more often than the update rate, and at
// once when time goes back.
TEST_F(ProceduralMaterialTest, AnimationUpdatesTimeByTheUpdateRate)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    std::vector<float> updates;
    for (float time : {0.0f, 0.03f, 0.05f, 0.01f})
    {
        material->FindInput("$time")->value.scalar[0] = -1;
        material->UpdateAnimation(time);
        if (material->FindInput("$time")->value.scalar[0] != -1)
            updates.push_back(time);
    }
    EXPECT_EQ(updates, (std::vector<float>{0.05f, 0.01f}));
    // Without a generation handle each update asked for a link.
    EXPECT_EQ(m_System->GetToLinkCount(), 1u);
    material->m_AnimationUpdateRate = 0;
    material->UpdateAnimation(5.0f);
    EXPECT_EQ(material->GetLastAnimationTime(), 0.01f);
}

// A clone shares the outputs and is marked to re-create them and cache its
// linked data; its first rebuild gives it outputs of its own.
TEST_F(ProceduralMaterialTest, CloneSharesOutputsUntilItsFirstRebuild)
{
    ProceduralMaterial* material = MakeWood(MakeArchive(), 0x24);
    material->GetTextureRefs().push_back(material->GetTextureRefs()[0]);
    material->ResolveTextures();
    ProceduralMaterial* clone = material->Clone();
    EXPECT_EQ(clone->GetFlags(), 0x8Cu);
    EXPECT_EQ(clone->GetTextureRefs(), material->GetTextureRefs());
    EXPECT_EQ(clone->m_PrototypeName, "wood");
    EXPECT_EQ(clone->GetInputs().size(), 4u);
    EXPECT_EQ(clone->GetGenerationRecord(), nullptr);

    ProceduralTexture* shared = material->GetResolvedTextures()[0];
    clone->RebuildTextures();
    ASSERT_EQ(clone->GetResolvedTextures().size(), 2u);
    ProceduralTexture* own = clone->GetResolvedTextures()[0];
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->GetMaterial(), clone);
    EXPECT_EQ(own->GetPackageUID(), uint32_t(kWoodDiffuse));
    EXPECT_EQ(clone->GetFlags() & ProceduralMaterial::kFlagRecreateTextures, 0u);
    EXPECT_EQ(m_System->GetToLinkCount(), 1u);
}

// Instancing a procedural material for a renderer clones it.
TEST_F(ProceduralMaterialTest, RendererInstanceOfAProceduralMaterialIsAClone)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    Texture2D* renderer = Make<Texture2D>(); // stands for the renderer: only its ID counts
    Quarn::Material* copy = Quarn::Material::GetInstantiatedMaterial(material, renderer, 1);
    ASSERT_NE(copy, material);
    EXPECT_EQ(copy->GetClassID(), ProceduralMaterial::kClassID);
    EXPECT_STREQ(copy->GetName(), "wood (Instance)");
}

// A missing package or output breaks the material, except that loading
// behaviour 3 shows baked data and needs no package.
TEST_F(ProceduralMaterialTest, MissingPackageOrOutputBreaksTheMaterial)
{
    for (int behavior : {1, 3})
    {
        ProceduralMaterial* material = MakeWood(nullptr);
        material->SetFlags(0);
        material->SetLoadingBehavior(behavior);
        material->ResolveTextures();
        EXPECT_EQ(material->IsBroken(), behavior != 3) << behavior;
    }
    ProceduralMaterial* noOutputs = MakeMaterial(MakeArchive(), "wood", {}, WoodInputs());
    EXPECT_TRUE(noOutputs->IsBroken());
    ProceduralMaterial* goneOutput = MakeWood(MakeArchive());
    goneOutput->GetTextureRefs().push_back(PPtr<ProceduralTexture>(123456));
    goneOutput->ResolveTextures();
    EXPECT_TRUE(goneOutput->IsBroken());
    EXPECT_EQ(goneOutput->GetTextureRefs()[1].GetInstanceID(), 0);
    // A broken material takes no more work.
    m_System->QueueGeneration(goneOutput);
    EXPECT_EQ(m_System->GetToLinkCount(), 0u);
}

// Image inputs get one record each; a texture that is not there is cleared.
TEST_F(ProceduralMaterialTest, ImageInputsResolveTheirTextures)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    Texture2D* image = Make<Texture2D>();
    SubstanceInput present = MakeInput("a", 7, kSubstanceInputImage, 8);
    present.value.texture = PPtr<Texture2D>(image->GetInstanceID());
    SubstanceInput missing = MakeInput("b", 8, kSubstanceInputImage, 8);
    missing.value.texture = PPtr<Texture2D>(98765);
    material->GetInputs().push_back(present);
    material->GetInputs().push_back(missing);
    material->ResolveTextures();
    ASSERT_EQ(material->GetImageInputs().size(), 2u);
    EXPECT_EQ(material->GetImageInputs()[0].texture, image);
    EXPECT_EQ(material->GetImageInputs()[1].texture, nullptr);
    EXPECT_EQ(material->FindInput("b")->value.texture.GetInstanceID(), 0);
    material->ResolveTextures();
    EXPECT_EQ(material->GetImageInputs().size(), 2u);
}

// ---- Linking against our kit.

class ProceduralLinkingTest : public ProceduralTest
{
};

// Two graphs of one package in one pass: one push, one record for both.
TEST_F(ProceduralLinkingTest, MaterialsOfOnePackageShareOneRecord)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* wood = MakeWood(archive);
    ProceduralMaterial* stone = MakeMaterial(archive, "stone", {kStoneDiffuse}, {MakeInput("y", kStoneY)});
    PackSubstances({wood, stone});
    EXPECT_EQ(Spy().calls[kPush], 1);
    ASSERT_NE(wood->GetGenerationRecord(), nullptr);
    EXPECT_EQ(wood->GetGenerationRecord(), stone->GetGenerationRecord());
    EXPECT_EQ(wood->GetGenerationRecord()->count, 2);
    EXPECT_TRUE(wood->GetGenerationRecord()->ownsLinkedData);
    EXPECT_EQ(stone->FindInput("y")->internalIndex, 4u);
    EXPECT_FALSE(archive->m_Pushed);
    EXPECT_TRUE(archive->m_PushedNames.empty());
    // The last share releases the record.
    wood->ReleaseSubstanceData();
    EXPECT_EQ(stone->GetGenerationRecord()->count, 1);
    EXPECT_EQ(wood->FindInput("x")->flags & kSubstanceInputSendAgain, uint32_t(kSubstanceInputSendAgain));
    stone->ReleaseSubstanceData();
    EXPECT_EQ(stone->GetGenerationRecord(), nullptr);
}

// The same graph twice: the package is pushed again and the second
// material's outputs and inputs take the UIDs the kit gave the new instance.
TEST_F(ProceduralLinkingTest, SecondInstanceTakesItsNewUIDs)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* first = MakeWood(archive);
    ProceduralMaterial* second = MakeWood(archive);
    PackSubstances({first, second});
    EXPECT_EQ(Spy().calls[kPush], 2);
    EXPECT_EQ(first->GetResolvedTextures()[0]->m_OutputUIDToSelect, uint32_t(kWoodDiffuse));
    const uint32_t renamed = second->GetResolvedTextures()[0]->m_OutputUIDToSelect;
    EXPECT_NE(renamed, uint32_t(kWoodDiffuse));
    EXPECT_EQ(first->FindInput("x")->linkedUID, uint32_t(kWoodX));
    EXPECT_NE(second->FindInput("x")->linkedUID, uint32_t(kWoodX));
    EXPECT_EQ(second->FindInput("x")->internalIdentifier, uint32_t(kWoodX));
    ASSERT_EQ(Spy().shuffles.size(), 2u);
    EXPECT_EQ(Spy().shuffles[1].channels[0].sourceUID, renamed);
    // Both linked: each input found its own index in the shared handle.
    ASSERT_EQ(first->GetGenerationRecord(), second->GetGenerationRecord());
    EXPECT_EQ(first->GetGenerationRecord()->count, 2);
    EXPECT_NE(first->FindInput("x")->internalIndex, second->FindInput("x")->internalIndex);
}

// A single material with flag 0x80 caches its linked data in the package;
// the next packing of the prototype reuses it without a link. Data the
// record copied for materials packed together is the record's own.
TEST_F(ProceduralLinkingTest, SingleCachingMaterialLinksOnce)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* first = MakeWood(archive, ProceduralMaterial::kFlagCacheLinkedData);
    PackSubstances({first});
    EXPECT_EQ(Spy().calls[kLink], 1);
    ASSERT_TRUE(archive->IsPackageLinked("wood"));
    ASSERT_TRUE(first->HasGenerationHandle());
    EXPECT_EQ(first->GetGenerationRecord()->linkedData, archive->GetLinkedData("wood"));
    EXPECT_FALSE(first->GetGenerationRecord()->ownsLinkedData);

    ProceduralMaterial* again = MakeWood(archive, ProceduralMaterial::kFlagCacheLinkedData);
    PackSubstances({again});
    EXPECT_EQ(Spy().calls[kLink], 1);
    ASSERT_TRUE(again->HasGenerationHandle());
    EXPECT_EQ(again->GetGenerationRecord()->linkedData, archive->GetLinkedData("wood"));
    EXPECT_EQ(again->FindInput("$time")->internalIndex, 1u);

    ProceduralMaterial* a = MakeWood(archive, ProceduralMaterial::kFlagCacheLinkedData);
    ProceduralMaterial* b = MakeWood(archive, ProceduralMaterial::kFlagCacheLinkedData);
    PackSubstances({a, b});
    ASSERT_TRUE(a->HasGenerationHandle());
    EXPECT_TRUE(a->GetGenerationRecord()->ownsLinkedData);
    a->ReleaseSubstanceData();
    b->ReleaseSubstanceData();
    first->ReleaseSubstanceData();
    again->ReleaseSubstanceData();
    EXPECT_TRUE(archive->IsPackageLinked("wood"));
}

// Shuffles by lightmap format and texture format.
TEST_F(ProceduralLinkingTest, OutputShufflesFollowTheOutputKind)
{
    struct Case
    {
        int format, lightmapFormat;
        bool inverted;
        std::vector<std::tuple<uint32_t, float, float>> channels; // source channel, low, high
        uint8_t levels;
        unsigned formatCode;
    };
    const Case cases[] = {
        {1, 4, false, {{0, 0, 1}, {1, 1, 0}, {2, 0, 1}, {3, 0, 1}}, 1, 0},
        {1, 3, false, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 1}}, 1, 0},
        {0, 0, false, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 0, 1}}, 0, 7},
        {1, 0, true, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 0}}, 1, 0},
    };
    for (const Case& c : cases)
    {
        Spy().shuffles.clear();
        Spy().shuffleFormats.clear();
        ProceduralMaterial* material = MakeMaterial(MakeArchive(), "wood", {}, WoodInputs());
        ProceduralTexture* output = MakeOutput(kWoodNormal, c.format);
        output->SetLightmapFormat(c.lightmapFormat);
        output->m_AlphaSourceIsInverted = c.inverted;
        material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(output->GetInstanceID()));
        material->SetFlags(0);
        material->ResolveTextures();
        PackSubstances({material});
        ASSERT_EQ(Spy().shuffles.size(), 1u);
        const SubstanceOutputShuffle& shuffle = Spy().shuffles[0];
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(shuffle.channels[i].sourceUID, uint32_t(kWoodNormal));
            EXPECT_EQ(std::make_tuple(shuffle.channels[i].sourceChannel, shuffle.channels[i].levelMin,
                                      shuffle.channels[i].levelMax),
                      c.channels[size_t(i)])
                << c.lightmapFormat << " channel " << i;
        }
        EXPECT_EQ(shuffle.useLevels, c.levels);
        EXPECT_EQ(Spy().shuffleFormats[0], c.formatCode);
        EXPECT_TRUE(material->HasGenerationHandle());
        EXPECT_NE(output->GetLinkedUID(), uint32_t(kWoodNormal));
    }
}

// An alpha channel from another output: its UID is found by type, its inputs
// learn that they change this output too, and ARGB puts alpha first.
TEST_F(ProceduralLinkingTest, AlphaFromAnotherOutput)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), "wood", {}, WoodInputs());
    ProceduralTexture* diffuse = MakeOutput(kWoodDiffuse);
    diffuse->m_Type = 1;
    diffuse->m_AlphaSource = 2;
    diffuse->m_AlphaSourceIsGrayscale = false;
    ProceduralTexture* mask = MakeOutput(kWoodNormal);
    mask->m_Type = 2;
    material->GetTextureRefs() = {PPtr<ProceduralTexture>(diffuse->GetInstanceID()),
                                  PPtr<ProceduralTexture>(mask->GetInstanceID())};
    material->FindInput("x")->alteredTexturesUID = {kWoodNormal};
    material->SetFlags(0);
    material->ResolveTextures();
    material->FixAlphaSourceUIDs();
    EXPECT_EQ(diffuse->GetAlphaPackageUID(), uint32_t(kWoodNormal));
    PackSubstances({material});
    ASSERT_GE(Spy().shuffles.size(), 1u);
    EXPECT_EQ(Spy().shuffles[0].channels[3].sourceUID, uint32_t(kWoodNormal));
    EXPECT_EQ(Spy().shuffles[0].channels[3].sourceChannel, 3u);
    EXPECT_EQ(material->FindInput("x")->alteredTexturesUID, (std::set<uint32_t>{kWoodDiffuse, kWoodNormal}));
}

// Inputs the handle does not list break the material, except the output size
// and seed that flag 0x20 fixes as constants; an identifier of 0 is learned
// from a link of the package alone.
TEST_F(ProceduralLinkingTest, InputsMustBeFoundInTheHandle)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* fixed = MakeWood(archive, ProceduralMaterial::kFlagFixOutputSizeAndSeed);
    PackSubstances({fixed});
    EXPECT_TRUE(fixed->HasGenerationHandle());
    EXPECT_EQ(fixed->FindInput("$outputsize")->internalIndex, 0xFFFFFFFFu);
    EXPECT_EQ(fixed->FindInput("x")->internalIndex, 0u);

    std::vector<SubstanceInput> inputs = WoodInputs();
    inputs.push_back(MakeInput("ghost", 999));
    ProceduralMaterial* ghost = MakeMaterial(archive, "wood", {kWoodDiffuse}, inputs);
    scenetest::ClearLog();
    PackSubstances({ghost});
    EXPECT_TRUE(ghost->IsBroken());
    EXPECT_FALSE(ghost->HasGenerationHandle());
    EXPECT_EQ(scenetest::CountLog("Failed to pack substances (SubstanceInputDesc)"), 1);

    std::vector<SubstanceInput> unknown = WoodInputs();
    for (size_t i = 0; i < unknown.size(); ++i)
    {
        unknown[i].internalIdentifier = 0;
        unknown[i].internalIndex = uint32_t(i);
    }
    ProceduralMaterial* learner = MakeMaterial(archive, "wood", {kWoodDiffuse}, unknown);
    PackSubstances({learner});
    EXPECT_TRUE(learner->HasGenerationHandle());
    EXPECT_EQ(learner->FindInput("$randomseed")->internalIdentifier, uint32_t(kWoodSeed));
    EXPECT_EQ(Spy().calls[kLink], 4);
}

// Changing the fixed output size relinks the material at once.
TEST_F(ProceduralLinkingTest, ChangingAFixedInputRelinks)
{
    ProceduralMaterial* material = MakeWood(MakeArchive(), ProceduralMaterial::kFlagFixOutputSizeAndSeed);
    PackSubstances({material});
    const SubstanceGenerationRecord* before = material->GetGenerationRecord();
    ASSERT_NE(before, nullptr);
    SubstanceValue value;
    value.scalar[0] = 9;
    material->SetInputValue("$outputsize", value);
    EXPECT_EQ(material->GetFlags() & ProceduralMaterial::kFlagFixOutputSizeAndSeed, 0u);
    EXPECT_TRUE(material->HasGenerationHandle());
    EXPECT_EQ(Spy().calls[kLink], 2);
    EXPECT_NE(material->FindInput("$outputsize")->internalIndex, 0xFFFFFFFFu);
}

// Each failing step names itself; the materials it concerns are broken and
// hold no record.
TEST_F(ProceduralLinkingTest, EachFailingStepReportsItself)
{
    struct Case
    {
        KitCall failing;
        bool learn;
        const char* message;
        int instanceID; // 1: the material's
    };
    const Case cases[] = {
        {kContextInit, false, "Failed to initialize substance linker", 0},
        {kLink, true, "Failed to initialize substance linker", 1},
        {kPush, false, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", 1},
        {kCreateOutput, false, "Failed to pack substance (ShuffleOutputs, 7)", 0},
        {kSelectClear, false, "Failed to pack substances (substanceLinkerHandleSelectOutputs)", 0},
        {kSelectOne, false, "Failed to pack substance (Substance_Linker_Select_Select, 7)", 0},
        {kLink, false, "Failed to pack substances (substanceLinkerHandleLink)", 1},
        {kHandleInit, false, "Failed to pack substances (substanceHandleInit)", 1},
    };
    for (const Case& c : cases)
    {
        InstallKitSpy();
        Spy().failing = c.failing;
        std::vector<SubstanceInput> inputs = WoodInputs();
        if (c.learn)
            inputs[0].internalIdentifier = 0;
        ProceduralMaterial* material = MakeMaterial(MakeArchive(), "wood", {kWoodDiffuse}, inputs);
        scenetest::ClearLog();
        PackSubstances({material});
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u) << c.message;
        EXPECT_EQ(log[0].message, c.message);
        EXPECT_EQ(log[0].instanceID, c.instanceID == 1 ? material->GetInstanceID() : 0) << c.message;
        EXPECT_TRUE(material->IsBroken()) << c.message;
        EXPECT_EQ(material->GetGenerationRecord(), nullptr) << c.message;
    }
}

// Loading behaviour 3 and broken materials are not linked.
TEST_F(ProceduralLinkingTest, SkippedMaterialsAreNotLinked)
{
    ProceduralMaterial* baked = MakeWood(MakeArchive());
    baked->SetLoadingBehavior(3);
    PackSubstances({baked});
    EXPECT_EQ(Spy().calls[kPush], 0);
    EXPECT_FALSE(baked->HasGenerationHandle());
    EXPECT_FALSE(baked->IsBroken());
}
} // namespace
