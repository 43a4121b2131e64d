#include "files/LoadSceneOperation.h"
#include "core/log/LogOutput.h"
#include "core/threads/Thread.h"
#include "files/AssetBundleManager.h"
#include "files/PreloadData.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GarbageCollector.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "serialize/DataFaults.h"
#include "serialize/PersistentManager.h"

namespace
{
SceneIntegrationSteps g_SceneIntegration = {};

void AdvanceSubstanceLoadGeneration()
{
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->IncrementEpoch();
}

LoadProgress MakeProgress(std::atomic<float>* output, float total, LoadedIDQueue& queue)
{
    LoadProgress progress;
    progress.progress = output;
    progress.scale = 0.9f;
    progress.totalItems = total;
    progress.processedItems = 0.0f;
    progress.userData = &queue;
    progress.callback = &LoadOperation::QueueForTimeSlicedIntegration;
    return progress;
}

// Pushes every ID the persistent manager holds as loaded on the thread.
void CollectBeingLoaded(LoadedIDQueue& queue)
{
    std::vector<int> ids;
    GetPersistentManager()->CollectObjectsBeingLoaded(ids);
    for (int id : ids)
        queue.Push(id);
}
} // namespace

// ---------------------------------------------------------------------------
// LoadOperation

LoadOperation::LoadOperation() : m_InstanceIDs(kMemFile), m_Queue(kMemFile) {}

LoadOperation::~LoadOperation() {}

void LoadOperation::SetInstanceIDs(const int* instanceIDs, int count)
{
    m_InstanceIDs.assign(instanceIDs, instanceIDs + count);
}

void LoadOperation::QueueForTimeSlicedIntegration(Object* object, void* queue)
{
    const int classID = object->GetClassID();
    if (IsDerivedFromClassID(classID, ClassID::AnimationClip) || IsDerivedFromClassID(classID, ClassID::Texture) ||
        IsDerivedFromClassID(classID, ClassID::Mesh))
        static_cast<LoadedIDQueue*>(queue)->Push(object->GetInstanceID());
}

void LoadOperation::PerformOnLoadingThread()
{
    AdvanceSubstanceLoadGeneration();
    LoadProgress progress = MakeProgress(&m_Progress, float(m_InstanceIDs.size()), m_Queue);
    PersistentManager& manager = *GetPersistentManager();
    manager.Lock();
    manager.LoadObjectsOnWorker(m_InstanceIDs.data(), int(m_InstanceIDs.size()), progress);
    CollectBeingLoaded(m_Queue);
    manager.Unlock();
    m_InstanceIDs.clear_dealloc();
    m_Progress = 1.0f;
}

bool LoadOperation::IntegrateWithinBudget(int budgetMilliseconds)
{
    if (m_Queue.GetQueuedBytes() == 0)
    {
        SubstanceSystem* substances = GetSubstanceSystem();
        return substances == nullptr || substances->IsIdle();
    }
    PersistentManager& manager = *GetPersistentManager();
    Mutex& integration = manager.GetIntegrationMutex();
    if (!integration.TryLock())
        return false;
    // The budget is measured on the engine's real clock: the wall clock, or
    // on virtual time the host's clock, which stands still within a frame.
    // A virtual-time run thus integrates all that is queued in one step and
    // reaches its loaded scenes at the same frames on any machine. The clock
    // is read once a small batch of objects (most integrate in a microsecond
    // or two, where a read of the clock costs a tenth of that): a step
    // overshoots its budget by at most the objects of one batch.
    const double start = TimeManager::GetRealtimeClock();
    for (int integrated = 0;; ++integrated)
    {
        if (integrated % kObjectsPerBudgetCheck == 0 &&
            (TimeManager::GetRealtimeClock() - start) * 1000.0 >= double(budgetMilliseconds))
            break;
        int32_t id = 0;
        if (!m_Queue.Pop(id))
        {
            integration.Unlock();
            return false;
        }
        manager.IntegrateOneLoadedObject(id); // releases the integration mutex
        if (!integration.TryLock())
            return false;
    }
    integration.Unlock();
    return false;
}

void LoadOperation::CompleteOnMainThread()
{
    Texture2D::ProcessPendingList();
    m_Queue.Reset();
}

