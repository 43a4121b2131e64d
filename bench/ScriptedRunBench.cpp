// Simulated frames per second of the game's scripted run: the player plays
// the default data's seeded, scripted run on virtual time without drawing
// (-batchmode), from start-up to the script's last entry, as fast as it
// computes. The baseline is the same number of frames of one empty scene
// (make-data --empty-scene) in the same program. Items per second are
// simulated frames per second (of wall time: the work is in the child).
//
// BM_PlayingFrames and BM_PlayingFramesEmptyScene measure the same run, up
// to a little past its Playing state, frame by frame (the player's
// --frame-stats), with drawing: the frames of the game's Playing state (from
// its "Report: state Playing" line to the next state line), and the same
// frames (by time on the virtual clock) of the empty scene. Counters per
// frame: the main thread's CPU time (main_us), the other threads' CPU time
// without the GL driver's (workers_us), the GL driver's rasteriser threads'
// (driver_us), the memory manager's heap allocations (allocs) and the blocks
// of its temporary job allocator (job_blocks, bumps in a kept block, not heap
// allocations). steady_allocs, steady_alloc_frames and steady_job_blocks
// count only the frames after the first seconds of each Playing stretch
// (steady play): heap allocations per frame, how many of those frames
// allocated at all, and job blocks per frame. Each repetition is one run of the player;
// the medians are the figures to read.
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The script's last entry is at 142 s: 60 frames a second.
constexpr int kScriptFrames = 142 * 60;

struct Folders
{
    TempFolder root;
    std::string game;
    std::string empty;
    bool made = false;

    Folders()
    {
        std::filesystem::create_directories(root / "game");
        std::filesystem::create_directories(root / "empty");
        game = root / "game/Data";
        empty = root / "empty/Data";
        made = RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(game)).status == 0 &&
               RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " --empty-scene " + ShellQuote(empty)).status == 0;
    }
};

Folders& Data()
{
    static Folders folders;
    return folders;
}

void Play(benchmark::State& state, const std::string& data, const std::string& extra)
{
    if (!Data().made)
    {
        state.SkipWithError("make-data failed");
        return;
    }
    int run = 0;
    for (auto _ : state)
    {
        const std::string home = Data().root / ("home" + std::to_string(run++));
        const ProgramRun result = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(data) +
                                             " --data-home " + ShellQuote(home) + " --virtual-time --seed 1 -batchmode " +
                                             extra);
        if (result.status != 0)
        {
            state.SkipWithError(("the player failed:\n" + result.output).c_str());
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kScriptFrames);
}

