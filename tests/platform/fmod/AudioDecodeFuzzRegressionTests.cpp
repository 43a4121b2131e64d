/*
 * Puts a selector byte in front of small generated WAV, MPEG and module files, adds damaged
 * copies, and expects AudioDecodeFuzzOne to answer 0 for each. The inputs are also passed to
 * WriteFuzzSeeds before the runs.
 */
#include "AudioDecodeFuzzEntry.h"
#include "AudioFixtures.h"
#include "MpegFixtures.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// One small file of each format behind each selector of interest, and
// damaged copies of them (header bytes changed, every cut), run clean.
TEST(AudioDecodeFuzzRegression, WrittenAndDamagedFilesRunClean)
{
    std::vector<std::vector<uint8_t>> files = {fixtures::PcmWav(16, 64).file, fixtures::PcmWav(0, 64).file,
                                               fixtures::ImaWav(1, 64).file, fixtures::Mp3(1200).file,
                                               fixtures::Mp2(1200).file, fixtures::Mod(),
                                               fixtures::S3m(), fixtures::It(), fixtures::Xm()};
    std::vector<std::string> inputs;
    for (const std::vector<uint8_t>& file : files)
        for (char selector : {char(0), char(0x11)})
        {
            // The selector must come first, as the entry strips one byte before decoding. Value 0
            // sets no options; 0x11 sets bits 0 and 4.
            std::string input(1, selector);
            input.append(file.begin(), file.end());
            AppendWithDamagedCopies(inputs, input, 1, 1, 16, char(0x81));
        }
    // The explicit length keeps the zero byte; without it the string would be empty, like the next
    // input.
    inputs.push_back(std::string("\x00", 1));
    inputs.push_back(std::string());
    WriteFuzzSeeds("decode", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(AudioDecodeFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace
