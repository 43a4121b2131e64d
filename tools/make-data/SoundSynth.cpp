#include "SoundSynth.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Content
{
namespace
{
const double kPi = 3.14159265358979323846;

// Equal temperament: the note `semitones` above A4.
double Note(int semitones) { return 440.0 * std::pow(2.0, double(semitones) / 12.0); }
// Semitones from A4 of a few notes the music uses.
enum : int
{
    C3 = -21, E3 = -17, F3 = -16, G3 = -14, A3 = -12, B3 = -10, C4 = -9, D4 = -7, E4 = -5, F4 = -4, G4 = -2,
    A4 = 0, B4 = 2, C5 = 3, D5 = 5, E5 = 7, G5 = 10, A5 = 12, B5 = 14, C6 = 15, E6 = 19, G6 = 22, B6 = 26, C7 = 27
};

// A small deterministic noise source (xorshift), values in [-1, 1].
struct Noise
{
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(int32_t(state)) / 2147483648.0f;
    }
};

// A second-order filter (the usual cookbook forms); the coefficients may be
// set again between samples for a sweep.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    enum Kind
    {
        kLowPass,
        kHighPass,
        kBandPass
    };
    void Set(Kind kind, double frequency, double q, double rate)
    {
        const double w = 2.0 * kPi * std::min(frequency, rate * 0.45) / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        switch (kind)
        {
        case kLowPass: b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0; break;
        case kHighPass: b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0; break;
        case kBandPass: b0 = alpha, b1 = 0.0, b2 = -alpha; break;
        }
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }
    float Run(float x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return float(y);
    }
};

// The samples being made, with note and noise writers. Loops wrap what runs
// past the end onto the start, so a ringing note carries over the join.
struct Canvas
{
    std::vector<float> out;
    double rate;
    bool loop;
    Canvas(uint32_t frames, uint32_t sampleRate, bool looping) : out(frames, 0.0f), rate(sampleRate), loop(looping) {}

    void Add(size_t at, float value)
    {
        if (out.empty())
            return;
        if (at < out.size())
            out[at] += value;
        else if (loop)
            out[at % out.size()] += value;
    }
    size_t Frame(double seconds) const { return size_t(std::max(0.0, seconds) * rate); }

    enum Timbre
    {
        kSine,
        kPluck,  // a few harmonics, the upper ones dying sooner
        kBell,   // a sine and two inharmonic partials
        kPad,    // a soft sine with its octave, slowly in and out
        kReed,   // odd harmonics: a soft buzz
    };
    // A note from `start` for `length` seconds; `decay` is the time constant
    // of its fall (0: held, with a short release); `glide` the frequency it
    // slides to.
    void Tone(double start, double length, double frequency, double amplitude, Timbre timbre, double decay = 0.0,
              double glide = 0.0)
    {
        const size_t first = Frame(start), count = Frame(length);
        const double attack = timbre == kPad ? std::min(0.25, length * 0.3) : 0.004;
        const double release = timbre == kPad ? std::min(0.35, length * 0.4) : 0.02;
        double phase = 0.0;
        for (size_t i = 0; i < count; ++i)
        {
            const double t = double(i) / rate;
            const double f = glide > 0.0 ? frequency * std::pow(glide / frequency, t / length) : frequency;
            phase += 2.0 * kPi * f / rate;
            double envelope = std::min(1.0, t / attack) * std::min(1.0, (length - t) / release);
            if (decay > 0.0)
                envelope *= std::exp(-t / decay);
            double v = 0.0;
            switch (timbre)
            {
            case kSine: v = std::sin(phase); break;
            case kPluck:
                v = std::sin(phase) + 0.5 * std::sin(2.0 * phase) * std::exp(-t * 6.0) +
                    0.25 * std::sin(3.0 * phase) * std::exp(-t * 10.0) + 0.12 * std::sin(4.0 * phase) * std::exp(-t * 16.0);
                break;
            case kBell:
                v = std::sin(phase) + 0.35 * std::sin(2.76 * phase) * std::exp(-t * 8.0) +
                    0.15 * std::sin(5.4 * phase) * std::exp(-t * 14.0);
                break;
            case kPad: v = std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase + 0.3 * std::sin(t * 5.0)); break;
            case kReed: v = std::sin(phase) + 0.33 * std::sin(3.0 * phase) + 0.2 * std::sin(5.0 * phase); break;
            }
            Add(first + i, float(amplitude * envelope * v));
        }
    }

    // Two notes, the second from `gap` seconds on and ringing to the end.
    void TwoNotes(double first, double second, double gap, Timbre timbre, double decay)
    {
        const double length = double(out.size()) / rate;
        Tone(0.0, gap + 0.02, first, 0.5, timbre, decay * 0.75);
        Tone(gap, std::max(0.05, length - gap), second, 0.5, timbre, decay);
    }

    // Filtered noise from `start` for `length` seconds: the filter's centre
    // moves from `from` to `to` (Hz) and the level follows an attack and an
    // exponential fall.
    void NoiseBurst(double start, double length, Biquad::Kind kind, double from, double to, double q, double amplitude,
                    double attack, double decay, uint32_t seed)
    {
        const size_t first = Frame(start), count = Frame(length);
        Noise noise(seed);
        Biquad filter;
        for (size_t i = 0; i < count; ++i)
        {
            const double t = double(i) / rate;
            if (i % 32 == 0)
                filter.Set(kind, from * std::pow(to / from, t / length), q, rate);
            double envelope = std::min(1.0, t / std::max(attack, 1e-4)) * std::min(1.0, (length - t) / 0.01);
            if (decay > 0.0)
                envelope *= std::exp(-std::max(0.0, t - attack) / decay);
            Add(first + i, float(amplitude * envelope * filter.Run(noise.Next())));
        }
    }

    // Filtered noise over the whole loop, joined seamlessly: the filter runs
    // over the noise twice and the second pass is kept, so its state at the
    // end meets its state at the start. `swell` (Hz, whole cycles per loop)
    // makes the level breathe.
    void NoiseBed(Biquad::Kind kind, double frequency, double q, double amplitude, double swell, uint32_t seed)
    {
        const size_t n = out.size();
        if (n == 0)
            return;
        std::vector<float> noise(n);
        Noise source(seed);
        for (float& v : noise)
            v = source.Next();
        Biquad filter, second;
        filter.Set(kind, frequency, q, rate);
        second.Set(kind, frequency * 0.5, q, rate);
        const double seconds = double(n) / rate;
        const double cycles = std::max(1.0, std::round(swell * seconds));
        for (size_t pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < n; ++i)
            {
                const float v = second.Run(filter.Run(noise[i]));
                if (pass == 1)
                {
                    const double level = 0.6 + 0.4 * std::sin(2.0 * kPi * cycles * double(i) / double(n));
                    out[i] += float(amplitude * level * v);
                }
            }
    }

    // Scales the whole so that its loudest sample is `peak`.
    void Normalise(double peak)
    {
        float most = 0.0f;
        for (float v : out)
            most = std::max(most, std::fabs(v));
        if (most <= 0.0f)
            return;
        const float scale = float(peak / double(most));
        for (float& v : out)
            v *= scale;
    }
};

// The levels of the finished sounds (peak, full scale 1): the music sits
// under the effects, the continuous swish and wind under both.
const double kMusicPeak = 0.5;
const double kEffectPeak = 0.5;
const double kInterfacePeak = 0.4;
const double kBedPeak = 0.12;

struct Chord
{
    int bass;
    int tones[3];
};
struct MelodyNote
{
    double beat;
    double beats;
    int note;
};