void BM_ScriptedRun(benchmark::State& state)
{
    Play(state, Data().game, "--input-script " + ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT));
}
BENCHMARK(BM_ScriptedRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EmptySceneSameFrames(benchmark::State& state)
{
    Play(state, Data().empty, "--frames " + std::to_string(kScriptFrames));
}
BENCHMARK(BM_EmptySceneSameFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Frames of steady play start this long after the Playing state does.
constexpr double kSteadyAfterSeconds = 3.0;
// The seeded run plays its one run from 11.8 s to 31.1 s: the frame runs
// stop a little after that (both data folders run this many frames).
constexpr int kPlayingRunFrames = 2000;

struct FrameCost
{
    double time = 0.0;
    double mainNs = 0.0;
    double workersNs = 0.0;
    double driverNs = 0.0;
    double allocations = 0.0;
    double jobBlocks = 0.0;
};

// The Playing stretches of the game's run, [start, end) on the virtual
// clock, as its report lines give them; the empty scene is measured over
// the same stretches.
std::vector<std::pair<double, double>>& PlayingStretches()
{
    static std::vector<std::pair<double, double>> stretches;
    return stretches;
}

std::vector<std::pair<double, double>> FindPlayingStretches(const std::string& output)
{
    std::vector<std::pair<double, double>> stretches;
    std::istringstream lines(output);
    std::string line;
    double playingSince = -1.0;
    while (std::getline(lines, line))
    {
        char name[64] = {};
        double at = 0.0;
        if (std::sscanf(line.c_str(), "Report: state %63s at %lf s", name, &at) != 2)
            continue;
        if (playingSince >= 0.0)
            stretches.emplace_back(playingSince, at);
        playingSince = std::string(name) == "Playing" ? at : -1.0;
    }
    if (playingSince >= 0.0)
        stretches.emplace_back(playingSince, 1e300);
    return stretches;
}

std::vector<FrameCost> ReadFrameStats(const std::string& path)
{
    std::vector<FrameCost> frames;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        long index = 0;
        FrameCost frame;
        if (fields >> index >> frame.time >> frame.mainNs >> frame.workersNs >> frame.driverNs >> frame.allocations)
        {
            fields >> frame.jobBlocks;
            frames.push_back(frame);
        }
    }
    return frames;
}

void PlayFrames(benchmark::State& state, const std::string& data, const std::string& extra, bool findStretches)
{
    if (!Data().made)
    {
        state.SkipWithError("make-data failed");
        return;
    }
    static int run = 0;
    FrameCost sum;
    double steadyAllocations = 0.0;
    double steadyFrames = 0.0;
    double steadyAllocatingFrames = 0.0;
    double steadyJobBlocks = 0.0;
    double frames = 0.0;
    for (auto _ : state)
    {
        const std::string home = Data().root / ("frames-home" + std::to_string(run));
        const std::string stats = Data().root / ("frames" + std::to_string(run++) + ".txt");
        const ProgramRun result = RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(data) +
                                             " --data-home " + ShellQuote(home) + " --virtual-time --seed 1 --frame-stats " +
                                             ShellQuote(stats) + " " + extra);
        if (result.status != 0)
        {
            state.SkipWithError(("the player failed:\n" + result.output).c_str());
            return;
        }
        if (findStretches)
            PlayingStretches() = FindPlayingStretches(result.output);
        if (PlayingStretches().empty())
        {
            state.SkipWithError("the game's run reported no Playing state (BM_PlayingFrames runs first)");
            return;
        }
        for (const FrameCost& frame : ReadFrameStats(stats))
            for (const std::pair<double, double>& stretch : PlayingStretches())
                if (frame.time > stretch.first && frame.time <= stretch.second)
                {
                    frames += 1.0;
                    sum.mainNs += frame.mainNs;
                    sum.workersNs += frame.workersNs;
                    sum.driverNs += frame.driverNs;
                    sum.allocations += frame.allocations;
                    if (frame.time > stretch.first + kSteadyAfterSeconds)
                    {
                        steadyFrames += 1.0;
                        steadyAllocations += frame.allocations;
                        steadyJobBlocks += frame.jobBlocks;
                        steadyAllocatingFrames += frame.allocations > 0.0 ? 1.0 : 0.0;
                    }
                }
    }
    if (frames == 0.0)
    {
        state.SkipWithError("no frame of the run fell in the Playing state");
        return;
    }
    state.counters["frames"] = frames / double(state.iterations());
    state.counters["main_us"] = sum.mainNs / frames / 1000.0;
    state.counters["workers_us"] = sum.workersNs / frames / 1000.0;
    state.counters["driver_us"] = sum.driverNs / frames / 1000.0;
    state.counters["allocs"] = sum.allocations / frames;
    state.counters["steady_allocs"] = steadyFrames > 0.0 ? steadyAllocations / steadyFrames : 0.0;
    state.counters["steady_alloc_frames"] = steadyAllocatingFrames / double(state.iterations());
    state.counters["steady_job_blocks"] = steadyFrames > 0.0 ? steadyJobBlocks / steadyFrames : 0.0;
}

void BM_PlayingFrames(benchmark::State& state)
{
    PlayFrames(state, Data().game,
               "--input-script " + ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT) + " --frames " + std::to_string(kPlayingRunFrames),
               true);
}
BENCHMARK(BM_PlayingFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_PlayingFramesEmptyScene(benchmark::State& state)
{
    PlayFrames(state, Data().empty, "--frames " + std::to_string(kPlayingRunFrames), false);
}
BENCHMARK(BM_PlayingFramesEmptyScene)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
