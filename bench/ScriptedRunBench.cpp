// Simulated frames per second of the game's scripted run: the player plays
// the default data's seeded, scripted run on virtual time without drawing
// (-batchmode), from start-up to the script's last entry, as fast as it
// computes. The baseline is the same number of frames of one empty scene
// (make-data --empty-scene) in the same program. Items per second are
// simulated frames per second (of wall time: the work is in the child).
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>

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
} // namespace

BENCHMARK_MAIN();