// A loop of four bars in 4/4 at 120 beats a minute (0.5 s a beat): a pad of
// the bar's chord, the bass and the melody; `drive` adds bass in eighths and
// offbeat hi-hat ticks.
void Music(Canvas& c, const Chord (&bars)[4], const MelodyNote* melody, size_t notes, bool drive)
{
    const double beat = double(c.out.size()) / c.rate / 16.0;
    for (int bar = 0; bar < 4; ++bar)
    {
        const double start = bar * 4 * beat;
        for (int tone : bars[bar].tones)
            c.Tone(start, 4 * beat, Note(tone), 0.10, Canvas::kPad);
        if (drive)
            for (int eighth = 0; eighth < 8; ++eighth)
                c.Tone(start + eighth * beat / 2, beat / 2, Note(bars[bar].bass), eighth % 2 == 0 ? 0.30 : 0.22,
                       Canvas::kPluck, 0.12);
        else
            for (int half = 0; half < 2; ++half)
                c.Tone(start + half * 2 * beat, 2 * beat, Note(bars[bar].bass), 0.28, Canvas::kPluck, 0.5);
        if (drive)
            for (int b = 0; b < 4; ++b)
                c.NoiseBurst(start + (b + 0.5) * beat, 0.05, Biquad::kHighPass, 7000, 7000, 0.7, 0.05, 0.001, 0.015,
                             uint32_t(bar * 4 + b + 1));
    }
    for (size_t i = 0; i < notes; ++i)
        c.Tone(melody[i].beat * beat, melody[i].beats * beat, Note(melody[i].note), drive ? 0.20 : 0.18,
               Canvas::kPluck, drive ? 0.25 : 0.45);
}

void TitleMusic(Canvas& c)
{
    static const Chord bars[4] = {{C3, {C4, E4, G4}}, {E3, {A3, C4, E4}}, {F3, {F3, A3, C4}}, {G3, {G3, B3, D4}}};
    static const MelodyNote melody[] = {
        {0, 1, E5},   {1, 1, G5},   {2, 1.5, A5}, {3.5, 0.5, G5}, {4, 1, E5},  {5, 1, C5},  {6, 2, D5},
        {8, 1, C5},   {9, 1, D5},   {10, 1, E5},  {11, 1, G5},    {12, 1, D5}, {13, 1, B4}, {14, 2, G4},
    };
    Music(c, bars, melody, sizeof(melody) / sizeof(melody[0]), false);
}

void RunMusic(Canvas& c)
{
    static const Chord bars[4] = {{A3, {A3, C4, E4}}, {F3, {F3, A3, C4}}, {C3, {C4, E4, G4}}, {G3, {G3, B3, D4}}};
    static const MelodyNote melody[] = {
        {0, 0.5, A4},    {0.5, 0.5, C5},  {1, 0.5, E5},  {1.5, 0.5, D5},  {2, 1, C5},    {3, 1, E5},
        {4, 0.5, F4},    {4.5, 0.5, A4},  {5, 0.5, C5},  {5.5, 0.5, A4},  {6, 1.5, C5},  {7.5, 0.5, D5},
        {8, 0.5, E5},    {8.5, 0.5, G5},  {9, 0.5, E5},  {9.5, 0.5, D5},  {10, 1, C5},   {11, 1, G4},
        {12, 0.5, B4},   {12.5, 0.5, D5}, {13, 0.5, G5}, {13.5, 0.5, E5}, {14, 1.5, D5}, {15.5, 0.5, B4},
    };
    Music(c, bars, melody, sizeof(melody) / sizeof(melody[0]), true);
}
} // namespace

