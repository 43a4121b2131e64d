// The software mixer: voices into their groups, each group's DSP chain, the
// groups down the tree into the master group, on the mixer thread, one block
// of the DSP buffer length at a time under the system's lock. Nothing here
// allocates: every buffer is sized when its object is made.
#include "platform/fmod/FmodInternal.h"
#include "platform/fmod/FmodTesting.h"
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

namespace FMOD
{
namespace kit
{
namespace
{
const float kCentre = 0.70710678f;
const double kMaxStep = 256.0;

// Catmull-Rom through four neighbouring frames; t = 0 gives p1 exactly.
inline float Cubic(float p0, float p1, float p2, float p3, float t)
{
    return p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
}

bool Looping(const Voice& voice) { return (voice.mode & (LOOP_NORMAL | LOOP_BIDI)) != 0 && voice.loopCount != 0; }
// A loop that runs forth and back between its points.
bool PingPong(const Voice& voice) { return (voice.mode & LOOP_BIDI) != 0; }

// The frame index a sample voice reads for a frame of its timeline: inside
// the loop for a looping voice, -1 outside the sound.
inline long long SampleIndex(const Voice& voice, long long frame)
{
    const SoundObject& sound = *voice.sound;
    if (Looping(voice) && sound.loopEnd >= sound.loopStart && PingPong(voice))
    {
        // Past the loop's end the loop runs back: the frames mirror there.
        const long long start = sound.loopStart, end = sound.loopEnd;
        if (frame > end)
            frame = std::max(start, 2 * end - frame);
    }
    else if (Looping(voice) && sound.loopEnd >= sound.loopStart)
    {
        const long long start = sound.loopStart, end = sound.loopEnd;
        const long long length = end - start + 1;
        if (frame > end)
            frame = start + (frame - start) % length;
        else if (frame < start && frame < 0)
            frame = end - ((start - frame - 1) % length);
    }
    return frame >= 0 && frame < (long long)sound.frames ? frame : -1;
}

// The gains of each source channel into each output channel.
struct Gains
{
    float left = 1.0f, right = 1.0f;
};

// Speaker layouts of outputs and sources of more than two channels, by their
// channel count: each channel's direction (degrees clockwise from ahead), the
// low-frequency channel marked apart.
//   4: front left, front right, rear left, rear right
//   5: front left, front right, centre, rear left, rear right
//   6: front left, front right, centre, low frequency, rear left, rear right
//   8: as 6, then side left, side right
const float kLowFrequency = 1000.0f;
struct Layout
{
    int count;
    float angles[8];
};
const Layout kLayouts[] = {
    {4, {-45.0f, 45.0f, -135.0f, 135.0f}},
    {5, {-30.0f, 30.0f, 0.0f, -110.0f, 110.0f}},
    {6, {-30.0f, 30.0f, 0.0f, kLowFrequency, -110.0f, 110.0f}},
    {8, {-30.0f, 30.0f, 0.0f, kLowFrequency, -150.0f, 150.0f, -90.0f, 90.0f}},
};

const Layout* LayoutOf(int channels)
{
    for (const Layout& layout : kLayouts)
        if (layout.count == channels)
            return &layout;
    return nullptr;
}

// Constant-power gains that place a direction between the two speakers of
// the layout around it (the low-frequency channel takes none).
void PanAround(const Layout& layout, float azimuth, float* gains)
{
    for (int o = 0; o < layout.count; ++o)
        gains[o] = 0.0f;
    int below = -1, above = -1;
    float belowGap = 1e9f, aboveGap = 1e9f;
    for (int o = 0; o < layout.count; ++o)
    {
        if (layout.angles[o] == kLowFrequency)
            continue;
        // Angles measured from the direction, clockwise, in 0..360.
        float ahead = layout.angles[o] - azimuth;
        while (ahead < 0.0f)
            ahead += 360.0f;
        while (ahead >= 360.0f)
            ahead -= 360.0f;
        if (ahead == 0.0f)
        {
            gains[o] = 1.0f;
            return;
        }
        if (ahead < aboveGap)
        {
            aboveGap = ahead;
            above = o;
        }
        if (360.0f - ahead < belowGap)
        {
            belowGap = 360.0f - ahead;
            below = o;
        }
    }
    if (below < 0 || above < 0)
        return;
    const float t = belowGap / (belowGap + aboveGap);
    gains[below] += std::cos(t * 1.57079633f);
    gains[above] += std::sin(t * 1.57079633f);
}
} // namespace

// ---------------------------------------------------------------- streams

void SystemObject::WaitForStream(SoundObject* sound, uint64_t frame)
{
    StreamRing& ring = *sound->ring;
    std::unique_lock<std::mutex> guard(ring.lock);
    while (frame >= ring.end && !ring.finished && !ring.failed)
    {
        streamWake.notify_all();
        ring.changed.wait_for(guard, std::chrono::milliseconds(5));
    }
}

namespace
{
// Reads one stream frame of the timeline into out (channels floats); false
// past the stream's end. The ring keeps frames from its begin mark, which the
// voice moves up to the frame before its position.
struct StreamCursor
{
    SystemObject* system;
    SoundObject* sound;
    uint64_t end = 0;

    bool Fetch(uint64_t t, uint64_t keepFrom, float* out)
    {
        StreamRing& ring = *sound->ring;
        if (t >= end)
        {
            {
                std::lock_guard<std::mutex> guard(ring.lock);
                if (keepFrom > ring.begin && keepFrom <= ring.end)
                    ring.begin = keepFrom;
                end = ring.end;
            }
            if (t >= end)
            {
                system->WaitForStream(sound, t);
                std::lock_guard<std::mutex> guard(ring.lock);
                end = ring.end;
            }
            if (t >= end)
                return false;
        }
        if (t < ring.begin)
        {
            std::fill(out, out + sound->channels, 0.0f);
            return true;
        }
        const float* slot = ring.samples.data() + size_t(t % ring.capacity) * size_t(sound->channels);
        std::copy(slot, slot + sound->channels, out);
        return true;
    }
};
} // namespace

// ---------------------------------------------------------------- voices

namespace
{
struct VoiceMix
{
    SystemObject* system;
    Voice* voice;
    float* out;   // the group buffer at the first frame, null: advance only
    int outChannels;
    double step;  // source frames per output frame
    Gains gains;
    float gain;

    // Outputs of more than two speakers: the gain of each source channel
    // into each output channel (Surround).
    float table[8][8];
    bool surround = false;

    // Sets up the table: the 2-D part of the voice plays its channels into
    // the speakers of their layout (mono and stereo into the front pair, by
    // the pan), the 3-D part places the voice's channels, mixed, at its
    // direction around the listener, widened by its spread.
    void Surround(int channels, float blend, float azimuth, float spread)
    {
        surround = true;
        const Layout* out = LayoutOf(outChannels);
        const Layout* in = LayoutOf(channels);
        for (auto& row : table)
            for (float& g : row)
                g = 0.0f;
        const int used = std::min(channels, 8);
        const float flat = 1.0f - blend;
        if (flat > 0.0f)
        {
            if (channels == outChannels)
                for (int c = 0; c < used; ++c)
                    table[c][c] = flat * (c == 0 ? gains.left : c == 1 ? gains.right : 1.0f);
            else if (channels <= 2 || in == nullptr || out == nullptr)
            {
                table[0][0] = flat * gains.left;
                table[channels > 1 ? 1 : 0][1] = flat * gains.right;
            }
            else
                for (int c = 0; c < used; ++c)
                {
                    float placed[8];
                    if (in->angles[c] == kLowFrequency)
                    {
                        for (int o = 0; o < outChannels; ++o)
                            if (out->angles[o] == kLowFrequency)
                                table[c][o] += flat;
                        continue;
                    }
                    PanAround(*out, in->angles[c], placed);
                    for (int o = 0; o < outChannels; ++o)
                        table[c][o] += flat * placed[o] * (o == 0 ? gains.left : o == 1 ? gains.right : 1.0f);
                }
        }
        if (blend > 0.0f && out != nullptr)
        {
            float placed[8];
            PanAround(*out, azimuth, placed);
            const float wide = std::min(1.0f, std::max(0.0f, spread / 180.0f));
            int speakers = 0;
            for (int o = 0; o < outChannels; ++o)
                speakers += out->angles[o] == kLowFrequency ? 0 : 1;
            const float even = speakers > 0 ? 1.0f / std::sqrt(float(speakers)) : 0.0f;
            for (int c = 0; c < used; ++c)
            {
                if (in != nullptr && in->angles[c] == kLowFrequency)
                    continue;
                const float share = blend / float(std::min(channels, 2) > 1 ? channels : 1);
                for (int o = 0; o < outChannels; ++o)
                    if (out->angles[o] != kLowFrequency)
                        table[c][o] += share * ((1.0f - wide) * placed[o] + wide * even);
            }
        }
        else if (blend > 0.0f)
        {
            table[0][0] += blend * gains.left;
            table[channels > 1 ? 1 : 0][1] += blend * gains.right;
        }
    }

    // Adds one frame of source channels to the output.
    inline void Put(float* frame, const float* source, int channels) const
    {
        if (surround)
        {
            const int used = std::min(channels, 8);
            for (int o = 0; o < outChannels && o < 8; ++o)
            {
                float sum = 0.0f;
                for (int c = 0; c < used; ++c)
                    sum += source[c] * table[c][o];
                frame[o] += sum * gain;
            }
            return;
        }
        if (outChannels == 1)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += c == 3 && channels > 4 ? 0.0f : source[c];
            frame[0] += sum * gain / float(channels > 1 ? std::min(channels, 2) : 1);
            return;
        }
        if (channels == 1)
        {
            frame[0] += source[0] * gain * gains.left;
            frame[1] += source[0] * gain * gains.right;
            return;
        }
        if (channels == outChannels && channels > 2)
        {
            frame[0] += source[0] * gain * gains.left;
            frame[1] += source[1] * gain * gains.right;
            for (int c = 2; c < channels; ++c)
                frame[c] += source[c] * gain;
            return;
        }
        // Down to the front pair: centre to both, LFE left out, the rest by side.
        float left = source[0], right = source[1];
        for (int c = 2; c < channels; ++c)
        {
            if (c == 2)
            {
                left += source[c] * kCentre;
                right += source[c] * kCentre;
            }
            else if (c == 3)
                continue;
            else if (c % 2 == 0)
                left += source[c];
            else
                right += source[c];
        }
        frame[0] += left * gain * gains.left;
        frame[1] += right * gain * gains.right;
    }

