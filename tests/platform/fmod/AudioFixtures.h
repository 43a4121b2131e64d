#pragma once
// Small writers of the sound files the decoder tests play: WAV in its PCM
// and float formats and in IMA ADPCM, and a four-channel MOD module. Each
// also gives the samples a correct decoder answers, as floats.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixtures
{
inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// A RIFF/WAVE file of one fmt chunk (with extra bytes), an optional fact
// chunk and the data.
inline std::vector<uint8_t> Riff(uint16_t tag, int channels, int rate, int blockAlign, int bits,
                                 const std::vector<uint8_t>& extra, const std::vector<uint8_t>& data,
                                 uint32_t factFrames = 0)
{
    std::vector<uint8_t> fmt;
    Put16(fmt, tag);
    Put16(fmt, uint32_t(channels));
    Put32(fmt, uint32_t(rate));
    Put32(fmt, uint32_t(rate * blockAlign));
    Put16(fmt, uint32_t(blockAlign));
    Put16(fmt, uint32_t(bits));
    if (tag != 1 || !extra.empty())
    {
        Put16(fmt, uint32_t(extra.size()));
        fmt.insert(fmt.end(), extra.begin(), extra.end());
    }
    std::vector<uint8_t> body;
    PutText(body, "WAVE");
    PutText(body, "fmt ");
    Put32(body, uint32_t(fmt.size()));
    body.insert(body.end(), fmt.begin(), fmt.end());
    if (factFrames != 0)
    {
        PutText(body, "fact");
        Put32(body, 4);
        Put32(body, factFrames);
    }
    PutText(body, "data");
    Put32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() % 2 == 1)
        body.push_back(0);
    std::vector<uint8_t> out;
    PutText(out, "RIFF");
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Clip
{
    std::vector<uint8_t> file;
    std::vector<float> samples;  // what it decodes to, interleaved
    int channels = 2;
    int rate = 48000;
};

// A two-channel PCM WAV of frames frames: bits 8, 16, 24 or 32, or 0 for
// 32-bit float. The values sweep the whole range of the format.
inline Clip PcmWav(int bits, uint32_t frames = 1000, int rate = 48000)
{
    Clip clip;
    clip.rate = rate;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < frames * 2; ++i)
    {
        const double phase = std::sin(double(i) * 0.0137) * 0.999;
        if (bits == 0)
        {
            const float v = float(phase * 0.9);
            uint32_t word;
            std::memcpy(&word, &v, 4);
            Put32(data, word);
            clip.samples.push_back(v);
        }
        else if (bits == 8)
        {
            const int v = int(std::lround(phase * 127.0)) + 128;
            data.push_back(uint8_t(v));
            clip.samples.push_back((float(v) - 128.0f) / 128.0f);
        }
        else
        {
            const double full = double(int64_t(1) << (bits - 1));
            const int64_t v = std::llround(phase * (full - 1.0));
            for (int b = 0; b < bits / 8; ++b)
                data.push_back(uint8_t(uint64_t(v) >> (8 * b)));
            const int32_t wide = int32_t(uint32_t(uint64_t(v) << (32 - bits)));
            clip.samples.push_back(float(double(wide) / 2147483648.0));
        }
    }
    const int bytes = bits == 0 ? 4 : bits / 8;
    clip.file = Riff(bits == 0 ? 3 : 1, 2, rate, 2 * bytes, bits == 0 ? 32 : bits, {}, data,
                     bits == 0 ? frames : 0);
    return clip;
}

// A mono IMA ADPCM WAV: the encoder's own reconstruction is what a decoder
// must give, sample for sample.
inline Clip ImaWav(int blocks = 3, int blockAlign = 256)
{
    static const int kSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,
                                   21,    23,    25,    28,    31,    34,    37,    41,    45,    50,    55,
                                   60,    66,    73,    80,    88,    97,    107,   118,   130,   143,   157,
                                   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,
                                   494,   544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,
                                   1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,  3660,
                                   4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442,
                                   11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794,
                                   32767};
    static const int kIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    Clip clip;
    clip.channels = 1;
    const int perBlock = (blockAlign - 4) * 2 + 1;
    std::vector<uint8_t> data;
    int n = 0;
    int index = 0;
    for (int b = 0; b < blocks; ++b)
    {
        int predictor = int(std::lround(std::sin(n * 0.01) * 20000.0));
        Put16(data, uint32_t(uint16_t(int16_t(predictor))));
        data.push_back(uint8_t(index));
        data.push_back(0);
        clip.samples.push_back(float(predictor) / 32768.0f);
        ++n;
        std::vector<int> codes;
        for (int s = 1; s < perBlock; ++s, ++n)
        {
            const int target = int(std::lround(std::sin(n * 0.01) * 20000.0 + std::sin(n * 0.3) * 3000.0));
            int step = kSteps[index];
            int diff = target - predictor;
            int code = 0;
            if (diff < 0)
            {
                code = 8;
                diff = -diff;
            }
            int delta = step >> 3;
            if (diff >= step) { code |= 4; diff -= step; delta += step; }
            step >>= 1;
            if (diff >= step) { code |= 2; diff -= step; delta += step; }
            step >>= 1;
            if (diff >= step) { code |= 1; delta += step; }
            predictor += (code & 8) != 0 ? -delta : delta;
            predictor = predictor > 32767 ? 32767 : predictor < -32768 ? -32768 : predictor;
            index += kIndex[code & 7];
            index = index < 0 ? 0 : index > 88 ? 88 : index;
            clip.samples.push_back(float(predictor) / 32768.0f);
            codes.push_back(code);
        }
        for (size_t c = 0; c < codes.size(); c += 2)
            data.push_back(uint8_t(codes[c] | codes[c + 1] << 4));
    }
    std::vector<uint8_t> extra;
    Put16(extra, uint32_t(perBlock));
    clip.file = Riff(0x11, 1, 48000, blockAlign, 4, extra, data, uint32_t(clip.samples.size()));
    return clip;
}
} // namespace fixtures

