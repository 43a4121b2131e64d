#pragma once
// The scene benchmarks' hierarchy (bench/BenchScene.h) as a scene file:
// written without type trees by a child process (so that the loads run in a
// process whose heaps have never held these objects), loaded through the
// asynchronous additive level load until every object is live and active.
#include "bench/BenchEngine.h"
#include "bench/BenchScene.h"
#include "files/FileSystem.h"
#include "files/LoadSceneOperation.h"
#include "files/PreloadManager.h"
#include "scene/ObjectRegistry.h"
#include "serialize/SerializedFileWriter.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Every object of the scene: the game objects and their transforms.
const int kBenchSceneFileObjects = 2 * kBenchSceneGameObjects;

// Writes the scene to the path in a child process; false (with a line) when
// it could not.
inline bool WriteBenchSceneFile(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        StartBenchEngine();
        CreateFileSystem();
        std::vector<Quarn::GameObject*> made = BuildBenchScene();
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        int64_t pathID = 1;
        for (Quarn::GameObject* go : made)
        {
            writer.AddObject(*go, pathID++);
            writer.AddObject(*go->GetTransformPtr(), pathID++);
        }
        _exit(writer.WriteToFile(path.c_str()) ? 0 : 1);
    }
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The objects read from files (positive instance IDs).
inline std::vector<Object*> LoadedBenchObjects()
{
    std::vector<Object*> loaded;
    for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end(); ++it)
        if (it->first > 0)
            loaded.push_back(it->second);
    return loaded;
}

// One asynchronous additive load of the file until every object is
// integrated and active; answers its time in seconds.
inline double LoadBenchSceneFile(const std::string& path)
{
    const auto t0 = std::chrono::steady_clock::now();
    LoadSceneOperation* operation = LoadLevelAsync(path, "", -1, LoadSceneOperation::kLoadAdditive, false);
    PreloadManager& preload = GetPreloadManager();
    while (preload.IsLoadingOrQueued())
        preload.RunOneStep(PreloadManager::kDraining);
    operation->Release();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Destroys what the loads made; answers whether it was the whole scene, every
// game object active.
inline bool DestroyLoadedBenchScene()
{
    std::vector<Object*> loaded = LoadedBenchObjects();
    int active = 0;
    for (Object* object : loaded)
        if (object->IsDerivedFromClassID(ClassID::GameObject) && static_cast<Quarn::GameObject*>(object)->IsActiveInHierarchy())
            ++active;
    for (Object* object : loaded)
        DestroySingleObject(object);
    return int(loaded.size()) == kBenchSceneFileObjects && active == kBenchSceneGameObjects;
}

// The path of the scene file the program's benchmarks load.
inline std::string& BenchSceneFilePath()
{
    static std::string path;
    return path;
}

// A benchmark program's main: writes the scene file (named with the stem and
// the process ID in the temporary folder), starts the engine, runs the
// benchmarks and removes the file.
inline int RunBenchSceneFileBenchmarks(int argc, char** argv, const char* stem)
{
    BenchSceneFilePath() =
        (std::filesystem::temp_directory_path() / (stem + std::to_string(getpid()) + ".level")).string();
    if (!WriteBenchSceneFile(BenchSceneFilePath()))
        return 1;
    StartBenchEngine();
    CreateFileSystem();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupPreloadManager();
    std::filesystem::remove(BenchSceneFilePath());
    return 0;
}
