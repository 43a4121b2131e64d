/*
 * Synthesises a stereo tone and encodes it in memory, pairing the encoded bytes with the source
 * samples as floats in a Clip. Both encoders take their signal from Tone and finish through
 * ToClip, so a decoder's output can be compared sample by sample with what went in. Nothing goes
 * through the disk.
 */
#pragma once
// MP3 (LAME, with its gapless tag) and MP2 (TwoLAME) files of a stereo tone,
// encoded at test time, with the samples they were made from.
#include "AudioFixtures.h"
#include <lame/lame.h>
#include <twolame.h>

namespace fixtures
{
// Returns 2 * frames interleaved shorts. The channels differ in pitch and peak (440 Hz at 12000,
// 660 Hz at 9000), so swapped channels show up in a comparison.
inline std::vector<short> Tone(uint32_t frames)
{
    std::vector<short> pcm;
    for (uint32_t i = 0; i < frames; ++i)
    {
        pcm.push_back(short(std::lround(std::sin(i * 2.0 * M_PI * 440.0 / 48000.0) * 12000.0)));
        pcm.push_back(short(std::lround(std::sin(i * 2.0 * M_PI * 660.0 / 48000.0) * 9000.0)));
    }
    return pcm;
}

inline Clip ToClip(const std::vector<short>& pcm, std::vector<uint8_t> file)
{
    Clip clip;
    clip.file = std::move(file);
    for (short v : pcm)
        clip.samples.push_back(float(v) / 32768.0f);
    return clip;
}

inline Clip Mp3(uint32_t frames = 24000)
{
    std::vector<short> pcm = Tone(frames);
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, 48000);
    lame_set_out_samplerate(lame, 48000);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    lame_init_params(lame);
    // For 24000 frames this is 68000 bytes, while half a second at 192 kbit/s takes about 12000.
    std::vector<uint8_t> out(frames * 2 + 20000);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), int(frames), out.data(), int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    out.resize(size_t(n));
    // The first frame becomes the tag with the encoder's delay and padding.
    uint8_t tag[4096];
    // The tag is complete once the flush has settled the totals, and it must be fetched before
    // lame_close frees the encoder.
    const size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof(tag));
    std::memcpy(out.data(), tag, std::min(tagBytes, out.size()));
    lame_close(lame);
    return ToClip(pcm, out);
}

inline Clip Mp2(uint32_t frames = 24000)
{
    std::vector<short> pcm = Tone(frames);
    twolame_options* two = twolame_init();
    twolame_set_num_channels(two, 2);
    twolame_set_in_samplerate(two, 48000);
    twolame_set_out_samplerate(two, 48000);
    twolame_set_bitrate(two, 256);
    twolame_init_params(two);
    std::vector<uint8_t> out(frames * 2 + 20000);
    int n = twolame_encode_buffer_interleaved(two, pcm.data(), int(frames), out.data(), int(out.size()));
    n += twolame_encode_flush(two, out.data() + n, int(out.size()) - n);
    out.resize(size_t(n));
    twolame_close(&two);
    return ToClip(pcm, out);
}
} // namespace fixtures