    // Plays n frames of a sample voice; false when it ended inside them.
    bool Sample(uint32_t n)
    {
        Voice& v = *voice;
        const SoundObject& sound = *v.sound;
        const int channels = sound.channels;
        const float* pcm = sound.pcm.data();
        float taps[4][32];
        float frame[32];
        // Frames below this index need no wrapping: the loop's end for a
        // looping voice, the sound's end otherwise.
        const long long fastEnd = Looping(v) && sound.loopEnd >= sound.loopStart ? (long long)sound.loopEnd + 1
                                                                                  : (long long)sound.frames;
        for (uint32_t i = 0; i < n; ++i)
        {
            if (out != nullptr)
            {
                const double floorPosition = std::floor(v.position);
                const long long base = (long long)floorPosition;
                const float t = float(v.position - floorPosition);
                if (t == 0.0f)
                {
                    const long long index = SampleIndex(v, base);
                    if (index >= 0)
                        Put(out + size_t(i) * size_t(outChannels), pcm + size_t(index) * size_t(channels), channels);
                }
                else if (base >= 1 && base + 2 < fastEnd)
                {
                    // Inside the sound (and its loop): the four frames in a row.
                    const float* at = pcm + size_t(base - 1) * size_t(channels);
                    for (int c = 0; c < channels; ++c)
                        frame[c] = Cubic(at[c], at[channels + c], at[2 * channels + c], at[3 * channels + c], t);
                    Put(out + size_t(i) * size_t(outChannels), frame, channels);
                }
                else
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        const long long index = SampleIndex(v, base - 1 + k);
                        for (int c = 0; c < channels; ++c)
                            taps[k][c] = index >= 0 ? pcm[size_t(index) * size_t(channels) + size_t(c)] : 0.0f;
                    }
                    for (int c = 0; c < channels; ++c)
                        frame[c] = Cubic(taps[0][c], taps[1][c], taps[2][c], taps[3][c], t);
                    Put(out + size_t(i) * size_t(outChannels), frame, channels);
                }
            }
            const double previous = v.position;
            v.position += v.backward ? -step : step;
            if (!Wrap(previous))
                return false;
        }
        return true;
    }

    // A bidirectional loop turns at its points: a position that crossed one
    // is mirrored back into the loop (as often as a long step asks) and the
    // phase flips at each turn; each turn at the end counts one loop.
    void Turn(double previous)
    {
        Voice& v = *voice;
        const SoundObject& sound = *v.sound;
        const double start = sound.loopStart, end = sound.loopEnd;
        const bool up = v.position > end && previous <= end;
        const bool down = v.position < start && previous >= start;
        if (!up && !down)
            return;
        if (end <= start)
        {
            v.position = start;
            v.backward = !v.backward;
            if (up && v.loopCount > 0)
                v.loopCount--;
            return;
        }
        // The step is bounded, so a few hundred turns at most.
        for (int turns = 0; turns < 1024 && v.loopCount != 0; ++turns)
        {
            if (v.position > end)
            {
                v.position = 2.0 * end - v.position;
                if (v.loopCount > 0)
                    v.loopCount--;
            }
            else if (v.position < start)
                v.position = 2.0 * start - v.position;
            else
                break;
            v.backward = !v.backward;
        }
    }

    // Keeps a sample voice's position inside its loop; false at its end.
    bool Wrap(double previous)
    {
        Voice& v = *voice;
        const SoundObject& sound = *v.sound;
        if (Looping(v) && sound.loopEnd >= sound.loopStart && PingPong(v))
            Turn(previous);
        else if (Looping(v) && sound.loopEnd >= sound.loopStart)
        {
            const double start = sound.loopStart, end = double(sound.loopEnd) + 1.0;
            const double length = end - start;
            // An infinite loop takes any overshoot at once.
            if (v.loopCount < 0 && (v.position >= end + length || v.position < -length))
                v.position = start + std::fmod(std::fmod(v.position - start, length) + length, length);
            while (v.position >= end && v.loopCount != 0)
            {
                v.position -= length;
                if (v.loopCount > 0)
                    v.loopCount--;
            }
            while (v.position < 0.0 && v.loopCount != 0)
            {
                v.position += length;
                if (v.loopCount > 0)
                    v.loopCount--;
            }
        }
        // The step is rarely exact in binary and is summed frame by frame: a
        // sound ends within a hundred-thousandth of a frame of its length.
        const double tolerance = Looping(v) ? 0.0 : 1e-5;
        if (v.position >= double(sound.frames) - tolerance || v.position < 0.0)
        {
            v.position = v.position < 0.0 ? 0.0 : double(sound.frames);
            return false;
        }
        return true;
    }

