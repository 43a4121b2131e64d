#include "ReadFileFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace readfilefuzz
{
// Every shape under the path: a property list, bytes with zeros and line
// ends, an empty file, a folder, nothing, a FIFO, and sparse files past the size
// bound.
TEST(ReadFileFuzzRegression, EveryShapeReadsOrFailsWithItsReason)
{
    const std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>volume</key><real>0.5</real>"
                              "</dict></plist>\n";
    std::vector<std::string> inputs;
    for (char shape : {'\0', '\1', '\2', '\3', '\5'})
        inputs.push_back(std::string(1, shape) + plist);
    inputs.push_back(std::string("\0", 1));
    inputs.push_back(std::string("\7\0\r\n\xff\x00", 6));
    for (char size = 0; size < 2; ++size)
        inputs.push_back(std::string(1, '\4') + std::string(1, size) + "00aa-vendor");
    inputs.push_back(std::string("\x0c\1", 2) + "00aa-vendor");
    WriteFuzzSeeds("readfile", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(ReadFileFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace readfilefuzz
