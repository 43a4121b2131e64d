/*
 * One intact metadata file is the source of the whole corpus: single-bit variants and an extended
 * copy become seeds, and AppendWithDamagedCopies expands each seed into the inputs replayed
 * through MetadataFuzzOne. The intact file must first pass CheckMetadata, so that the variants
 * start from accepted bytes. The undamaged seeds are finally handed to WriteFuzzSeeds.
 */
#include "MetadataFuzzEntry.h"
#include "platform/runtime/Mrt.h"
#include "platform/runtime/MrtMetadata.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

// The metadata fuzz entry over fixed inputs: the program's own file, files
// that differ from it in each field, and damaged and cut copies of it.
TEST(MetadataFuzzRegression, FixedInputsRunClean)
{
    TempFolder folder;
    const std::string path = folder / "global-metadata.dat";
    ASSERT_TRUE(mrt::WriteMetadataFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string good(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(good.size(), 32u);

    std::string error;
    EXPECT_TRUE(mrt::CheckMetadata(path, error)) << error;
    MetadataFuzzInitialize();
    std::vector<std::string> seeds = {good};
    // The size check above keeps offset 28 in range and makes the last byte a separate position.
    for (size_t at : {size_t(0), size_t(8), size_t(16), size_t(24), size_t(28), good.size() - 1})
    {
        std::string other = good;
        other[at] = char(other[at] ^ 1);
        seeds.push_back(other);
    }
    seeds.push_back(good + "x");
    std::vector<std::string> inputs = {""};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed, 0, 1, 16, static_cast<char>(0xA5));
    for (const std::string& input : inputs)
        EXPECT_EQ(MetadataFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("metadata", seeds);
}