std::vector<float> SynthesiseSound(SoundKind kind, uint32_t rate, uint32_t frames, uint32_t variant)
{
    const bool loop = kind == SoundKind::TitleMusic || kind == SoundKind::RunMusic || kind == SoundKind::Slide ||
                      kind == SoundKind::Air;
    Canvas c(frames, rate, loop);
    const double length = double(frames) / double(rate);
    const double v = double(variant % 4);
    const double shift = std::pow(2.0, v * 2.0 / 12.0);  // a sibling a whole tone up
    double peak = kEffectPeak;
    switch (kind)
    {
    case SoundKind::TitleMusic:
        TitleMusic(c);
        peak = kMusicPeak;
        break;
    case SoundKind::RunMusic:
        RunMusic(c);
        peak = kMusicPeak;
        break;
    case SoundKind::RunOver:
    {
        const int phrase[] = {E5, D5, C5, B4};
        for (int i = 0; i < 4; ++i)
            c.Tone(i * 0.22, 0.3, Note(phrase[i]), 0.3, Canvas::kPluck, 0.3);
        c.Tone(0.88, length - 0.9, Note(A4), 0.3, Canvas::kPluck, 0.6);
        c.Tone(0.88, length - 0.9, Note(A3), 0.2, Canvas::kPad);
        c.Tone(0.88, length - 0.9, Note(C4), 0.15, Canvas::kPad);
        peak = kMusicPeak;
        break;
    }
    case SoundKind::RunStart:
        c.Tone(0.0, 0.09, Note(A5), 0.5, Canvas::kSine, 0.05);
        c.Tone(0.15, 0.09, Note(A5), 0.5, Canvas::kSine, 0.05);
        c.Tone(0.3, std::max(0.05, length - 0.3), Note(A5 + 12), 0.5, Canvas::kSine, 0.12);
        break;
    case SoundKind::Coin:
        c.Tone(0.0, 0.07, Note(B5 + 12), 0.5, Canvas::kBell, 0.05);
        c.Tone(0.06, length - 0.06, Note(E6 + 12), 0.6, Canvas::kBell, 0.12);
        break;
    case SoundKind::CoinCount:
        for (int i = 0; i * 0.05 < length - 0.04; ++i)
            c.Tone(i * 0.05, 0.04, Note(i % 2 == 0 ? E6 + 7 : G6 + 7), 0.4, Canvas::kBell, 0.015);
        peak = kInterfacePeak;
        break;
    case SoundKind::Jump:
        c.NoiseBurst(0.0, length, Biquad::kBandPass, 2500 + 300 * v, 7000 + 500 * v, 1.2, 1.0, length * 0.15,
                     length * 0.35, 11 + variant);
        break;
    case SoundKind::Land:
        c.Tone(0.0, length, 95.0, 1.0, Canvas::kSine, 0.07, 45.0);
        c.NoiseBurst(0.0, std::min(length, 0.1), Biquad::kLowPass, 300, 150, 0.7, 0.4, 0.002, 0.03, 21 + variant);
        break;
    case SoundKind::Crash:
        // The crunch of snow and gear carries the sound; a thud under it and
        // a rattle of pieces after it.
        c.NoiseBurst(0.0, length, Biquad::kBandPass, 750, 500, 1.4, 1.0, 0.003, 0.22, 41);
        c.Tone(0.0, std::min(length, 0.35), 70.0, 0.1, Canvas::kSine, 0.08, 35.0);
        for (int i = 0; i < 5; ++i)
            c.NoiseBurst(0.12 + i * 0.09, 0.05, Biquad::kBandPass, 1100 - 80 * i, 900 - 60 * i, 3.0, 0.12, 0.001,
                         0.015, uint32_t(50 + i));
        break;
    case SoundKind::Slide:
        c.NoiseBed(Biquad::kBandPass, 1800, 0.6, 1.0, 1.5, 61);
        peak = kBedPeak;
        break;
    case SoundKind::Air:
        c.NoiseBed(Biquad::kLowPass, 700, 0.8, 1.0, 0.5, 71);
        peak = kBedPeak;
        break;
    case SoundKind::Click:
        c.NoiseBurst(0.0, 0.006, Biquad::kHighPass, 3000, 3000, 0.7, 0.6, 0.0005, 0.002, 81);
        c.Tone(0.0, std::min(length, 0.03), 1900.0 * shift, 0.6, Canvas::kSine, 0.006);
        peak = kInterfacePeak;
        break;
    case SoundKind::Show:
        c.Tone(0.0, std::min(length, 0.16), 620.0 * shift, 0.6, Canvas::kBell, 0.07, 1050.0 * shift);
        peak = kInterfacePeak;
        break;
    case SoundKind::Hide:
        c.Tone(0.0, std::min(length, 0.16), 1050.0 * shift, 0.6, Canvas::kBell, 0.07, 620.0 * shift);
        peak = kInterfacePeak;
        break;
    case SoundKind::Success:
        c.TwoNotes(Note(C6) * shift, Note(G6) * shift, 0.1, Canvas::kBell, 0.12);
        peak = kInterfacePeak;
        break;
    case SoundKind::Fail:
        c.TwoNotes(Note(E4) * shift, Note(C4) * shift, 0.09, Canvas::kReed, 0.1);
        peak = kInterfacePeak;
        break;
    case SoundKind::Error:
        c.Tone(0.0, std::min(length, 0.08), 160.0, 0.5, Canvas::kReed);
        if (length > 0.12)
            c.Tone(0.1, std::min(length - 0.1, 0.08), 150.0, 0.5, Canvas::kReed);
        peak = kInterfacePeak;
        break;
    case SoundKind::Fanfare:
    {
        const int steps[] = {C5, E5, G5, C6};
        for (int i = 0; i < 4; ++i)
            c.Tone(i * 0.07, length - i * 0.07, Note(steps[i] + int(v) * 2), 0.3, Canvas::kPluck, i == 3 ? 0.3 : 0.12);
        c.Tone(0.21, length - 0.21, Note(C5 + int(v) * 2), 0.15, Canvas::kPad);
        break;
    }
    case SoundKind::Sparkle:
    {
        const int steps[] = {E6, G6, B6, C7, G6 + 12};
        for (int i = 0; i < 5 && i * 0.035 < length; ++i)
            c.Tone(i * 0.035, std::max(0.03, length - i * 0.035), Note(steps[(i + variant) % 5]), 0.3, Canvas::kBell,
                   0.05);
        peak = kInterfacePeak;
        break;
    }
    case SoundKind::Whoosh:
        c.NoiseBurst(0.0, length, Biquad::kBandPass, 700, 2500, 1.5, 1.0, length * 0.5, length * 0.2, 91);
        peak = kInterfacePeak;
        break;
    case SoundKind::Notice:
        c.TwoNotes(Note(G5) * shift, Note(C6) * shift, 0.1, Canvas::kBell, 0.12);
        peak = kInterfacePeak;
        break;
    case SoundKind::Unlock:
        for (int tone : {C5, E5, G5, B5, E6})
            c.Tone(0.0, length, Note(tone), 0.2, Canvas::kBell, 0.25);
        c.NoiseBurst(0.0, length, Biquad::kHighPass, 6000, 9000, 0.7, 0.15, 0.05, 0.15, 101);
        break;
    case SoundKind::Equip:
        c.NoiseBurst(0.0, 0.006, Biquad::kHighPass, 3000, 3000, 0.7, 0.5, 0.0005, 0.002, 111);
        c.Tone(0.01, std::max(0.03, length - 0.01), 2200.0, 0.4, Canvas::kBell, 0.05);
        peak = kInterfacePeak;
        break;
    case SoundKind::Pop:
        c.Tone(0.0, std::min(length, 0.06), 300.0, 0.8, Canvas::kSine, 0.02, 900.0);
        peak = kInterfacePeak;
        break;
    case SoundKind::Mount:
        c.Tone(0.0, 0.15, 200.0, 0.6, Canvas::kSine, 0.08, 480.0);
        c.Tone(0.16, std::max(0.05, length - 0.16), 260.0, 0.4, Canvas::kSine, 0.08, 560.0);
        break;
    case SoundKind::RideJump:
        // The creature's leap: a whoosh of air over a soft spring.
        c.NoiseBurst(0.0, length, Biquad::kBandPass, 2800 + 300 * v, 7500 + 500 * v, 1.2, 1.0, length * 0.15,
                     length * 0.35, 131 + variant);
        c.Tone(0.0, length, 160.0 + 20 * v, 0.06, Canvas::kPluck, 0.08, 420.0 + 40 * v);
        break;
    case SoundKind::RideEnding:
        c.Tone(0.0, length, 700.0, 0.5, Canvas::kReed, 0.0, 180.0);
        c.NoiseBurst(0.0, length, Biquad::kLowPass, 1500, 400, 0.7, 0.1, 0.2, 0.3, 121);
        break;
    }
    c.Normalise(peak);
    return c.out;
}
} // namespace Content
