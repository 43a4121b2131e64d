#include "ProceduralTestSupport.h"
#include "serialize/ObjectImage.h"
#include <atomic>
#include <chrono>
#include <thread>

using namespace proceduraltest;

namespace
{
class ProceduralTextureTest : public ProceduralTest
{
};

// A new output shows one opaque blue texel and reports no size until a
// generated image arrives.
TEST_F(ProceduralTextureTest, NewOutputShowsThePlaceholder)
{
    ProceduralTexture* texture = MakeOutput(kWoodDiffuse);
    const std::vector<rendertest::TextureRecordingDevice::Upload> uploads = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].bytes, (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(uploads[0].format, int(kTexFormatARGB32));
    EXPECT_EQ(uploads[0].flags, 1u);
    EXPECT_EQ(uploads[0].width, 1);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadedPlaceholder);
    EXPECT_EQ(texture->GetDataWidth(), 0);
    EXPECT_EQ(texture->GetDataHeight(), 0);
    EXPECT_EQ(texture->CountMipmaps(), 0);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
}

// Images of one size replace the pixels; another size makes a new texture.
// A readable material keeps the top level of RGBA images.
TEST_F(ProceduralTextureTest, GeneratedImagesReplaceOrRecreateTheDeviceTexture)
{
    ProceduralMaterial* material = MakeWood(MakeArchive(), ProceduralMaterial::kFlagReadable);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    const size_t deletedBefore = m_Device->deleted.size();
    for (int size : {4, 4, 8})
    {
        // A mip count of 0 asks for the whole chain, which the image then holds.
        SubstanceGeneratedImage image =
            size == 8 ? MakeImage(size, size, kTexFormatRGBA32)
                      : MakeImage(size, size, kTexFormatRGBA32, CalculateMipMapCount3D(size, size, 1));
        if (size != 8)
            image.mipCount = 0;
        texture->ApplyGeneratedOutput(image);
        QUARN_FREE(kMemSubstance, image.data);
    }
    const std::vector<rendertest::TextureRecordingDevice::Upload> uploads = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(uploads.size(), 4u);
    EXPECT_EQ(uploads[1].flags, 2u);
    EXPECT_EQ(uploads[1].mipCount, 3);
    EXPECT_EQ(uploads[2].flags, 0u);
    EXPECT_EQ(uploads[3].flags, 2u);
    // The placeholder went before the first image, the 4 x 4 texture before the 8 x 8 one.
    EXPECT_EQ(m_Device->deleted.size() - deletedBefore, 2u);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->CountMipmaps(), 1);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadedGenerated);
    EXPECT_EQ(texture->GetBakedData().size(), 8u * 8u * 4u);
    EXPECT_EQ(texture->GetBakedParameters().width, 8);

    Image pixels(8, 8, kTexFormatRGBA32);
    EXPECT_TRUE(texture->ExtractImage(pixels));
    EXPECT_EQ(pixels.GetImageData()[5], uint8_t(5 * 3 + 1));
}

// A copy made for a material points the material's properties that showed
// the source at itself on its first generated image.
TEST_F(ProceduralTextureTest, CopyCarriesTheSourceSettings)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    ProceduralTexture* source = material->GetResolvedTextures()[0];
    source->m_Type = 3;
    source->m_Mipmaps = 2;
    source->SetLightmapFormat(4);
    ProceduralTexture* copy = ProceduralTexture::CreateCopy(*source, material);
    EXPECT_EQ(copy->GetPackageUID(), uint32_t(kWoodDiffuse));
    EXPECT_EQ(copy->m_Type, 3);
    EXPECT_EQ(copy->m_Mipmaps, 2);
    EXPECT_EQ(copy->GetLightmapFormat(), 4);
    EXPECT_EQ(copy->GetMaterial(), material);
    EXPECT_EQ(copy->GetUploadState(), ProceduralTexture::kUploadedPlaceholder);
    EXPECT_EQ(copy->GetDeviceFlags() & ProceduralTexture::kBindAtNextUpload, uint32_t(ProceduralTexture::kBindAtNextUpload));
    SubstanceGeneratedImage image = MakeImage(2, 2, copy->GetTextureFormat());
    copy->ApplyGeneratedOutput(image);
    QUARN_FREE(kMemSubstance, image.data);
    EXPECT_EQ(copy->GetDeviceFlags() & ProceduralTexture::kBindAtNextUpload, 0u);
    // A copy belongs to the material clone that adopts it; this one has none
    // and goes before its source material does.
    DestroySingleObject(copy);
}