namespace fixtures
{
// A four-channel MOD: one looped square-wave sample, one pattern of 64 rows
// playing it on the first row of every channel. At speed 6 and tempo 125 a
// row lasts 0.12 s: the song lasts 7.68 s.
inline std::vector<uint8_t> Mod()
{
    std::vector<uint8_t> out(20, 0);
    std::memcpy(out.data(), "quarn test", 10);
    const uint32_t sampleWords = 32;
    for (int s = 0; s < 31; ++s)
    {
        std::vector<uint8_t> header(30, 0);
        if (s == 0)
        {
            header[22] = uint8_t(sampleWords >> 8);
            header[23] = uint8_t(sampleWords);
            header[25] = 64;  // volume
            header[29] = uint8_t(sampleWords);  // loop over the whole sample
        }
        out.insert(out.end(), header.begin(), header.end());
    }
    out.push_back(1);    // song length
    out.push_back(127);  // restart
    out.resize(out.size() + 128, 0);
    PutText(out, "M.K.");
    for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < 4; ++channel)
        {
            const uint16_t period = row == 0 ? uint16_t(428 >> (channel & 1)) : 0;
            out.push_back(uint8_t((row == 0 ? 0x00 : 0x00) | (period >> 8)));
            out.push_back(uint8_t(period));
            out.push_back(uint8_t(row == 0 ? 0x10 : 0x00));
            out.push_back(0);
        }
    for (uint32_t i = 0; i < sampleWords * 2; ++i)
        out.push_back(uint8_t(i < sampleWords ? 0x40 : 0xC0));
    return out;
}
} // namespace fixtures

namespace fixtures
{
inline void PutAt16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
inline void PutAt32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    PutAt16(out, at, v & 0xFFFF);
    PutAt16(out, at + 2, v >> 16);
}

// A two-channel S3M: one looped 8-bit sample, one pattern of 64 rows with a
// note on the first row; speed 6, tempo 125: 7.68 s.
inline std::vector<uint8_t> S3m()
{
    std::vector<uint8_t> out(96, 0);
    std::memcpy(out.data(), "quarn test", 10);
    out[28] = 0x1A;
    out[29] = 16;
    PutAt16(out, 32, 2);       // orders (even)
    PutAt16(out, 34, 1);       // instruments
    PutAt16(out, 36, 1);       // patterns
    PutAt16(out, 40, 0x1320);  // tracker version
    PutAt16(out, 42, 2);       // unsigned samples
    std::memcpy(out.data() + 44, "SCRM", 4);
    out[48] = 64;    // global volume
    out[49] = 6;     // speed
    out[50] = 125;   // tempo
    out[51] = 0xB0;  // stereo, master volume
    for (int c = 0; c < 32; ++c)
        out[64 + size_t(c)] = c == 0 ? 0 : c == 1 ? 8 : 255;
    out.push_back(0);    // order 0: pattern 0
    out.push_back(255);  // end
    const size_t pointers = out.size();
    out.resize(out.size() + 4, 0);
    // The instrument, 16-byte aligned.
    out.resize((out.size() + 15) & ~size_t(15), 0);
    const size_t instrument = out.size();
    out.resize(out.size() + 80, 0);
    PutAt16(out, pointers, uint32_t(instrument >> 4));
    out[instrument] = 1;
    const uint32_t length = 64;
    PutAt32(out, instrument + 16, length);
    PutAt32(out, instrument + 20, 0);
    PutAt32(out, instrument + 24, length);
    out[instrument + 28] = 64;
    out[instrument + 31] = 1;  // looped
    PutAt32(out, instrument + 32, 8363);
    std::memcpy(out.data() + instrument + 76, "SCRS", 4);
    // The pattern.
    out.resize((out.size() + 15) & ~size_t(15), 0);
    const size_t pattern = out.size();
    PutAt16(out, pointers + 2, uint32_t(pattern >> 4));
    std::vector<uint8_t> rows = {0x20 | 0, 0x40, 1, 0x20 | 1, 0x40, 1, 0};  // C-4 on both channels
    for (int row = 1; row < 64; ++row)
        rows.push_back(0);
    Put16(out, uint32_t(rows.size() + 2));
    out.insert(out.end(), rows.begin(), rows.end());
    // The sample data.
    out.resize((out.size() + 15) & ~size_t(15), 0);
    const size_t data = out.size();
    out[instrument + 13] = uint8_t(data >> 20);
    PutAt16(out, instrument + 14, uint32_t((data >> 4) & 0xFFFF));
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(uint8_t(i < length / 2 ? 0xC0 : 0x40));
    return out;
}