// ---------------------------------------------------------------------------
// LoadSceneOperation

LoadSceneOperation::LoadSceneOperation(const std::string& scenePath, const std::string& assetPath, int levelIndex,
                                       int mode, bool mustCompleteNextFrame)
    : m_PreloadIDs(kMemFile), m_LevelIndex(levelIndex), m_ScenePath(scenePath), m_AssetPath(assetPath), m_LoadMode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame), m_AfterLoadQueue(kMemFile)
{
}

void LoadSceneOperation::PerformOnLoadingThread()
{
    AdvanceSubstanceLoadGeneration();
    PersistentManager& manager = *GetPersistentManager();

    if (!m_AssetPath.empty())
    {
        const int id = manager.InstanceIDForPathAndLocalID(m_AssetPath.c_str(), 1);
        Object* object = nullptr;
        {
            ObjectCreationLock lock;
            object = FindObjectInInstanceIDMap(id);
        }
        if (object == nullptr)
            object = manager.LoadObjectInternal(id);
        if (object != nullptr && object->IsDerivedFromClassID(ClassID::PreloadData))
        {
            PreloadData& preload = *static_cast<PreloadData*>(object);
            std::vector<int> ids;
            for (const PPtr<Object>& asset : preload.m_Assets)
                ids.push_back(asset.GetInstanceID());
            GetAssetBundleManager().CollectPreloadData(preload.m_Dependencies, ids, false);
            m_PreloadIDs.assign(ids.data(), ids.data() + ids.size());
        }
    }

    // A scene load reads nearly every object of its file: the bytes are
    // asked for whole as the file opens.
    if (!m_ScenePath.empty())
        manager.StartReadingWholeFile(m_ScenePath.c_str());
    const std::string error = manager.ReportLoadError(m_ScenePath.c_str());
    if (!error.empty())
    {
        ReportError(LogModeError, 83, "%s", error.c_str());
        NoteDataFault(m_ScenePath.c_str(), "could not be loaded");
    }

    // The local IDs to load, in file order, and the places in that list of
    // the loaded objects that are not objects of the scene (assets), which
    // are few: a list of the scene's places would be as long as the file.
    std::vector<int64_t> loadList;
    std::vector<size_t> assetPositions;
    if (!m_ScenePath.empty())
    {
        manager.Lock();
        std::vector<int> classIDs;
        manager.GetObjectsInFile(m_ScenePath.c_str(), loadList, &classIDs);
        // What a class's objects are to the load: skipped, loaded, or loaded
        // as objects of the scene. A scene's objects come in a few classes
        // in turn: the last two classes' answers are kept.
        enum Role { kSkipped, kLoaded, kSceneObject };
        const auto roleOf = [this](int classID) {
            if (IsDerivedFromClassID(classID, ClassID::GlobalGameManager))
                return kSkipped;
            if (m_LoadMode == kLoadAdditive && IsDerivedFromClassID(classID, ClassID::LevelGameManager) &&
                classID != 157 && classID != 196)
                return kSkipped;
            if (!IsDerivedFromClassID(classID, ClassID::Material) && classID != 213 &&
                !IsDerivedFromClassID(classID, ClassID::AnimationClip) && !IsDerivedFromClassID(classID, ClassID::Texture) &&
                !IsDerivedFromClassID(classID, ClassID::Mesh))
                return kSceneObject;
            return kLoaded;
        };
        std::pair<int, Role> recent[2] = {{classIDs.empty() ? 0 : classIDs[0], kSkipped}, {0, kSkipped}};
        if (!classIDs.empty())
            recent[0].second = roleOf(classIDs[0]);
        recent[1] = recent[0];
        // The list keeps what is loaded, in place.
        size_t kept = 0;
        for (size_t i = 0; i < loadList.size(); ++i)
        {
            const int classID = classIDs[i];
            if (classID != recent[0].first)
            {
                std::swap(recent[0], recent[1]);
                if (classID != recent[0].first)
                    recent[0] = {classID, roleOf(classID)};
            }
            const Role role = recent[0].second;
            if (role == kSkipped)
                continue;
            if (role == kLoaded)
                assetPositions.push_back(kept);
            loadList[kept++] = loadList[i];
        }
        loadList.resize(kept);
        manager.Unlock();
    }

    LoadProgress progress = MakeProgress(&m_Progress, float(loadList.size() + m_PreloadIDs.size()), m_Queue);
    manager.LoadObjectsOnWorker(m_PreloadIDs.data(), int(m_PreloadIDs.size()), progress);
    std::vector<int64_t> assetIDs;
    std::vector<int> assetInstanceIDs;
    if (!m_AssetPath.empty())
        manager.LoadWholeFileOnWorker(m_AssetPath.c_str(), assetIDs, assetInstanceIDs, -1, false, progress);
    CollectBeingLoaded(m_Queue);

    manager.Lock();
    if (!m_ScenePath.empty())
    {
        std::vector<int> sceneInstanceIDs(loadList.size(), 0);
        manager.LoadWholeFileOnWorker(m_ScenePath.c_str(), loadList, sceneInstanceIDs, int(loadList.size()), true, progress);
        // The scene's objects: the list without the assets' places.
        size_t kept = 0;
        size_t nextAsset = 0;
        for (size_t i = 0; i < sceneInstanceIDs.size(); ++i)
        {
            if (nextAsset < assetPositions.size() && assetPositions[nextAsset] == i)
            {
                ++nextAsset;
                continue;
            }
            sceneInstanceIDs[kept++] = sceneInstanceIDs[i];
        }
        manager.MoveLoadedObjectsToQueueByID(sceneInstanceIDs.data(), int(kept), m_AfterLoadQueue);
    }
    CollectBeingLoaded(m_Queue);
    if (!m_ScenePath.empty() && !manager.HasMemoryFile(m_ScenePath.c_str()))
        manager.UnloadFile(m_ScenePath.c_str());
    if (!m_AssetPath.empty() && !manager.HasMemoryFile(m_AssetPath.c_str()))
        manager.UnloadFile(m_AssetPath.c_str());
    manager.Unlock();
    m_Progress = 0.9f;
}

