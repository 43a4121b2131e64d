/*
 * Captures what textures send to the graphics device, so that tests can compare it afterwards. The
 * fixture installs a fresh recording device before it sets up the texture class, and cleans up the
 * class before it deletes the device. Calls made through a texture land in the device's lists,
 * which tests read through m_Device or the fixture's helpers. Capabilities and texture-wide
 * settings are global, so whoever changes them has to put them back.
 */
#pragma once
// Textures on a recording device: a device that records the sampler state,
// uploads, deletions and read-backs it is given, capabilities the test
// chooses, and a fixture with the texture class set up.
#include "RenderTestSupport.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Image.h"
#include "render/textures/Texture2D.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <map>
#include <string>
#include <vector>

namespace rendertest
{
class TextureRecordingDevice : public RecordingGfxDevice
{
public:
    struct Params
    {
        int filterMode, wrapMode, aniso;
        bool hasMipMaps;
        int srgb;
    };
    struct Upload
    {
        int id;
        int dimension;
        size_t dataSize;
        int width, height, format, mipCount;
        uint32_t flags;
        int lightmapFormat, srgb;
        std::vector<uint8_t> bytes; // copied only for uploads up to 1 MiB
    };
    struct Readback
    {
        int x, y, width, height, destX, destY;
    };

    void SetTextureParams(TextureID texture, int, int filterMode, int wrapMode, int aniso, bool hasMipMaps,
                          int srgb) override
    {
        params[texture.GetID()] = Params{filterMode, wrapMode, aniso, hasMipMaps, srgb};
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         int format, int mipCount, uint32_t flags, int lightmapFormat, int srgb) override
    {
        // The values must follow the field order of Upload; neighbouring ints such as width and
        // height would change places without a compile error.
        Upload upload{texture.GetID(), dimension, dataSize, width, height, format, mipCount, flags, lightmapFormat, srgb, {}};
        // A larger upload is still recorded with its full dataSize but with empty bytes, so
        // contents can be compared up to this limit.
        if (dataSize <= (1u << 20))
            upload.bytes.assign(data, data + dataSize);
        uploads.push_back(std::move(upload));
    }
    struct CubeUpload
    {
        int id;
        size_t dataSize;
        int faceDataSize, size, format, mipCount;
        uint32_t flags;
        int srgb;
        std::vector<uint8_t> bytes;
    };
    struct VolumeUpload
    {
        int id;
        size_t dataSize;
        int width, height, depth, format, mipCount;
        uint32_t flags;
        std::vector<uint8_t> bytes;
    };
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t flags, int srgb) override
    {
        // Cube data is copied whole whatever its size, unlike 2D uploads.
        cubeUploads.push_back(CubeUpload{texture.GetID(), dataSize, faceDataSize, size, format, mipCount, flags, srgb,
                                         std::vector<uint8_t>(data, data + dataSize)});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t flags) override
    {
        volumeUploads.push_back(VolumeUpload{texture.GetID(), dataSize, width, height, depth, format, mipCount, flags,
                                             std::vector<uint8_t>(data, data + dataSize)});
    }
    void SetTextureName(TextureID texture, const char* name) override { names[texture.GetID()] = name; }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture.GetID()); }
    // With holdUploads the device keeps the upload images as a threaded
    // device does until its worker has consumed them.
    void ReleaseSharedTextureData(SharedTextureData* data) override
    {
        // Held data has not been released yet. A test that sets holdUploads can examine it until
        // ReleaseHeld, which TearDown calls as well.
        if (holdUploads)
            held.push_back(data);
        else
            GfxDevice::ReleaseSharedTextureData(data);
    }
    void ReleaseHeld()
    {
        // The base version is called by name, because the override would append to held again
        // while this loop walks it.
        for (SharedTextureData* data : held)
            GfxDevice::ReleaseSharedTextureData(data);
        held.clear();
    }
    // Fills the read rectangle of the image with the colour (x, y, 7, 255)
    // of the frame-buffer pixel each destination pixel came from.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override
    {
        // With x 10, y 20, destX 1 and destY 2, row 1 and column 2 write pixel (3, 3) with the
        // colour (12, 21, 7, 255).
        readbacks.push_back(Readback{x, y, width, height, destX, destY});
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                ImageReference::SetPixelFromColor(image, destX + column, destY + row, true,
                                                  ColorRGBAf(float(x + column) / 255.0f, float(y + row) / 255.0f,
                                                             7.0f / 255.0f, 1.0f));
        return true;
    }
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override
    {
        natives.push_back({texture.GetID(), nativeTexture});
        GfxDevice::RegisterNativeTexture(texture, nativeTexture);
    }
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    std::map<int, Params> params;
    std::vector<Upload> uploads;
    std::vector<CubeUpload> cubeUploads;
    std::vector<VolumeUpload> volumeUploads;
    std::map<int, std::string> names;
    std::vector<int> deleted;
    std::vector<Readback> readbacks;
    std::vector<std::pair<int, intptr_t>> natives;
    std::vector<SharedTextureData*> held;
    bool holdUploads = false;
};