// An IT module in sample mode: one looped 8-bit sample, one pattern of 64
// rows with a note on the first row; speed 6, tempo 125: 7.68 s.
inline std::vector<uint8_t> It()
{
    std::vector<uint8_t> out(0xC0, 0);
    std::memcpy(out.data(), "IMPM", 4);
    std::memcpy(out.data() + 4, "quarn test", 10);
    PutAt16(out, 0x1E, 0x1004);  // row highlights
    PutAt16(out, 0x20, 2);       // orders
    PutAt16(out, 0x22, 0);       // instruments
    PutAt16(out, 0x24, 1);       // samples
    PutAt16(out, 0x26, 1);       // patterns
    PutAt16(out, 0x28, 0x0214);
    PutAt16(out, 0x2A, 0x0200);
    PutAt16(out, 0x2C, 1);  // stereo
    out[0x30] = 128;        // global volume
    out[0x31] = 48;         // mixing volume
    out[0x32] = 6;
    out[0x33] = 125;
    out[0x34] = 128;
    for (int c = 0; c < 64; ++c)
    {
        out[0x40 + size_t(c)] = 32;
        out[0x80 + size_t(c)] = 64;
    }
    out.push_back(0);
    out.push_back(255);
    const size_t sampleOffset = out.size();
    out.resize(out.size() + 8, 0);  // sample and pattern offsets
    const size_t sample = out.size();
    PutAt32(out, sampleOffset, uint32_t(sample));
    out.resize(out.size() + 80, 0);
    std::memcpy(out.data() + sample, "IMPS", 4);
    out[sample + 0x11] = 64;    // global volume
    out[sample + 0x12] = 1 | 16;  // present, looped
    out[sample + 0x13] = 64;    // volume
    out[sample + 0x2E] = 1;     // signed
    const uint32_t length = 64;
    PutAt32(out, sample + 0x30, length);
    PutAt32(out, sample + 0x34, 0);
    PutAt32(out, sample + 0x38, length);
    PutAt32(out, sample + 0x3C, 8363);
    const size_t pattern = out.size();
    PutAt32(out, sampleOffset + 4, uint32_t(pattern));
    std::vector<uint8_t> rows = {0x81, 0x03, 60, 1, 0};
    for (int row = 1; row < 64; ++row)
        rows.push_back(0);
    Put16(out, uint32_t(rows.size()));
    Put16(out, 64);
    Put32(out, 0);
    out.insert(out.end(), rows.begin(), rows.end());
    PutAt32(out, sample + 0x48, uint32_t(out.size()));
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(uint8_t(i < length / 2 ? 0x40 : 0xC0));
    return out;
}

// An XM module of two channels and one empty pattern of 64 rows, with no
// instruments; speed 6, tempo 125: 7.68 s of silence.
inline std::vector<uint8_t> Xm()
{
    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ");
    out.resize(out.size() + 20, ' ');
    out.push_back(0x1A);
    out.resize(out.size() + 20, ' ');
    Put16(out, 0x0104);
    Put32(out, 276);
    Put16(out, 1);    // song length
    Put16(out, 0);    // restart
    Put16(out, 2);    // channels
    Put16(out, 1);    // patterns
    Put16(out, 0);    // instruments
    Put16(out, 1);    // linear frequencies
    Put16(out, 6);    // speed
    Put16(out, 125);  // tempo
    out.resize(out.size() + 256, 0);  // orders: pattern 0
    Put32(out, 9);   // pattern header length
    out.push_back(0);
    Put16(out, 64);  // rows
    Put16(out, 128); // packed bytes: one empty note a cell
    for (int i = 0; i < 128; ++i)
        out.push_back(0x80);
    return out;
}
} // namespace fixtures