// Baked pixels go to the device and are dropped; reloading reads them from
// the texture's file again.
TEST_F(ProceduralTextureTest, BakedDataIsReloadedFromTheFile)
{
    ProceduralTexture* stored = ProceduralTexture::CreateObject();
    stored->SetName("baked");
    stored->m_Format = 1;
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    stored->SetBakedData(pixels, 16, TextureParameters{2, 2, 1, kTexFormatRGBA32});
    SerializedFileWriter writer{SerializedFileWriterOptions()};
    writer.AddObject(*stored, 1);
    const std::string path = Path("baked.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));

    ProceduralTexture* texture = QuarnNew<ProceduralTexture>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    texture->SetInstanceID(InstanceIDAt(path, 1));
    texture->WriteClassIDBits();
    texture->InsertIntoIDMap();
    ASSERT_TRUE(GetPersistentManager()->ReloadFromDisk(texture));
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadedBakedData);
    EXPECT_EQ(texture->GetDataWidth(), 2);
    std::vector<rendertest::TextureRecordingDevice::Upload> uploads = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].flags, 2u);
    EXPECT_EQ(uploads[0].bytes, std::vector<uint8_t>(pixels, pixels + 16));

    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadedNothing);
    texture->UploadToGfxDevice();
    uploads = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].bytes, std::vector<uint8_t>(pixels, pixels + 16));
    EXPECT_TRUE(texture->GetBakedData().empty());
}

// Pixel reads need the RAW format and a readable material.
TEST_F(ProceduralTextureTest, PixelReadsExplainWhyTheyFail)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    material->SetName("Rock");
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    const uint8_t pixels[4] = {9, 8, 7, 6};
    texture->SetBakedData(pixels, 4, TextureParameters{1, 1, 1, kTexFormatRGBA32});
    struct Case
    {
        int format;
        uint32_t flags;
        const char* warning;
    };
    const Case cases[] = {
        {0, ProceduralMaterial::kFlagReadable,
         "Substance Rock should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {1, 0,
         "The isReadable property of Substance Rock should be set to true in order to use GetPixels32 on its texture "
         "outputs."},
    };
    for (const Case& c : cases)
    {
        texture->m_Format = c.format;
        material->SetFlags(c.flags);
        scenetest::ClearLog();
        Image view(1, 1, kTexFormatRGBA32);
        EXPECT_FALSE(texture->ExtractImage(view));
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].message, c.warning);
        EXPECT_EQ(log[1].message, "Texture data not accessible.");
        EXPECT_EQ(log[1].instanceID, texture->GetInstanceID());
    }
    texture->m_Format = 1;
    material->SetFlags(ProceduralMaterial::kFlagReadable);
    Image other(1, 1, kTexFormatARGB32);
    EXPECT_TRUE(texture->ExtractImage(other));
    EXPECT_EQ(other.GetImageData()[0], 6);
    EXPECT_EQ(other.GetImageData()[1], 9);
}

// The stored Format is kept to 0..3; the chosen format follows it, and a
// lightmap format of 3 becomes 4.
TEST_F(ProceduralTextureTest, FormatIsCheckedAndChosen)
{
    ProceduralTexture* texture = MakeOutput(kWoodDiffuse);
    texture->m_Format = 7;
    texture->SetLightmapFormat(3);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*texture, image, 0);
    ProceduralTexture* loaded = ProceduralTexture::CreateObject();
    ReadObjectFromMemory(*loaded, image, 0);
    EXPECT_EQ(loaded->m_Format, 0);
    EXPECT_EQ(loaded->GetPackageUID(), uint32_t(kWoodDiffuse));
    EXPECT_EQ(loaded->GetLightmapFormat(), 3);
    loaded->AfterLoadOnWorker();
    EXPECT_EQ(loaded->GetLightmapFormat(), 4);
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatPVRTC_RGBA4);
    const std::pair<int, TextureFormat> choices[] = {
        {0, kTexFormatPVRTC_RGBA4}, {1, kTexFormatRGBA32}, {2, kTexFormatPVRTC_RGB4}, {3, kTexFormatRGBA32}};
    for (const auto& choice : choices)
    {
        loaded->m_Format = choice.first;
        loaded->ChooseFormat();
        EXPECT_EQ(loaded->GetTextureFormat(), choice.second) << choice.first;
    }
}

// ---- The system.

class SubstanceSystemTest : public ProceduralTest
{
};