// Saves and restores the capability values uploads and GL sizes depend on.
struct ScopedTextureCaps
{
    ScopedTextureCaps(int npot, bool compressedPow2, int maxTextureSize = 16384) : m_Saved(GetGraphicsCaps())
    {
        GetGraphicsCaps().npotTextures = npot;
        GetGraphicsCaps().compressedTexturesNeedPowerOfTwo = compressedPow2;
        GetGraphicsCaps().maxTextureSize = maxTextureSize;
    }
    // Restores the three values the constructor set and no others, so a change to another
    // capability, such as has3DTextures, outlives the scope.
    ~ScopedTextureCaps()
    {
        GetGraphicsCaps().npotTextures = m_Saved.npotTextures;
        GetGraphicsCaps().compressedTexturesNeedPowerOfTwo = m_Saved.compressedTexturesNeedPowerOfTwo;
        GetGraphicsCaps().maxTextureSize = m_Saved.maxTextureSize;
    }
    GraphicsCaps m_Saved;
};

class TextureTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The device has to be current before the texture class is initialised, so that whatever
        // the set-up asks of a device reaches this one.
        m_Device = QuarnNew<TextureRecordingDevice>(kMemGfxDevice);
        SetGfxDevice(m_Device);
        Texture::InitializeClass();
    }
    void TearDown() override
    {
        // The texture-wide settings go back first, while the device is still installed. Held data
        // is released before the base tear-down, and the device is detached before it is deleted,
        // so the global pointer does not outlive it.
        Texture::SetAnisotropicFilteringMode(1, true);
        Texture::SetMasterTextureLimit(0, false);
        m_Device->ReleaseHeld();
        RenderTest::TearDown();
        Texture::CleanupClass();
        SetGfxDevice(nullptr);
        m_Device->DeleteDevice();
    }

    static std::vector<uint8_t> Pixels(const Texture2D& texture)
    {
        // A texture without data gives an empty vector, which lets a test compare without checking
        // first.
        const SharedTextureData* data = texture.GetTexData();
        if (data == nullptr)
            return {};
        return std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetDataSize());
    }

    // A texture whose data bytes count up (i * 7 + 1).
    Texture2D* MakeCounting(int width, int height, TextureFormat format, uint32_t flags, int images = 1)
    {
        Texture2D* texture = Make<Texture2D>();
        texture->SetName("counting");
        // The arguments must be ones InitTexture accepts, because the data is written right after;
        // the check reports a refusal without ending the test.
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, images));
        uint8_t* data = texture->GetTexData()->GetData();
        // Values wrap at 256: byte 36 is 253 and byte 37 is 4. As 7 is odd, a value first returns
        // after 256 bytes, so a small shift of the data shows.
        for (int64_t i = 0; i < texture->GetTexData()->GetDataSize(); ++i)
            data[i] = uint8_t(i * 7 + 1);
        return texture;
    }

    // Writes the texture to a file of its own and loads it back from there.
    Texture2D* WriteAndLoad(Texture2D& texture, const std::string& name)
    {
        SerializedFileWriter writer{SerializedFileWriterOptions()};
        writer.AddObject(texture, 1);
        const std::string path = Path(name + ".assets");
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return Load<Texture2D>(path, 1);
    }

    // Looks at 2D uploads; cube and volume uploads have lists of their own. The copies keep call
    // order, and the result is empty when nothing went to the texture.
    std::vector<TextureRecordingDevice::Upload> UploadsTo(TextureID id) const
    {
        std::vector<TextureRecordingDevice::Upload> found;
        for (const TextureRecordingDevice::Upload& upload : m_Device->uploads)
            if (upload.id == id.GetID())
                found.push_back(upload);
        return found;
    }

    TextureRecordingDevice* m_Device = nullptr;
};
} // namespace rendertest
