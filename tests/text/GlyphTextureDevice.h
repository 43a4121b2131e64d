#pragma once
// A recording device that keeps the texels of the Alpha8 textures it is
// given: whole uploads replace a texture's texels, sub-image uploads write
// their rectangle into them. Sub-image uploads outside the texture, with
// fewer bytes than their rectangle or of another format are counted as
// faults and not applied.
#include "render/textures/TextureFormat.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <cstring>
#include <map>
#include <vector>

class GlyphTextureDevice : public RecordingGfxDevice
{
public:
    struct Texels
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> bytes;
        uint8_t At(int x, int y) const { return bytes[size_t(y) * size_t(width) + size_t(x)]; }
    };
    struct SubUpload
    {
        int id, x, y, width, height, format, colorSpace;
    };

    void UploadTexture2D(TextureID texture, int, const uint8_t* data, size_t dataSize, int width, int height, int format,
                         int, uint32_t, int, int) override
    {
        ++fullUploads[texture.GetID()];
        Texels& texels = textures[texture.GetID()];
        texels.width = width;
        texels.height = height;
        texels.bytes.assign(size_t(width) * size_t(height), 0);
        if (format == kTexFormatAlpha8 && dataSize >= texels.bytes.size())
            std::memcpy(texels.bytes.data(), data, texels.bytes.size());
        else
            ++faults;
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override
    {
        subUploads.push_back(SubUpload{texture.GetID(), x, y, width, height, format, colorSpace});
        auto it = textures.find(texture.GetID());
        if (it == textures.end() || mipLevel != 0 || format != kTexFormatAlpha8 || x < 0 || y < 0 || width < 0 ||
            height < 0 || int64_t(x) + width > it->second.width || int64_t(y) + height > it->second.height ||
            dataSize < size_t(width) * size_t(height))
        {
            ++faults;
            return;
        }
        for (int row = 0; row < height; ++row)
            std::memcpy(it->second.bytes.data() + size_t(y + row) * size_t(it->second.width) + size_t(x),
                        data + size_t(row) * size_t(width), size_t(width));
    }
    void DeleteTexture(TextureID texture) override { textures.erase(texture.GetID()); }

    void Clear()
    {
        textures.clear();
        fullUploads.clear();
        subUploads.clear();
        faults = 0;
    }

    std::map<int, Texels> textures;
    std::map<int, int> fullUploads;
    std::vector<SubUpload> subUploads;
    int faults = 0;
};