    // Plays n frames of a stream voice; false at the stream's end.
    bool Stream(uint32_t n)
    {
        Voice& v = *voice;
        SoundObject* sound = v.sound;
        const int channels = sound->channels;
        StreamCursor cursor{system, sound, 0};
        float taps[4][32];
        float frame[32];
        const double speed = std::fabs(step);
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint64_t base = uint64_t(v.position);
            const uint64_t keep = base > 0 ? base - 1 : 0;
            if (!cursor.Fetch(base, keep, taps[1]))
                return false;
            if (out != nullptr)
            {
                const float t = float(v.position - double(base));
                if (t == 0.0f)
                    Put(out + size_t(i) * size_t(outChannels), taps[1], channels);
                else
                {
                    if (base == 0 || !cursor.Fetch(base - 1, keep, taps[0]))
                        std::fill(taps[0], taps[0] + channels, 0.0f);
                    if (!cursor.Fetch(base + 1, keep, taps[2]))
                        std::fill(taps[2], taps[2] + channels, 0.0f);
                    if (!cursor.Fetch(base + 2, keep, taps[3]))
                        std::fill(taps[3], taps[3] + channels, 0.0f);
                    for (int c = 0; c < channels; ++c)
                        frame[c] = Cubic(taps[0][c], taps[1][c], taps[2][c], taps[3][c], t);
                    Put(out + size_t(i) * size_t(outChannels), frame, channels);
                }
            }
            v.position += speed;
            if (uint64_t(v.position) >= cursor.end)
            {
                StreamRing& ring = *sound->ring;
                std::lock_guard<std::mutex> guard(ring.lock);
                cursor.end = ring.end;
                if (ring.finished && uint64_t(v.position) >= ring.end)
                    return false;
            }
        }
        return true;
    }

};
} // namespace

// ---------------------------------------------------------------- reverb

namespace
{
// Delay lengths of the combs and allpasses at 44.1 kHz (mutually prime, so
// their echoes do not pile up); each channel's lines are a little longer
// than the one before, so the channels' tails differ.
const uint32_t kCombLengths[ReverbState::kCombs] = {1557, 1617, 1491, 1422};
const uint32_t kAllpassLengths[ReverbState::kAllpasses] = {556, 225};
const uint32_t kChannelSpread = 23;

// Millibels to an amplitude gain (-10000 and below: silence).
inline float Millibels(float level) { return level <= -10000.0f ? 0.0f : std::pow(10.0f, level / 2000.0f); }
} // namespace

