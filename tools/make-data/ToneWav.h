#pragma once
// Clip data as WAV files: mono 16-bit PCM of given samples (the data
// builder's synthesised sounds), and a quiet 440 Hz tone of the given rate
// and length in frames, which tests give their clips.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// A mono 16-bit PCM WAV file of the samples (full scale 1) at that rate.
template <class Sample>
std::vector<uint8_t> MonoPcmWav(uint32_t frequency, const std::vector<Sample>& samples)
{
    const uint32_t dataBytes = uint32_t(samples.size()) * 2u;
    std::vector<uint8_t> wav(44 + size_t(dataBytes));
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            wav[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t value) {
        wav[at] = uint8_t(value);
        wav[at + 1] = uint8_t(value >> 8);
    };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&wav[8], "WAVE", 4);
    std::memcpy(&wav[12], "fmt ", 4);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, frequency);
    put32(28, frequency * 2u);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double clamped = std::min(1.0, std::max(-1.0, double(samples[i])));
        put16(44 + i * 2u, uint16_t(int16_t(std::lround(clamped * 32767.0))));
    }
    return wav;
}

inline std::vector<uint8_t> MakeToneWav(uint32_t frequency, uint32_t frames, float amplitude = 0.05f)
{
    std::vector<double> samples(frames);
    const double step = frequency > 0 ? 2.0 * 3.14159265358979323846 * 440.0 / double(frequency) : 0.0;
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = std::sin(step * double(i)) * double(amplitude);
    return MonoPcmWav(frequency, samples);
}

// The frames of a clip of that length at that rate: (uint32)(length x rate)
// in single precision, as the clip counts them.
inline uint32_t ToneFrames(float lengthSeconds, int frequency)
{
    const float frames = lengthSeconds * float(frequency);
    return frames >= 0.0f && frames < 4294967296.0f ? uint32_t(frames) : 0u;
}
