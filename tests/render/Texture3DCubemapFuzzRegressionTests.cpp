#include "TextureTestSupport.h"
#include "Texture3DCubemapFuzzEntry.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture3D.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FuzzSeeds.h"

using namespace rendertest;

namespace
{
class Texture3DCubemapFuzzRegression : public TextureTest
{
};

// The fuzz entry over fixed inputs: stored volume textures and cubemaps with
// and without mip levels, read natively, swapped and through the type-tree
// reader, and damaged and cut copies of each.
TEST_F(Texture3DCubemapFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    auto add = [&](Object& object, uint8_t kind) {
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(object, image, 0);
        const std::string bytes(image.begin(), image.end());
        for (const uint8_t selector : {0x00, 0x01, 0x02, 0x03})
            AppendWithDamagedCopies(inputs, bytes, 4, 3, 0, char(0x80), std::string(1, char(selector | kind)));
    };
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    add(*volume, 0);
    Texture3D* flat = Make<Texture3D>();
    ASSERT_TRUE(flat->InitTexture(2, 2, 4, kTexFormatAlpha8, false));
    add(*flat, 0);
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGB24, Texture2D::kMipmapMask, 6));
    add(*cube, 4);
    WriteFuzzSeeds("texture3d_cubemap", inputs);
    for (const std::string& input : inputs)
        Texture3DCubemapFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    scenetest::ClearLog();
}
} // namespace