// The worker is signalled only when there is work, once per wake-up.
TEST_F(SubstanceSystemTest, UpdateSignalsTheWorkerOncePerWakeUp)
{
    m_System->Update(false);
    EXPECT_EQ(m_System->GetWakeSignalCount(), 0);
    EXPECT_EQ(m_System->GetSignalFlag(), 0);
    m_System->QueueLink(MakeWood(MakeArchive()));
    m_System->Update(false);
    m_System->Update(false);
    EXPECT_EQ(m_System->GetWakeSignalCount(), 1);
    EXPECT_EQ(m_System->GetSignalFlag(), 1);
    m_System->WaitForWork();
    EXPECT_EQ(m_System->GetSignalFlag(), 0);
    m_System->Update(false);
    EXPECT_EQ(m_System->GetWakeSignalCount(), 2);
}

// Input changes of a linked material live until the next update unless a
// generation request takes them; a second request adds nothing.
TEST_F(SubstanceSystemTest, QueuedValuesGoWithTheNextGenerationRequestOrAreDropped)
{
    ProceduralMaterial* material = MakeLinkedWood(MakeArchive());
    SubstanceValue value;
    value.scalar[0] = 0.5f;
    m_System->QueueInputChange(material, "x", value);
    EXPECT_EQ(m_System->GetPendingCount(), 1u);
    m_System->Update(false);
    EXPECT_EQ(m_System->GetPendingCount(), 0u);
    EXPECT_EQ(material->FindInput("x")->value.scalar[0], 0.0f);

    m_System->QueueInputChange(material, "x", value);
    value.scalar[0] = 0.75f;
    m_System->QueueInputChange(material, "x", value);
    m_System->QueueGeneration(material);
    m_System->QueueGeneration(material);
    EXPECT_EQ(m_System->GetPendingCount(), 0u);
    EXPECT_EQ(m_System->GetQueuedCount(), 1u);
    const SubstanceGenerationRequest::ValueMap* values = m_System->FindQueuedValues(material);
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->at("x").scalar[0], 0.75f);
    // Later values join the queued request.
    m_System->QueueInputChange(material, "$time", value);
    EXPECT_EQ(m_System->FindQueuedValues(material)->size(), 2u);
    EXPECT_EQ(m_System->GetPendingCount(), 0u);

    RunWorker();
    m_System->Update(false);
    EXPECT_EQ(material->FindInput("x")->value.scalar[0], 0.75f);
    EXPECT_EQ(material->GetResolvedTextures()[0]->GetUploadState(), ProceduralTexture::kUploadedGenerated);
    EXPECT_EQ(material->GetResolvedTextures()[0]->GetDataWidth(), 9);
    EXPECT_EQ(m_System->GetLastMaterial(), material);
}

// Values for a material without generation handle apply at once, and its
// generation request asks for a link that takes pending values along.
TEST_F(SubstanceSystemTest, UnlinkedMaterialsApplyValuesAndAskForALink)
{
    ProceduralMaterial* material = MakeWood(MakeArchive());
    SubstanceValue value;
    value.scalar[0] = 0.5f;
    m_System->QueueInputChange(material, "x", value);
    EXPECT_EQ(material->FindInput("x")->value.scalar[0], 0.5f);
    m_System->QueueGeneration(material);
    m_System->QueueGeneration(material);
    EXPECT_EQ(m_System->GetToLinkCount(), 1u);
    EXPECT_FALSE(m_System->IsIdle());
    RunWorker();
    EXPECT_TRUE(material->HasGenerationHandle());
    EXPECT_EQ(m_System->GetFinishedCount(), 1u);
    m_System->Update(false);
    EXPECT_TRUE(m_System->IsIdle());
    // A material of an earlier epoch does not keep loading busy.
    m_System->IncrementEpoch();
    m_System->QueueGeneration(material);
    EXPECT_TRUE(m_System->IsIdle());
}

// Delivery is bounded to 41 requests per update.
TEST_F(SubstanceSystemTest, FinishedRequestsAreDeliveredFortyOneAtATime)
{
    ProceduralMaterial* material = MakeLinkedWood(MakeArchive());
    for (int i = 0; i < 45; ++i)
    {
        m_System->QueueGeneration(material);
        SubstanceGenerationRequest* request = m_System->TakeQueuedRequest();
        ASSERT_NE(request, nullptr);
        request->images[material->GetResolvedTextures()[0]] = MakeImage(2, 2, kTexFormatRGBA32);
        m_System->FinishRequest(request);
    }
    const ProceduralTexture* texture = material->GetResolvedTextures()[0];
    const size_t before = UploadsTo(texture->GetTextureID()).size();
    m_System->Update(false);
    EXPECT_EQ(m_System->GetFinishedCount(), 4u);
    EXPECT_EQ(UploadsTo(texture->GetTextureID()).size() - before, 41u);
    m_System->Update(false);
    EXPECT_EQ(m_System->GetFinishedCount(), 0u);
    EXPECT_EQ(UploadsTo(texture->GetTextureID()).size() - before, 45u);
}

