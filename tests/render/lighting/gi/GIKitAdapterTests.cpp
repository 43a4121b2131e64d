/*
 * Checks the texture adapter through which the kit gets its cube maps. The allocator returns a
 * handle, the handle gives an updater, and the updater leads to the engine's Cubemap, whose pixels
 * the kit writes face by face before a commit uploads them. The test follows that path at three
 * sizes, then releases the handle and tries a size that cannot be allocated.
 */
#include "render/lighting/gi/QuarnGPUTexture.h"
#include "render/textures/Cubemap.h"
#include "render/textures/SharedTextureData.h"
#include "tests/render/TextureTestSupport.h"

using namespace rendertest;

namespace
{
class GIKitAdapterTest : public TextureTest
{
};

TEST_F(GIKitAdapterTest, CubeMapTexturesForTheKit)
{
    QuarnGPUTextureAllocator allocator;
    // Cube maps are the one kind this allocator makes; the other three requests return null, even
    // with a format code that works for cubes.
    EXPECT_EQ(allocator.CreateTexture2D(4, 4, 6), nullptr);
    EXPECT_EQ(allocator.CreateTexture3D(4, 4, 4, 6), nullptr);
    EXPECT_EQ(allocator.CreateTextureArray(4, 4, 2, 6), nullptr);

    for (int resolution : {1, 8, 32})
    {
        Enlighten::IGpuTexture* handle = allocator.CreateCubeMapTexture(resolution, 6);
        ASSERT_NE(handle, nullptr);
        auto* updater = static_cast<QuarnGPUCubeMapTextureUpdater*>(handle->GetTextureUpdater());
        ASSERT_NE(updater, nullptr);
        EXPECT_TRUE(updater->IsFormat(6));
        EXPECT_FALSE(updater->IsFormat(4)) << "only the code it was made for";
        Cubemap* cube = updater->GetTexture().Dereference();
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(cube->GetDataWidth(), resolution);
        EXPECT_EQ(cube->GetDataHeight(), resolution);
        EXPECT_EQ(cube->GetImageCount(), 6);
        EXPECT_EQ(int(cube->GetTextureFormat()), 4) << "RGBA32 whatever the kit's code";
        EXPECT_TRUE(cube->HasMipMap());
        EXPECT_EQ(cube->GetSettings().m_FilterMode, 2);
        EXPECT_EQ(cube->GetName(), std::string("Quarn GI cubemap"));
        EXPECT_EQ(cube->GetHideFlags(), 61);
        EXPECT_EQ(cube->GetLightmapFormat(), 2);
        const SharedTextureData* data = cube->GetTexData();
        ASSERT_NE(data, nullptr);
        for (int64_t i = 0; i < data->GetDataSize(); ++i)
            ASSERT_EQ(data->GetData()[i], 0);
        // Four bytes a pixel: a resolution of 8 gives a row pitch of 32.
        EXPECT_EQ(updater->GetRowPitch(), resolution * 4);
        EXPECT_EQ(updater->GetMipCount(), CalculateMipMapCount3D(resolution, resolution, 1));
        EXPECT_EQ(updater->GetSlicePitch(), -1);

        // Faces are the texture's images; a commit uploads what was written.
        uint8_t* face2 = static_cast<uint8_t*>(updater->GetFaceData(2));
        ASSERT_NE(face2, nullptr);
        EXPECT_EQ(face2, cube->GetTexData()->GetData() + 2 * cube->GetTexData()->GetImageSize());
        // Faces run from 0 to 5, so index 6 gives null instead of an address past the last image.
        EXPECT_EQ(updater->GetFaceData(6), nullptr);
        face2[0] = 0x7F;
        const size_t uploads = m_Device->cubeUploads.size();
        updater->Commit();
        ASSERT_EQ(m_Device->cubeUploads.size(), uploads + 1);
        EXPECT_EQ(m_Device->cubeUploads.back().bytes[2 * cube->GetTexData()->GetImageSize()], 0x7F);

        // Releasing the handle destroys the cube map.
        const int id = cube->GetInstanceID();
        // The instance ID was read beforehand, because cube must not be touched after this call.
        handle->Release();
        EXPECT_EQ(PPtr<Cubemap>(id).Dereference(), nullptr);
    }
    // Both release functions have to accept null.
    QuarnGPUTexture::Release(nullptr);
    QuarnGPUCubeMapTextureUpdater::Release(nullptr);
    // Emptied so that the search below finds messages of the oversized request alone.
    scenetest::ClearLog();

    EXPECT_EQ(allocator.CreateCubeMapTexture(32768, 6), nullptr);
    bool reported = false;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        reported = reported || entry.message == "Error allocating texture for dynamic cubemap.";
    EXPECT_TRUE(reported);
}
} // namespace