bool ReverbState::Make(int sampleRate)
{
    rate = sampleRate > 0 ? sampleRate : 48000;
    const double scale = double(rate) / 44100.0;
    size_t total = 0;
    auto place = [&](Line& line, uint32_t length) {
        line.offset = uint32_t(total);
        line.length = std::max<uint32_t>(1, uint32_t(double(length) * scale));
        line.at = 0;
        line.low = 0.0f;
        total += line.length;
    };
    for (int c = 0; c < kChannels; ++c)
    {
        for (int k = 0; k < kCombs; ++k)
            place(combs[c][k], kCombLengths[k] + kChannelSpread * uint32_t(c));
        for (int k = 0; k < kAllpasses; ++k)
            place(allpasses[c][k], kAllpassLengths[k] + kChannelSpread * uint32_t(c));
    }
    try
    {
        samples.assign(total, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// What passes through at the dry level, plus the room's answer to it and to
// the channels' sends at the room level. A unit without room adds nothing
// and its lines rest.
void RunReverb(DspObject* unit, float* buffer, uint32_t frames, int channels)
{
    const size_t count = size_t(frames) * size_t(channels);
    auto param = [&](int index, float fallback) {
        return size_t(index) < unit->params.size() ? unit->params[size_t(index)] : fallback;
    };
    const float dry = Millibels(param(DSP_SFXREVERB_DRYLEVEL, 0.0f));
    const float wet = Millibels(param(DSP_SFXREVERB_ROOM, -10000.0f));
    const bool sends = unit->sends.size() >= count;
    ReverbState* state = unit->reverb;
    if (wet <= 0.0f || state == nullptr || state->samples.empty())
    {
        for (size_t i = 0; i < count; ++i)
            buffer[i] *= dry;
        return;
    }
    const float decay = std::max(0.1f, param(DSP_SFXREVERB_DECAYTIME, 1.49f));
    const float ratio = std::min(2.0f, std::max(0.1f, param(DSP_SFXREVERB_DECAYHFRATIO, 0.83f)));
    // Highs fall faster as the ratio drops below 1: the comb's feedback
    // passes through a one-pole lowpass.
    const float damping = std::min(0.9f, std::max(0.0f, 0.5f * (1.0f - ratio) + 0.2f));
    float feedback[ReverbState::kCombs];
    for (int k = 0; k < ReverbState::kCombs; ++k)
        feedback[k] = std::pow(10.0f, -3.0f * float(state->combs[0][k].length) / (decay * float(state->rate)));
    float* lines = state->samples.data();
    const int used = std::min(channels, ReverbState::kChannels);
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = size_t(f) * size_t(channels) + size_t(c);
            const float in = buffer[i] + (sends ? unit->sends[i] : 0.0f);
            float out = 0.0f;
            if (c < used)
            {
                const float x = in * 0.125f;
                for (int k = 0; k < ReverbState::kCombs; ++k)
                {
                    ReverbState::Line& line = state->combs[c][k];
                    float& slot = lines[line.offset + line.at];
                    const float y = slot;
                    line.low = y * (1.0f - damping) + line.low * damping;
                    slot = x + line.low * feedback[k];
                    line.at = line.at + 1 == line.length ? 0 : line.at + 1;
                    out += y;
                }
                for (int k = 0; k < ReverbState::kAllpasses; ++k)
                {
                    ReverbState::Line& line = state->allpasses[c][k];
                    float& slot = lines[line.offset + line.at];
                    const float y = slot;
                    slot = out + y * 0.5f;
                    out = y - out;
                    line.at = line.at + 1 == line.length ? 0 : line.at + 1;
                }
            }
            buffer[i] = buffer[i] * dry + out * wet;
        }
}

namespace
{
void RunUnit(SystemObject* system, DspObject* unit, float* buffer, uint32_t frames, int channels);

void RunSideInputs(SystemObject* system, DspObject* unit, float* buffer, uint32_t frames, int channels)
{
    const size_t count = size_t(frames) * size_t(channels);
    for (ConnectionObject* side : unit->sideInputs)
    {
        DspObject* input = side->input;
        // A unit already mixed in this block hands over its output.
        if (input->sideOutputClock == system->clock.load() && input->sideOutput.size() >= count)
        {
            for (size_t i = 0; i < count; ++i)
                buffer[i] += input->sideOutput[i] * side->mix;
            continue;
        }
        if (input->isGroupUnit || input->scratch.size() < size_t(frames) * size_t(channels) * 2)
            continue;
        float* scratch = input->scratch.data() + size_t(frames) * size_t(channels);
        std::fill(scratch, scratch + size_t(frames) * size_t(channels), 0.0f);
        RunUnit(system, input, scratch, frames, channels);
        for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i)
            buffer[i] += scratch[i] * side->mix;
    }
}

// One unit over a buffer in place: its output already holds its input.
void RunUnit(SystemObject* system, DspObject* unit, float* buffer, uint32_t frames, int channels)
{
    const size_t count = size_t(frames) * size_t(channels);
    if (!unit->active)
    {
        std::fill(buffer, buffer + count, 0.0f);
        return;
    }
    RunSideInputs(system, unit, buffer, frames, channels);
    if (unit->bypass)
        return;
    if (unit->builtIn == DSP_TYPE_SFXREVERB)
    {
        RunReverb(unit, buffer, frames, channels);
        return;
    }
    if (unit->builtIn == DSP_TYPE_OSCILLATOR)
    {
        const double rate = double(system->sampleRate.load());
        const double step = 2.0 * 3.14159265358979 * double(unit->params.empty() ? 220.0f : unit->params[0]) / rate;
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float value = float(std::sin(unit->phase));
            unit->phase = std::fmod(unit->phase + step, 2.0 * 3.14159265358979);
            for (int c = 0; c < channels; ++c)
                buffer[size_t(i) * size_t(channels) + size_t(c)] = value;
        }
        return;
    }
    if (unit->description.read == nullptr || unit->scratch.size() < count)
        return;
    float* input = unit->scratch.data();
    std::copy(buffer, buffer + count, input);
    if (unit->description.read(&unit->state, input, buffer, frames, channels, channels) != OK)
        std::copy(input, input + count, buffer);
}
} // namespace

namespace
{
void KeepSideOutput(SystemObject* system, DspObject* unit, const float* buffer, size_t count)
{
    if (!unit->feedsSide)
        return;
    if (unit->sideOutput.size() < count)
        unit->sideOutput.resize(count);
    std::copy(buffer, buffer + count, unit->sideOutput.begin());
    unit->sideOutputClock = system->clock.load();
}
} // namespace

