/*
 * Gives each test a fresh sound system that reads its time from a variable. SetUp installs the
 * clock and output before it creates and initialises the system; TearDown releases the system
 * before it resets both. In between, a test makes sounds with Raw, starts them with Play and
 * collects the mixed samples with Pump.
 */
#pragma once
// A kit on virtual time for the tests: the no-sound output (its clock moves
// only with the handed time) or the WAV writer, mixed by pumping frames.
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodTesting.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kittest
{
// The static sits in an inline function, so every source file that includes this shares one value;
// SetUp zeroes it so that no test inherits the time of the last.
inline double& VirtualTime()
{
    static double time = 0.0;
    return time;
}
inline double ReadVirtualTime(void*) { return VirtualTime(); }

// Extended info of raw float PCM in memory.
inline FMOD::CREATESOUNDEXINFO RawFloat(size_t bytes, int channels, int rate)
{
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    // Counted in bytes, not frames: 1000 stereo frames give 1000 * 2 * 4 = 8000.
    info.length = bytes;
    info.numchannels = channels;
    info.defaultfrequency = rate;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    return info;
}

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VirtualTime() = 0.0;
        FMOD::Host_SetClock(&ReadVirtualTime, nullptr);
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_NOSOUND, nullptr);
        ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
        // Called between create and init, so an override can still change virtualVoices, which
        // init takes next.
        Configure();
        ASSERT_EQ(system->init(virtualVoices, 0, nullptr), FMOD::OK);
    }
    void TearDown() override
    {
        FMOD::Testing::ClearFailures();
        // Google Test runs TearDown even after a failed assertion in SetUp, so the system can
        // still be null.
        if (system != nullptr)
            system->release();
        FMOD::Host_SetClock(nullptr, nullptr);
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    }
    // Before init: the format, voices and buffers.
    virtual void Configure() { system->setDSPBufferSize(256, 4); }

    FMOD::Sound* Raw(const std::vector<float>& samples, int channels, int rate, FMOD::MODE extra = 0)
    {
        FMOD::CREATESOUNDEXINFO info = RawFloat(samples.size() * sizeof(float), channels, rate);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()),
                                      FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::CREATESAMPLE | FMOD::_2D | extra,
                                      &info, &sound),
                  FMOD::OK);
        return sound;
    }
    std::vector<float> Pump(unsigned frames)
    {
        std::vector<float> mixed;
        EXPECT_EQ(FMOD::Testing::Pump(system, frames, &mixed), FMOD::OK);
        return mixed;
    }
    uint64_t Clock()
    {
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        // Widened first, as shifting a 32-bit value by 32 is undefined; hi 1 and lo 5 give
        // 4294967301.
        return (uint64_t(hi) << 32) | lo;
    }
    // Start paused to set position, pitch or delays before the first frame is mixed.
    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD::CHANNEL_FREE, sound, paused, &channel), FMOD::OK);
        return channel;
    }

    FMOD::System* system = nullptr;
    int virtualVoices = 32;
};
} // namespace kittest