// A discarding update drops queued requests and leaves animation alone.
TEST_F(SubstanceSystemTest, DiscardingUpdateDropsQueuedRequests)
{
    ProceduralMaterial* material = MakeLinkedWood(MakeArchive());
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagAnimated);
    m_System->RegisterAnimated(material);
    m_System->RegisterAnimated(material);
    EXPECT_EQ(m_System->GetAnimatedCount(), 1u);
    m_System->QueueGeneration(material);
    m_System->Update(true);
    EXPECT_EQ(m_System->GetQueuedCount(), 0u);
}

// Waiting loops until the worker is done; the progress counts linked
// materials, and with nothing to count it reads 1.
TEST_F(SubstanceSystemTest, WaitingLoopsUntilTheWorkerIsDone)
{
    StartWorker();
    ProceduralMaterial* material = MakeWood(MakeArchive());
    m_System->QueueGeneration(material);
    m_System->WaitForCompletion(nullptr);
    EXPECT_TRUE(m_System->IsIdle());
    EXPECT_TRUE(material->HasGenerationHandle());
    EXPECT_EQ(material->GetResolvedTextures()[0]->GetUploadState(), ProceduralTexture::kUploadedGenerated);

    float reported = -1;
    SubstanceProgress progress;
    progress.progress = &reported;
    m_System->QueueGeneration(material);
    m_System->WaitForCompletion(&progress);
    EXPECT_EQ(reported, 1.0f);

    SubstanceProgress linking;
    linking.progress = &reported;
    linking.weight = 0.5f;
    m_System->QueueGeneration(MakeWood(MakeArchive()));
    m_System->WaitForCompletion(&linking);
    EXPECT_EQ(linking.total, 1.0f);
    EXPECT_EQ(linking.done, 1.0f);
    EXPECT_EQ(reported, 0.5f);
    StopWorker();
}

// Removal takes the material out of every queue once; a second removal
// does nothing.
TEST_F(SubstanceSystemTest, RemovingAMaterialTwiceDoesNothingTheSecondTime)
{
    ProceduralMaterial* linked = MakeLinkedWood(MakeArchive());
    linked->SetFlags(linked->GetFlags() | ProceduralMaterial::kFlagAnimated);
    m_System->RegisterAnimated(linked);
    m_System->QueueGeneration(linked);
    m_System->SetLastMaterial(linked);
    ProceduralMaterial* unlinked = MakeWood(MakeArchive());
    m_System->QueueLink(unlinked);
    m_System->RemoveMaterial(linked);
    m_System->RemoveMaterial(unlinked);
    EXPECT_EQ(m_System->GetQueuedCount(), 0u);
    EXPECT_EQ(m_System->GetToLinkCount(), 0u);
    EXPECT_EQ(m_System->GetAnimatedCount(), 0u);
    EXPECT_EQ(m_System->GetLastMaterial(), nullptr);
    EXPECT_NE(unlinked->GetFlags() & ProceduralMaterial::kFlagRemoved, 0u);

    m_System->QueueLink(unlinked);
    m_System->RemoveMaterial(unlinked);
    EXPECT_EQ(m_System->GetToLinkCount(), 1u);
}

// Reloading after a texture-settings change unloads generated outputs and
// generates them again; baked materials upload their baked data.
TEST_F(SubstanceSystemTest, ReloadRegeneratesGeneratedOutputs)
{
    ProceduralMaterial* material = MakeLinkedWood(MakeArchive());
    m_System->QueueGeneration(material);
    RunWorker();
    m_System->Update(false);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    ASSERT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadedGenerated);
    const size_t before = UploadsTo(texture->GetTextureID()).size();
    const size_t deleted = m_Device->deleted.size();
    StartWorker();
    ReloadAllProceduralMaterials(true, true);
    StopWorker();
    EXPECT_EQ(m_Device->deleted.size(), deleted + 1);
    std::vector<rendertest::TextureRecordingDevice::Upload> uploads = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(uploads.size(), before + 1);
    EXPECT_EQ(uploads.back().flags, 2u);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadedGenerated);

    // An output still showing its placeholder keeps its material from
    // regenerating; the texture reload reaches procedural materials too.
    ProceduralMaterial* fresh = MakeLinkedWood(MakeArchive());
    StartWorker();
    Texture::ReloadAllTextures(true, true);
    StopWorker();
    EXPECT_EQ(fresh->GetResolvedTextures()[0]->GetUploadState(), ProceduralTexture::kUploadedPlaceholder);
    EXPECT_EQ(UploadsTo(texture->GetTextureID()).size(), before + 2);
}
} // namespace
