#include "BinaryProgramFileFuzzEntry.h"
#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace programfilefuzz
{
// A cache file as written, damaged copies of it (every header byte and some
// of the binary's, changed and cut), files of the old bare layout, and
// written files damaged after the write.
TEST(BinaryProgramFileFuzzRegression, WrittenAndDamagedCacheFilesRunClean)
{
    const std::string binary = "MESA-binary\x01\x02\x03\x00\x00\xff program text follows";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(binary.data());
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs, BinaryProgramFileContents(0x8740u, bytes, binary.size()), 0, 1, 8, '\x40',
                            std::string(1, '\0'));
    inputs.push_back(std::string(1, '\0') + std::string("\x40\x87\0\0", 4) + binary);
    inputs.push_back(std::string(1, '\0') + BinaryProgramFileContents(0x8740u, bytes, 0));
    for (char shape : {'\1', '\2'})
        for (int position : {0, 3, 4, 8, 11, 12, 31, 32, 40, 0x7fff})
            for (char mask : {'\0', '\1', '\x80'})
                inputs.push_back(std::string(1, shape) + char(position & 0xff) + char(position >> 8) + mask + binary);
    inputs.push_back(std::string("\1\0\0\0", 4));
    WriteFuzzSeeds("programfile", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(BinaryProgramFileFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace programfilefuzz
