#pragma once
#include "platform/enlighten/EnlightenUpdateManager.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Internals of the update manager's worker, shared by its source files.
namespace Enlighten
{
struct LightRecord
{
    InputLight m_Light;
    LightFalloffTable m_Table;
    bool m_HasTable;
};

struct EnvironmentRecord
{
    int32_t m_Resolution = 0;
    std::vector<float> m_Buffer;
    // Order-2 spherical harmonics of the radiance, per channel.
    float m_SH[9][3] = {};
};

struct SystemState
{
    const RadSystemCore* m_Core = nullptr;
    const InputWorkspace* m_InputWorkspace = nullptr;
    const void* m_Visibility = nullptr;
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_AlbedoWidth = 0, m_AlbedoHeight = 0;
    int32_t m_UpdateCounter = -1;
    std::vector<float> m_Emission; // albedo texels x 3
    std::vector<float> m_Direct;   // output texels x 3: direct light and emission
    std::vector<float> m_DirectDirection; // output texels x 4: weighted direction, weight
    std::vector<uint8_t> m_Solved[2];
    std::vector<uint8_t> m_Ready[2];
    bool m_HasReady = false;
};

struct ProbeSetState
{
    const RadProbeSetCore* m_Core = nullptr;
    int32_t m_ProbeCount = 0;
    int32_t m_UpdateCounter = -1;
    bool m_Changed = true;
    std::vector<float> m_Direct; // 12 per probe
    std::vector<float> m_Solved;
    std::vector<float> m_Ready;
    bool m_HasReady = false;
};

struct CubeMapState
{
    const RadCubeMapCore* m_Core = nullptr;
    int32_t m_Resolution = 0;
    int32_t m_MipCount = 1;
    int32_t m_Format = kTextureFormatRgbm8;
    int32_t m_UpdateCounter = -1;
    bool m_Changed = true;
    std::vector<uint8_t> m_Solved; // faces one after the other, each with its mips
    std::vector<uint8_t> m_Ready;
    bool m_HasReady = false;
};

template<class T>
using GuidTable = std::vector<std::pair<Geo::GeoGuid, T*>>;

struct WorkerState
{
    explicit WorkerState(const UpdateManagerProperties& properties) : m_Properties(properties), m_Worker(this) {}

    UpdateManagerProperties m_Properties;
    CpuWorker m_Worker;

    // Guards everything below up to the queue: the update thread holds it
    // while it executes a command and while it publishes a solution; the
    // owning thread while it delivers or inspects.
    mutable std::mutex m_Lock;
    GuidTable<BaseSystem> m_Systems; // sorted by GUID
    GuidTable<BaseProbeSet> m_ProbeSets;
    GuidTable<BaseCubeMap> m_CubeMaps;
    std::vector<BaseSystem*> m_HeldSystems;
    std::vector<BaseProbeSet*> m_HeldProbeSets;
    std::vector<BaseCubeMap*> m_HeldCubeMaps;
    std::map<Geo::GeoGuid, LightRecord> m_Lights;
    std::map<Geo::GeoGuid, EnvironmentRecord> m_Environments;
    UpdateManagerWorkerProperties m_WorkerProperties{};
    bool m_HasWorkerProperties = false;
    std::vector<std::string> m_Log;
    std::vector<std::string> m_Messages;
    uint64_t m_UpdateCount = 0;
    uint64_t m_SolveCount = 0;
    uint64_t m_SolvedObjects = 0;
    std::atomic<bool> m_RefuseWorkerProperties{false};
    std::atomic<bool> m_RefuseAdditions{false};

    // The command queue and the update thread.
    std::mutex m_QueueLock;
    std::condition_variable m_Wake;
    std::deque<Command*> m_Queue;
    bool m_WakeEvent = false;
    bool m_Quit = false;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};

    void StartUpdateThread();
    void StopUpdateThread();
    void UpdateThreadMain();
    void RunCommand(const Command& command);
    void Solve();
    void MarkAllChanged();
    void DestroyAll();
};

template<class T>
T* FindInTable(const GuidTable<T>& table, const Geo::GeoGuid& guid)
{
    auto it = std::lower_bound(table.begin(), table.end(), guid,
                               [](const std::pair<Geo::GeoGuid, T*>& e, const Geo::GeoGuid& g) { return e.first < g; });
    return it != table.end() && it->first == guid ? it->second : nullptr;
}
} // namespace Enlighten