void SystemObject::MixBlock(uint32_t frames, float* out)
{
    const int channels = outputChannels.load();
    const uint64_t from = clock.load();
    const uint64_t to = from + frames;
    const double rate = double(sampleRate.load());
    const size_t count = size_t(frames) * size_t(channels);
    if (out != nullptr)
    {
        master->buffer.size() >= count ? std::fill(master->buffer.begin(), master->buffer.begin() + long(count), 0.0f)
                                       : void();
        for (GroupObject* group : groups)
            if (group->buffer.size() >= count)
                std::fill(group->buffer.begin(), group->buffer.begin() + long(count), 0.0f);
        for (DspObject* unit : dsps)
            if (unit->builtIn == DSP_TYPE_SFXREVERB && unit->sends.size() >= count)
                std::fill(unit->sends.begin(), unit->sends.begin() + long(count), 0.0f);
    }
    for (size_t index = 0; index < voices.size(); ++index)
    {
        Voice& voice = voices[index];
        if (!voice.inUse || voice.ended)
            continue;
        bool paused = voice.paused;
        double pitch = 1.0;
        float groupLevel = 1.0f;
        for (GroupObject* group = voice.group; group != nullptr; group = group->parent)
        {
            paused = paused || group->paused;
            pitch *= double(group->pitch);
            groupLevel *= group->mute ? 0.0f : 1.0f;
        }
        // The part of the block the voice plays: from its start delay, to its
        // end or pause delay.
        uint64_t a = from, b = to;
        bool endsHere = false, pausesHere = false;
        if (voice.delayStart > a)
            a = std::min(voice.delayStart, b);
        for (uint64_t end : {voice.delayEnd, voice.endMsClock})
            if (end != 0 && end <= b)
            {
                b = std::max(std::min(b, end), from);
                endsHere = true;
            }
        if (voice.delayPause != 0 && voice.delayPause <= b && !paused)
        {
            b = std::max(voice.delayPause, from);
            pausesHere = true;
            endsHere = false;
        }
        if (!paused && b > a)
        {
            VoiceMix mix;
            mix.system = this;
            mix.voice = &voice;
            mix.outChannels = channels;
            // Far beyond any audible pitch a step only skips: it is bounded,
            // so that positions stay exact and finite.
            mix.step = std::max(-kMaxStep, std::min(kMaxStep, double(voice.frequency) * pitch * double(voice.doppler) / rate));
            GroupObject* group = voice.group != nullptr ? voice.group : master;
            const bool render = out != nullptr && voice.audible && group->buffer.size() >= count;
            mix.out = render ? group->buffer.data() + size_t(a - from) * size_t(channels) : nullptr;
            const float blend = (voice.mode & _3D) != 0 ? voice.panLevel : 0.0f;
            mix.gain = (voice.mute ? 0.0f : voice.volume) * groupLevel * ((1.0f - blend) + blend * voice.gain3D);
            const float pan = (1.0f - blend) * voice.pan + blend * voice.pan3D;
            mix.gains.left = std::min(1.0f, 1.0f - pan);
            mix.gains.right = std::min(1.0f, 1.0f + pan);
            if (channels > 2 && mix.out != nullptr)
            {
                // The front pair takes the 2-D pan only; the 3-D part goes
                // round the speakers.
                mix.gains.left = std::min(1.0f, 1.0f - voice.pan);
                mix.gains.right = std::min(1.0f, 1.0f + voice.pan);
                const int sourceChannels = voice.dsp != nullptr ? channels
                                           : voice.sound != nullptr ? voice.sound->channels
                                                                    : 1;
                mix.Surround(sourceChannels, blend, voice.azimuth3D, voice.spread);
            }
            const uint32_t n = uint32_t(b - a);
            // The reverb send: the voice is rendered on its own, then goes to
            // its group at its direct level and to the reverb at its send
            // level. Without a send (or a reverb that has no room) it is
            // rendered straight into its group at its direct level.
            const float direct = Millibels(float(std::min(voice.reverb.Direct, 1000)));
            DspObject* reverb = static_cast<DspObject*>(voice.reverb.ConnectionPoint);
            const float send = reverb != nullptr ? Millibels(float(std::min(voice.reverb.Room, 1000))) : 0.0f;
            const bool sends = mix.out != nullptr && voice.dsp == nullptr && send > 0.0f && reverb->active &&
                               !reverb->bypass && reverb->params.size() > DSP_SFXREVERB_ROOM &&
                               Millibels(reverb->params[DSP_SFXREVERB_ROOM]) > 0.0f && reverb->sends.size() >= count &&
                               voiceBuffer.size() >= size_t(n) * size_t(channels);
            float* groupOut = mix.out;
            if (sends)
            {
                std::fill(voiceBuffer.data(), voiceBuffer.data() + size_t(n) * size_t(channels), 0.0f);
                mix.out = voiceBuffer.data();
            }
            else
                mix.gain *= direct;
            bool playing = true;
            if (voice.dsp != nullptr)
            {
                if (mix.out != nullptr && voiceBuffer.size() >= size_t(n) * size_t(channels))
                {
                    float* generated = voiceBuffer.data();
                    std::fill(generated, generated + size_t(n) * size_t(channels), 0.0f);
                    RunUnit(this, voice.dsp, generated, n, channels);
                    for (uint32_t i = 0; i < n; ++i)
                        mix.Put(mix.out + size_t(i) * size_t(channels), generated + size_t(i) * size_t(channels),
                                channels);
                }
            }
            else if (voice.sound != nullptr && voice.sound->stream)
                playing = mix.Stream(n);
            else if (voice.sound != nullptr)
                playing = mix.Sample(n);
            else
                playing = false;
            if (sends)
            {
                const float* rendered = voiceBuffer.data();
                float* toReverb = reverb->sends.data() + size_t(a - from) * size_t(channels);
                for (size_t i = 0; i < size_t(n) * size_t(channels); ++i)
                {
                    groupOut[i] += rendered[i] * direct;
                    toReverb[i] += rendered[i] * send;
                }
            }
            if (!playing)
                voice.ended = true;
        }
        if (endsHere)
            voice.ended = true;
        if (pausesHere)
        {
            voice.paused = true;
            voice.delayPause = 0;
        }
    }
    if (out != nullptr)
    {
        // Children before parents: each group runs its chain and adds its
        // signal, at its volume, to its parent's.
        struct Walk
        {
            static void Group(SystemObject* system, GroupObject* group, uint32_t frames, int channels, size_t count)
            {
                for (GroupObject* child : group->children)
                    Group(system, child, frames, channels, count);
                if (group->buffer.size() < count)
                    return;
                float* buffer = group->buffer.data();
                // Side connections into the group's own unit (from units of
                // its children, mixed already).
                if (!group->unit->sideInputs.empty())
                    RunSideInputs(system, group->unit, buffer, frames, channels);
                KeepSideOutput(system, group->unit, buffer, count);
                for (size_t i = group->chain.size(); i-- > 0;)
                {
                    DspObject* unit = group->chain[i];
                    RunUnit(system, unit, buffer, frames, channels);
                    KeepSideOutput(system, unit, buffer, count);
                    if (unit->chainOutput.mix != 1.0f)
                        for (size_t s = 0; s < count; ++s)
                            buffer[s] *= unit->chainOutput.mix;
                }
                if (!group->unit->active)
                    std::fill(buffer, buffer + count, 0.0f);
                if (group->parent != nullptr && group->parent->buffer.size() >= count)
                {
                    const float volume = group->mute ? 0.0f : group->volume * group->mixerGain;
                    float* target = group->parent->buffer.data();
                    for (size_t i = 0; i < count; ++i)
                        target[i] += buffer[i] * volume;
                }
            }
        };
        Walk::Group(this, master, frames, channels, count);
        const float volume = master->mute ? 0.0f : master->volume * master->mixerGain;
        for (size_t i = 0; i < count; ++i)
            out[i] = master->buffer[i] * volume;
    }
    clock = to;
}

