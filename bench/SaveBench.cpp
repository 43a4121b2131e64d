// One save of a store of realistic size through the facade and the local
// file store on a temporary folder (serialize, scramble, write to a
// temporary name, sync, keep the previous version, rename), against writing
// the same bytes with fwrite in the same run. Saves run on the main thread
// at state changes, so this is time taken from a frame.
#include "BenchEngine.h"
#include "BenchScripting.h"
#include "game/ManagedList.h"
#include "game/services/AppManager.h"
#include "game/services/FileStore.h"
#include "game/services/SaveData.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

struct Fixture
{
    std::string folder;
    Game::SaveData* store = nullptr;
};

// 500 ints, 100 floats, 100 texts, 30 statistics of 5 names each, three full
// high-score tables and four merged devices; the facade's main store, with
// a local file store over a temporary folder active.
Fixture fixture;

Fixture& Build()
{
    if (fixture.store != nullptr)
        return fixture;
    StartBenchEngine();
    StartBenchScripting();
    char pattern[] = "/tmp/quarn-save-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    fixture.folder = pattern;
    auto* files = static_cast<Game::LocalFileStore*>(mrt::ObjectNew(mrt::GetClass<Game::LocalFileStore>()));
    mrt::GCHandleNew(files, false);
    files->set_LocalPath(S(fixture.folder));
    Game::FileStore::Statics().Instance = files;

    Game::SaveData* store = Game::SaveData::New(S("3F2A9C7E51B04D8E9A6C2B1D0E4F5A6B"));
    mrt::GCHandleNew(store, false);
    store->Coins = 123456;
    for (int i = 0; i < 500; ++i)
        store->SetInt(S("item_state_" + std::to_string(i)), i * 37);
    for (int i = 0; i < 100; ++i)
        store->SetFloat(S("best_value_" + std::to_string(i)), float(i) * 1.25f);
    for (int i = 0; i < 100; ++i)
        store->SetString(S("text_key_" + std::to_string(i)), S("a stored text value number " + std::to_string(i)));
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 5; ++k)
            store->AddStat(S("statistic_" + std::to_string(i)), S("form_" + std::to_string(k)), 10 * i + k);
    for (const char* table : {"distance", "points", "coins"})
        for (int k = 0; k < Game::HighScoreTable::kMaxEntries; ++k)
            store->AddHighScore(S(table), S("Player"), k + 1, 1000.0f - float(k) * 10.0f);
    for (int d = 0; d < 4; ++d)
        store->AddDevice(S("DEVICE-" + std::to_string(d) + "-0123456789ABCDEF"));

    Game::AppManagerStatics& app = Game::AppManager::Statics();
    app.MainStore = store;
    app.MergedStore = store;
    app.LoadPending = false;
    fixture.store = store;
    return fixture;
}

// The facade's save at a state change: one change makes the store dirty.
void BM_SaveAllThroughTheFileStore(benchmark::State& state)
{
    Fixture& f = Build();
    mrt::String* key = S("item_state_0");
    int64_t bytes = 0;
    int32_t value = 0;
    for (auto _ : state)
    {
        f.store->SetInt(key, ++value);
        Game::AppManager::SaveAll();
        if (f.store->Changes != 0)
        {
            state.SkipWithError("the save failed");
            break;
        }
    }
    bytes = int64_t(fs::file_size(f.folder + "/" + Game::ToUtf8(f.store->Name) + ".sav"));
    state.counters["file_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_SaveAllThroughTheFileStore)->Unit(benchmark::kMicrosecond);

// The same bytes written with fwrite over one file: no serializing, no sync,
// no rename.
void BM_FwriteTheSameBytes(benchmark::State& state)
{
    Fixture& f = Build();
    Game::AppManager::SaveAll();
    f.store->SetInt(S("item_state_0"), 1);
    Game::AppManager::SaveAll();
    const std::string saved = f.folder + "/" + Game::ToUtf8(f.store->Name) + ".sav";
    std::string data;
    {
        FILE* in = std::fopen(saved.c_str(), "rb");
        char buffer[4096];
        size_t n;
        while (in != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            data.append(buffer, n);
        if (in != nullptr)
            std::fclose(in);
    }
    const std::string path = f.folder + "/plain.bin";
    for (auto _ : state)
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(data.data(), 1, data.size(), out) != data.size())
        {
            state.SkipWithError("fwrite failed");
            if (out != nullptr)
                std::fclose(out);
            break;
        }
        std::fclose(out);
    }
    state.counters["file_bytes"] = double(data.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_FwriteTheSameBytes)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!fixture.folder.empty())
        fs::remove_all(fixture.folder);
    return 0;
}
