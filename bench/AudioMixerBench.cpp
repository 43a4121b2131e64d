// The kit's software mixer: 32 resampled 3-D voices (44.1 kHz sounds into a
// 48 kHz stereo output, each moving, with doppler and rolloff) mixed for 10 s
// of output, reported in multiples of real time; the baseline is a plain float
// multiply-add over the same number of samples (voices x frames x 2).
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodTesting.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
const int kVoices = 32;
const unsigned kFrames = 48000 * 10;

double StandingClock(void*) { return 0.0; }

void BM_MixResampled3DVoices(benchmark::State& state)
{
    FMOD::Host_SetClock(&StandingClock, nullptr);
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_NOSOUND, nullptr);
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->init(64, 0, nullptr);
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(double(i) * 0.05));
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = tone.size() * sizeof(float);
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(tone.data()),
                        FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::_3D | FMOD::LOOP_NORMAL, &info, &sound);
    for (int i = 0; i < kVoices; ++i)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel);
        const FMOD::VECTOR position{float(i % 8) * 3.0f - 10.0f, 0.0f, float(i / 8) * 4.0f + 2.0f};
        const FMOD::VECTOR velocity{0.0f, 0.0f, -float(i)};
        channel->set3DAttributes(&position, &velocity);
        channel->set3DMinMaxDistance(1.0f, 100.0f);
    }
    system->update();
    for (auto _ : state)
        FMOD::Testing::Pump(system, kFrames, nullptr);
    state.counters["x_realtime"] = benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * kVoices * kFrames * 2);
    system->release();
    FMOD::Host_SetClock(nullptr, nullptr);
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
}
BENCHMARK(BM_MixResampled3DVoices)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same number of samples as one plain multiply-add each.
void BM_BaselineMultiplyAdd(benchmark::State& state)
{
    std::vector<float> source(kFrames * 2), out(kFrames * 2);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i % 100) * 0.01f;
    for (auto _ : state)
    {
        for (int voice = 0; voice < kVoices; ++voice)
        {
            const float gain = 0.5f + float(voice) * 0.001f;
            for (size_t i = 0; i < out.size(); ++i)
                out[i] += source[i] * gain;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * kVoices * kFrames * 2);
}
BENCHMARK(BM_BaselineMultiplyAdd)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