void LoadSceneOperation::CompleteOnMainThread()
{
    LoadOperation::CompleteOnMainThread();
    switch (m_LoadMode)
    {
    case kLoadLevel:
        if (g_SceneIntegration.levelLoaded != nullptr)
            g_SceneIntegration.levelLoaded(m_LevelIndex, m_ScenePath, m_AfterLoadQueue);
        break;
    case kLoadAdditive:
        if (g_SceneIntegration.additiveLevel != nullptr)
            g_SceneIntegration.additiveLevel(m_ScenePath, m_AfterLoadQueue, m_LoadMode);
        break;
    case kLoadFirstScene:
        if (g_SceneIntegration.firstLevel != nullptr)
            g_SceneIntegration.firstLevel(m_AfterLoadQueue);
        break;
    default:
        break;
    }
    // The scene's managers are registered: a synchronous load first lets go
    // of every free temporary render texture, then every load applies the
    // current quality level again.
    if (m_MustCompleteNextFrame)
        if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
            buffers->GarbageCollect(0);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings();
    m_PreloadIDs.clear_dealloc();
    m_AfterLoadQueue.Clear();
    m_Queue.Reset();
    m_Progress = 1.0f;
}

// ---------------------------------------------------------------------------
// UnloadUnusedAssetsOperation

void UnloadUnusedAssetsOperation::PerformOnLoadingThread()
{
    GetPersistentManager()->UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::CompleteOnMainThread()
{
    UnloadUnusedAssets(m_IncludeManagedObjects);
    m_Progress = 1.0f;
}

// ---------------------------------------------------------------------------

void SetSceneIntegrationSteps(const SceneIntegrationSteps& steps)
{
    g_SceneIntegration = steps;
}

LoadSceneOperation* LoadLevelAsync(const std::string& scenePath, const std::string& assetPath, int levelIndex, int mode,
                                   bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = new LoadSceneOperation(scenePath, assetPath, levelIndex, mode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    if (mode == LoadSceneOperation::kLoadLevel)
    {
        UnloadUnusedAssetsOperation* unload = new UnloadUnusedAssetsOperation(true);
        GetPreloadManager().AddToQueue(unload);
        unload->Release();
    }
    return operation;
}
