#include "ToolArgumentsFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toolargumentsfuzz
{
// The option loops of the three tools on their own options, given once and
// twice, with and without values, values that read like options, help, "--",
// unknown words and raw bytes.
TEST(ToolArgumentsFuzzRegression, EveryToolsCommandLinesRunClean)
{
    using namespace std::string_literals;
    std::vector<std::string> inputs;
    for (const std::string& words :
         {"--profile\0p\0--data-home\0h"s, "--profile\0a\0--profile\0b"s, "--bundle-root\0/"s, "--bundle-root\0/none"s,
          "--frames\0" "3\0--screenshot\0s.png"s, "--frames\0" "4294967295"s, "--frames\0" "1\0--frames\0" "1"s,
          "--frames\0" "0\0--screenshot\0s.png"s, "--render-check\0Data"s, "--empty-scene\0--empty-scene\0Data"s,
          "--\0--input-check"s, "Data\0more"s, "--help"s, "-h\0x"s, "\xff\x01"s, ""s, "--profile"s, "--data-home\0"s,
          "--profile\0--profile"s, "--profile\0--frames\0--frames\0" "5"s})
        for (char program : {'\0', '\1', '\2'})
            inputs.push_back(std::string(1, program) + words);
    WriteFuzzSeeds("toolargs", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(ToolArgumentsFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace toolargumentsfuzz
