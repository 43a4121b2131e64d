#pragma once
#include "core/memory/DynamicArray.h"
#include "files/LoadedIDQueue.h"
#include "files/PreloadManager.h"
#include "serialize/AfterLoadQueue.h"
#include <string>

class Object;

// Reads objects on the loading thread and integrates the large ones (clips,
// textures, meshes) on the main thread a few milliseconds at a time, on the
// engine's real clock (TimeManager::GetRealtimeClock), while the rest still
// loads.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void SetInstanceIDs(const int* instanceIDs, int count);
    void PerformOnLoadingThread() override;
    // Integrates queued objects until the budget has passed on the real
    // clock, which is read before each batch of kObjectsPerBudgetCheck.
    bool IntegrateWithinBudget(int budgetMilliseconds) override;
    void CompleteOnMainThread() override;
    static constexpr int kObjectsPerBudgetCheck = 8;

    LoadedIDQueue& GetLoadedIDQueue() { return m_Queue; }

    // The per-object callback of the loads: queues clips, textures and meshes
    // for time-sliced integration.
    static void QueueForTimeSlicedIntegration(Object* object, void* queue);

protected:
    dynamic_array<int32_t> m_InstanceIDs;
    LoadedIDQueue m_Queue;
};

// The player's level completion: the steps that take a loaded scene's objects
// into the running game, one per load mode. The player installs them at
// static initialisation; a program built without the player has none, and
// its scene loads end once the objects are read.
struct SceneIntegrationSteps
{
    // Mode 0: the scene replaces the current one.
    void (*levelLoaded)(int levelIndex, const std::string& levelName, AfterLoadQueue& queue);
    // Mode 1: the scene joins the current one.
    void (*additiveLevel)(const std::string& levelName, AfterLoadQueue& queue, int mode);
    // Mode 2: the first scene.
    void (*firstLevel)(AfterLoadQueue& queue);
};
void SetSceneIntegrationSteps(const SceneIntegrationSteps& steps);

// Loads a scene file with its shared asset file and preload table and hands
// the scene's objects to the player's level completion. Modes: 0 replacing
// the current scene, 1 additive, 2 the first scene; others load and do nothing.
class LoadSceneOperation : public LoadOperation
{
public:
    enum { kLoadLevel = 0, kLoadAdditive = 1, kLoadFirstScene = 2 };

    LoadSceneOperation(const std::string& scenePath, const std::string& assetPath, int levelIndex, int mode,
                       bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool RequiresImmediateCompletion() override { return m_MustCompleteNextFrame; }
    void PerformOnLoadingThread() override;
    void CompleteOnMainThread() override;

    const std::string& GetScenePath() const { return m_ScenePath; }
    const std::string& GetAssetPath() const { return m_AssetPath; }
    int GetLevelIndex() const { return m_LevelIndex; }
    int GetLoadMode() const { return m_LoadMode; }
    const dynamic_array<int32_t>& GetPreloadIDs() const { return m_PreloadIDs; }

private:
    bool m_AllowSceneActivation = true;
    dynamic_array<int32_t> m_PreloadIDs;
    int m_LevelIndex;
    std::string m_ScenePath;
    std::string m_AssetPath;
    int m_LoadMode;
    bool m_MustCompleteNextFrame;
    AfterLoadQueue m_AfterLoadQueue;
};

// Follows a scene load that replaces the current scene: closes unused files
// on the loading thread, then unloads unused assets on the main thread. The
// loading thread starts nothing else until that is done.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeManagedObjects) : m_IncludeManagedObjects(includeManagedObjects) {}
    void PerformOnLoadingThread() override;
    void CompleteOnMainThread() override;
    bool LetsLoadingThreadContinue() override { return false; }

private:
    bool m_IncludeManagedObjects;
};

// Queues a scene load (and, in mode 0, an unused-asset unload behind it).
// The caller owns the returned reference.
LoadSceneOperation* LoadLevelAsync(const std::string& scenePath, const std::string& assetPath, int levelIndex, int mode,
                                   bool mustCompleteNextFrame);
