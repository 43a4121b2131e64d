#include "TextureTestSupport.h"
#include "TextureFuzzEntry.h"
#include "render/textures/Texture2D.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FuzzSeeds.h"

using namespace rendertest;

namespace
{
class TextureFuzzRegression : public TextureTest
{
};

// The texture fuzz entry over fixed inputs: stored textures of several
// formats, with and without mip levels, one and six images, read natively,
// swapped and through the type-tree reader, and damaged copies of each,
// uploaded under several device capabilities.
TEST_F(TextureFuzzRegression, FixedInputsRunClean)
{
    struct Stored
    {
        int width, height;
        TextureFormat format;
        uint32_t flags;
        int images;
    };
    const Stored textures[] = {{4, 2, kTexFormatRGBA32, Texture2D::kMipmapMask, 1},
                               {3, 3, kTexFormatRGB565, 0, 1},
                               {8, 8, kTexFormatDXT1, Texture2D::kMipmapMask, 1},
                               {2, 2, kTexFormatAlpha8, 0, 6},
                               {6, 6, kTexFormatETC2_RGB, Texture2D::kMipmapMask, 1},
                               {12, 10, kTexFormatPVRTC_RGBA4, 0, 1},
                               {5, 3, kTexFormatRGB24, Texture2D::kMipmapMask, 1}};
    std::vector<std::string> inputs;
    for (const Stored& s : textures)
    {
        Texture2D* texture = Make<Texture2D>();
        texture->SetName("fuzz");
        ASSERT_TRUE(texture->InitTexture(s.width, s.height, s.format, s.flags, s.images));
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*texture, image, 0);
        const std::string bytes(image.begin(), image.end());
        for (const uint8_t selector : {0x00, 0x01, 0x02, 0x03, 0x16, 0x69, 0xE0})
            AppendWithDamagedCopies(inputs, bytes, 8, 3, 0, char(0x80), std::string(1, char(selector)));
    }
    ScopedTextureCaps caps(0, false);
    WriteFuzzSeeds("texture", inputs);
    for (const std::string& input : inputs)
        TextureFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    scenetest::ClearLog();
}
} // namespace
