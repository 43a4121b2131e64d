#include "DeviceProfileFuzzEntry.h"
#include "platform/ios/DeviceProfile.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace deviceprofilefuzz
{
// The default profile and damaged copies of it, under every shape of the
// path: a file, past the bound (by a byte, and a sparse 2 GB), a folder, a
// FIFO and nothing.
TEST(DeviceProfileFuzzRegression, ProfilesAndEveryShapeOfThePathRunClean)
{
    const std::string text = ios::DeviceProfile::DefaultText();
    std::vector<std::string> inputs;
    for (char shape : {'\0', '\1', '\2', '\3', '\4', '\x09'})
        inputs.push_back(std::string(1, shape) + text);
    inputs.push_back(std::string(1, '\1') + "x");
    inputs.push_back(std::string(1, '\0') + "screen.size = inf x 1\n");
    inputs.push_back(std::string(1, '\0') + "device.\xff = 1\n");
    AppendWithDamagedCopies(inputs, text, 0, 97, 0, '\x5a', std::string(1, '\0'));
    WriteFuzzSeeds("profile", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(DeviceProfileFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace deviceprofilefuzz