// ---------------------------------------------------------------- the thread

void SystemObject::Pump(uint32_t frames, std::vector<float>* capture)
{
    if (frames == 0)
        return;
    std::lock_guard<std::mutex> one(pumpLock);
    std::unique_lock<std::mutex> guard(mixerLock);
    mixFrames = frames;
    mixCapture = capture;
    const uint64_t ticket = ++mixRequested;
    mixerWake.notify_all();
    mixerDone.wait(guard, [&] { return mixCompleted >= ticket || mixerQuit; });
}

void SystemObject::MixerMain()
{
    {
        std::lock_guard<std::mutex> guard(mixerLock);
        mixerId = std::this_thread::get_id();
    }
    std::unique_lock<std::mutex> guard(mixerLock);
    for (;;)
    {
        mixerWake.wait(guard, [&] { return mixerQuit || mixRequested > mixCompleted; });
        if (mixerQuit)
            break;
        const uint32_t frames = mixFrames;
        std::vector<float>* capture = mixCapture;
        guard.unlock();
        const int channels = outputChannels.load();
        for (uint32_t done = 0; done < frames;)
        {
            const uint32_t n = std::min(bufferLength.load(), frames - done);
            {
                std::lock_guard<std::recursive_mutex> state(lock);
                MixBlock(n, mixBuffer.data());
            }
            if (output == OUTPUTTYPE_WAVWRITER)
                wav.Write(mixBuffer.data(), n);
            if (capture != nullptr)
                capture->insert(capture->end(), mixBuffer.data(), mixBuffer.data() + size_t(n) * size_t(channels));
            done += n;
        }
        guard.lock();
        mixCompleted = mixRequested;
        mixerDone.notify_all();
    }
    mixerDone.notify_all();
}

// The output plays the host's time since init: the WAV writer mixes those
// frames, the no-sound output only moves its voices and its clock.
void SystemObject::AdvanceHostTime()
{
    const double elapsed = std::max(0.0, HostTime() - hostStart);
    // Host times are sums of frame steps and rarely exact in binary: a time
    // within a millionth of a frame of a whole frame counts as that frame.
    const uint64_t target = uint64_t(elapsed * double(sampleRate.load()) + 1e-6);
    if (target <= framesPlayed)
        return;
    uint64_t frames = target - framesPlayed;
    framesPlayed = target;
    if (output == OUTPUTTYPE_DEVICE)
        return;  // the card's writer thread moves the mix
    const uint64_t chunk = uint64_t(1) << 20;
    if (output == OUTPUTTYPE_WAVWRITER)
    {
        for (; frames > 0;)
        {
            const uint32_t n = uint32_t(std::min(frames, chunk));
            Pump(n, nullptr);
            frames -= n;
        }
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (; frames > 0;)
    {
        const uint32_t n = uint32_t(std::min(frames, chunk));
        MixBlock(n, nullptr);
        frames -= n;
    }
}

// ---------------------------------------------------------------- WAV

namespace
{
void Put16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}
// The 44-byte header of 16-bit PCM, the form every reader takes; its sizes
// say `frames` frames.
void MakeHeader(uint8_t (&header)[44], int channels, int rate, uint64_t frames)
{
    const uint64_t bytes = std::min<uint64_t>(frames * uint64_t(channels) * 2u, 0xFFFFFFFFu - 36u);
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, uint32_t(36 + bytes));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);  // integer PCM
    Put16(header + 22, uint16_t(channels));
    Put32(header + 24, uint32_t(rate));
    Put32(header + 28, uint32_t(rate * channels * 2));
    Put16(header + 32, uint16_t(channels * 2));
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, uint32_t(bytes));
}

