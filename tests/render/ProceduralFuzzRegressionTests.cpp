/*
 * Builds the fuzz entry's inputs from the wood test data, so that all four values of selector & 3
 * are covered, then runs them one after another. The last argument of each append is the selector
 * byte that decides which reader gets the bytes. No result is compared in the final loop: the test
 * passes when every run returns.
 */
#include "ProceduralFuzzEntry.h"
#include "ProceduralTestSupport.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FuzzSeeds.h"

using namespace proceduraltest;

namespace
{
class ProceduralFuzzRegression : public ProceduralTest
{
};

// Copies by range, so zero bytes inside the image are kept.
std::string Bytes(const dynamic_array<uint8_t>& image)
{
    return std::string(image.begin(), image.end());
}

// The procedural fuzz entry over fixed inputs: a package, linked data, a
// stored material and a stored texture with baked pixels, each read by every
// reader it goes through, and damaged copies of each.
TEST_F(ProceduralFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    const std::vector<uint8_t> package = TestPackageBytes();
    // The count form of the string is needed for selector 0, since a plain "\0" literal would
    // convert to an empty string.
    AppendWithDamagedCopies(inputs, std::string(package.begin(), package.end()), 4, 3, 0, char(0x80), std::string(1, '\0'));

    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    ASSERT_EQ(substanceLinkerContextInit(&context, Substance_Linker_API_Version, 19), 0);
    ASSERT_EQ(substanceLinkerHandleInit(&linker, context), 0);
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()), 0);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kWoodDiffuse), 0);
    const void* linked = nullptr;
    size_t linkedSize = 0;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &linked, &linkedSize), 0);
    // The linked bytes are copied into a string here, before the linker that produced them is
    // released.
    AppendWithDamagedCopies(inputs, std::string(static_cast<const char*>(linked), linkedSize), 4, 3, 0, char(0x80),
                            std::string(1, '\1'));
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);

    ProceduralMaterial* material = MakeWood(MakeArchive());
    material->GetInputs()[0].enumValues = {{1, "one"}};
    material->GetInputs()[0].type = 7;
    material->GetInputs()[2].flags |= kSubstanceInputClamp;
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*material, image, 0);
    for (const uint8_t selector : {0x02, 0x06, 0x0A})
        AppendWithDamagedCopies(inputs, Bytes(image), 8, 5, 0, char(0x80), std::string(1, char(selector)));

    ProceduralTexture* texture = MakeOutput(kWoodDiffuse);
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    texture->SetBakedData(pixels, 16, TextureParameters{2, 2, 1, kTexFormatRGBA32});
    // The array still holds the material's bytes from the block above.
    image.clear();
    WriteObjectToMemory(*texture, image, 0);
    // 0x03 and 0x13 differ in bit 4 alone, which extracts the pixels as RGB24 or RGBA32. The 2 x 2
    // image at 4 bytes a pixel accounts for the 16 bytes set above.
    for (const uint8_t selector : {0x03, 0x13, 0x07, 0x0B})
        AppendWithDamagedCopies(inputs, Bytes(image), 8, 3, 0, char(0x80), std::string(1, char(selector)));

    // The seeds are handed over before the loop, so a run that ends the process cannot prevent it.
    WriteFuzzSeeds("procedural", inputs);
    for (const std::string& input : inputs)
        ProceduralFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Damaged inputs can log errors, such as a failed packing, which are dropped here.
    scenetest::ClearLog();
}
} // namespace
