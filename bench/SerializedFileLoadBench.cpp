// Loading a serialized file of 10,000 small objects (5,000 game objects, each
// with its transform): the whole file read into preallocated IDs and
// integrated (instance-ID map, AfterLoad) on the calling thread; the same
// file as a scene end to end through the preload manager's loading thread
// (additive load, the main thread stepping without sleeps until it is
// complete); and reading the same file's bytes with fread. Compare
// items_per_second (objects per second) and bytes_per_second (MB/s).
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/FileSystem.h"
#include "files/LoadSceneOperation.h"
#include "files/PreloadManager.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "shell/player/RegisterAllClasses.h"
#include "bench/BenchEngine.h"
#include <benchmark/benchmark.h>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const int kGameObjectCount = 5000;

// Starts the engine once and writes the file once; answers its path.
const std::string& BenchFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    StartBenchEngine();
    CreateFileSystem();

    path = (std::filesystem::temp_directory_path() / "quarn-bench-10000.assets").string();
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    std::vector<Object*> made;
    Transform* root = nullptr;
    for (int i = 0; i < kGameObjectCount; ++i)
    {
        Quarn::GameObject* go = static_cast<Quarn::GameObject*>(
            ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->SetName(("object" + std::to_string(i)).c_str());
        Transform* transform =
            static_cast<Transform*>(ProduceObject(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetToDefaults();
        go->AttachComponent(*transform);
        if (root == nullptr)
            root = transform;
        else
            transform->SetParent(root);
        writer.AddObject(*go, 2 * i + 1);
        writer.AddObject(*transform, 2 * i + 2);
        made.push_back(go);
        made.push_back(transform);
    }
    if (!writer.WriteToFile(path.c_str()))
        std::fprintf(stderr, "could not write %s\n", path.c_str());
    for (Object* object : made)
        DestroySingleObject(object);
    return path;
}

int64_t FileSize(const std::string& path)
{
    return int64_t(std::filesystem::file_size(path));
}

void BM_LoadWholeFile(benchmark::State& state)
{
    const std::string& path = BenchFile();
    std::vector<int64_t> localIDs;
    std::vector<int> instanceIDs;
    for (auto _ : state)
    {
        CreatePersistentManager();
        LoadProgress progress;
        GetPersistentManager()->LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, true, progress);
        GetPersistentManager()->IntegrateLoadedObjects();
        state.PauseTiming();
        for (int id : instanceIDs)
            DestroySingleObject(FindObjectInInstanceIDMap(id));
        CleanupPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(2 * kGameObjectCount));
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_LoadWholeFile)->Unit(benchmark::kMillisecond);

void BM_LoadSceneThroughPreloadThread(benchmark::State& state)
{
    const std::string& path = BenchFile();
    for (auto _ : state)
    {
        CreatePersistentManager();
        LoadSceneOperation* operation = LoadLevelAsync(path, "", -1, LoadSceneOperation::kLoadAdditive, false);
        PreloadManager& preload = GetPreloadManager();
        while (preload.IsLoadingOrQueued())
            preload.RunOneStep(PreloadManager::kDraining);
        operation->Release();
        state.PauseTiming();
        std::vector<Object*> loaded;
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end(); ++it)
            if (it->first > 0)
                loaded.push_back(it->second);
        for (Object* object : loaded)
            DestroySingleObject(object);
        CleanupPersistentManager();
        state.ResumeTiming();
    }
    CleanupPreloadManager();
    state.SetItemsProcessed(state.iterations() * int64_t(2 * kGameObjectCount));
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_LoadSceneThroughPreloadThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FreadSameFile(benchmark::State& state)
{
    const std::string& path = BenchFile();
    std::vector<char> buffer(size_t(FileSize(path)));
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        const size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(2 * kGameObjectCount));
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_FreadSameFile)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