// Writes the header at the file's start, leaving the position after it.
// False when it could not be written.
bool WriteHeader(FILE* file, int channels, int rate, uint64_t frames)
{
    uint8_t header[44];
    MakeHeader(header, channels, rate, frames);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
}

int16_t ToPcm16(float sample)
{
    const float scaled = sample * 32767.0f;
    if (!(scaled > -32768.0f))  // also NaN
        return scaled < 0.0f ? int16_t(-32768) : int16_t(0);
    if (scaled >= 32767.0f)
        return int16_t(32767);
    return int16_t(std::lrint(scaled));
}
} // namespace

bool WavWriter::Open(const char* target, int outChannels, int outRate)
{
    Close();
    if (target == nullptr || *target == 0)
        return false;
    std::snprintf(path, sizeof(path), "%s", target);
    failed = false;
    channels = outChannels;
    rate = outRate;
    frames = 0;
    framesInHeader = 0;
    // A symbolic link at the path is never followed: the file written is
    // the one at the path (the player hands over a copy it made
    // exclusively), never one a link leads to.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr && fd >= 0)
    {
        const int error = errno;
        close(fd);
        errno = error;
    }
    if (file == nullptr)
    {
        const int error = errno;
        HostWavFailed(std::string("cannot write the WAV file ") + path + ": " + std::strerror(error));
        errno = error;
        return false;
    }
    HostWavOpened();
    if (!WriteHeader(file, channels, rate, 0) || std::fflush(file) != 0)
        Fail(errno);
    return true;
}

void WavWriter::Fail(int error)
{
    if (failed)
        return;
    failed = true;
    HostWavFailed(std::string("cannot write the WAV file ") + path + ": " +
                  std::strerror(error != 0 ? error : EIO));
    // The file is cut back to the frames that last reached it whole (those
    // its header counts) and the header says that much, so that it holds
    // what it claims. The bytes still buffered are dropped: they are what
    // could not be written.
    __fpurge(file);
    std::clearerr(file);
    const uint64_t kept = std::min(frames, framesInHeader);
    frames = kept;
    uint8_t header[44];
    MakeHeader(header, channels, rate, kept);
    if (ftruncate(fileno(file), off_t(44 + kept * uint64_t(channels) * 2u)) == 0)
        (void)!pwrite(fileno(file), header, sizeof(header), 0);
}

void WavWriter::Write(const float* samples, uint32_t count)
{
    if (file == nullptr || failed)
        return;
    const size_t n = size_t(count) * size_t(channels);
    if (pcm.size() < n * 2)
        pcm.resize(n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        const uint16_t v = uint16_t(ToPcm16(samples[i]));
        pcm[i * 2] = uint8_t(v);
        pcm[i * 2 + 1] = uint8_t(v >> 8);
    }
    if (std::fwrite(pcm.data(), 1, n * 2, file) != n * 2)
    {
        Fail(errno);
        return;
    }
    frames += count;
    // Once a second of sound the file goes to disk and the header's sizes
    // catch up, so a run that ends without closing leaves a readable file.
    if (frames - framesInHeader >= uint64_t(rate))
    {
        if (std::fflush(file) != 0)
        {
            Fail(errno);
            return;
        }
        if (!WriteHeader(file, channels, rate, frames) || std::fseek(file, 0, SEEK_END) != 0 || std::fflush(file) != 0)
        {
            Fail(errno);
            return;
        }
        framesInHeader = frames;
    }
}

void WavWriter::Close()
{
    if (file == nullptr)
        return;
    if (!failed)
    {
        // The samples go out first: a fault there leaves the header at what
        // reached the file.
        if (std::fflush(file) != 0)
            Fail(errno);
        else if (!WriteHeader(file, channels, rate, frames) || std::fflush(file) != 0)
            Fail(errno);
        else
            framesInHeader = frames;
    }
    if (std::fclose(file) != 0 && !failed)
    {
        failed = true;
        HostWavFailed(std::string("cannot write the WAV file ") + path + ": " + std::strerror(errno));
    }
    file = nullptr;
    pcm = decltype(pcm)();
    HostWavClosed();
}
} // namespace kit
} // namespace FMOD
