#include "SaveStoreFilesFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace storefilesfuzz
{
// Every pair of shapes under the local copy and its fall-back, beside the
// previous version and in a backup folder, read alone and then set aside
// (moved, or kept in place and written over whole): the store answers the
// copy the rules name each time.
TEST(SaveStoreFilesFuzzRegression, EveryPairOfCopiesReadsTheRightOne)
{
    SaveStoreFilesFuzzInitialize();
    std::vector<std::string> inputs;
    for (int selector = 0; selector < 256; ++selector)
        for (const char* split : {"\x05", "\x85"})
            inputs.push_back(std::string(1, char(selector)) + split + "localprevious copy");
    inputs.push_back(std::string("\x09\xff", 2));
    WriteFuzzSeeds("store", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(SaveStoreFilesFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace storefilesfuzz
