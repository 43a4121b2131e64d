#include "FrameTimesFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace frametimesfuzz
{
// Lists as they are written (comments, blanks, line ends of both kinds), the
// bounds, and damaged copies, parsed and read from a file.
TEST(FrameTimesFuzzRegression, WrittenAndDamagedListsRunClean)
{
    std::vector<std::string> inputs;
    for (const char* prefix : {"\0", "\1"})
    {
        const std::string selector(prefix, 1);
        AppendWithDamagedCopies(inputs, "# a stutter every fourth frame\n0.016667 0.016667\t0.016667\r\n0.05 # long\n", 0,
                                3, 0, '\x10', selector);
        for (const char* text : {"10", "10.0000001", "1e-320", "0", "-0.016", "nan", "inf", "0x1p-4", "", "#", "\n\n",
                                 "0.016 0.016 x", "1e999"})
            inputs.push_back(selector + text);
    }
    WriteFuzzSeeds("frametimes", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(FrameTimesFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace frametimesfuzz
