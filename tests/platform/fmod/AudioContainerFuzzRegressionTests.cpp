/*
 * Builds small sound banks with the bank writer, adds damaged copies and two tiny inputs, and runs
 * each through AudioContainerFuzzOne, which must answer 0. The same inputs are handed to
 * WriteFuzzSeeds first. At the end an undamaged bank is parsed directly, to check that loop ends
 * survive writing and reading.
 */
#include "AudioContainerFuzzEntry.h"
#include "platform/fmod/FmodSoundBank.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string Bank(int subSounds)
{
    std::vector<FMOD::SoundBankPart> parts;
    const FMOD::SOUND_FORMAT formats[] = {FMOD::SOUND_FORMAT_PCM8, FMOD::SOUND_FORMAT_PCM16, FMOD::SOUND_FORMAT_PCM24,
                                          FMOD::SOUND_FORMAT_PCM32, FMOD::SOUND_FORMAT_PCMFLOAT};
    for (int i = 0; i < subSounds; ++i)
    {
        FMOD::SoundBankPart part;
        // Format, channel count, rate and length all vary with the index, and odd parts get a
        // loop. Part 1, for example, is PCM16 with 2 channels at 16000 Hz, 41 frames long and
        // looped from 3 to 30.
        part.entry.format = formats[i % 5];
        part.entry.channels = 1 + i % 3;
        part.entry.frequency = 8000 * (i + 1);
        part.entry.frames = 40 + uint32_t(i);
        if (i % 2 == 1)
        {
            part.entry.loopStart = 3;
            part.entry.loopEnd = 30;
        }
        // Frames times channels times bytes per sample: 41 * 2 * 2 = 164 bytes for part 1.
        const size_t bytes = size_t(part.entry.frames) * size_t(part.entry.channels) *
                             size_t(part.entry.format == FMOD::SOUND_FORMAT_PCM8    ? 1
                                    : part.entry.format == FMOD::SOUND_FORMAT_PCM16 ? 2
                                    : part.entry.format == FMOD::SOUND_FORMAT_PCM24 ? 3
                                                                                    : 4);
        for (size_t b = 0; b < bytes; ++b)
            part.bytes.push_back(uint8_t(b * 37 + i));
        parts.push_back(part);
    }
    const std::vector<uint8_t> bank = FMOD::WriteSoundBank(parts);
    return std::string(bank.begin(), bank.end());
}

// Written containers and damaged copies of them (every header and table
// byte changed, every cut) parse, open, play and close without fault.
TEST(AudioContainerFuzzRegression, WrittenAndDamagedContainersRunClean)
{
    std::vector<std::string> inputs;
    for (int subSounds : {1, 3})
        AppendWithDamagedCopies(inputs, Bank(subSounds), 0, 1, 0, char(0x81));
    inputs.push_back(std::string("QSBK"));
    inputs.push_back(std::string());
    WriteFuzzSeeds("container", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(AudioContainerFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    const std::string good = Bank(3);
    std::vector<FMOD::SoundBankEntry> entries;
    ASSERT_EQ(FMOD::ParseSoundBank(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &entries), FMOD::OK);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].loopEnd, 30u);
    // Part 2 has 42 frames and sets no loop, so its loop end reads back as the last frame, 41.
    EXPECT_EQ(entries[2].loopEnd, 41u);
}
} // namespace
