/*
 * Gives tests a view into a CpuWorker: each getter locks m_Lock, copies what it needs out of the
 * WorkerState and returns the copy, so a result stays stable while the update thread moves on. The
 * getters see only what executed commands have done, so a test that has just queued work calls
 * FlushCommands before it reads. The two switches at the end work the other way, making the
 * manager turn down requests.
 */
#include "platform/enlighten/EnlightenTesting.h"
#include "platform/enlighten/EnlightenWorker.h"

namespace Enlighten
{
namespace Testing
{
namespace
{
// The caller must hold m_Lock, because the table and the counters are read in place. Entries come
// out in table order, which InsertSorted keeps ascending by GUID. GetSolverState() is dereferenced
// unchecked: the EnqueueAdd calls turn away objects without a state.
template<class T>
std::vector<ObjectInfo> List(const GuidTable<T>& table)
{
    std::vector<ObjectInfo> result;
    for (const auto& e : table)
        result.push_back(ObjectInfo{e.first, e.second->GetEnvironmentGuid(), e.second->GetSolverState()->m_UpdateCounter});
    return result;
}
} // namespace

std::vector<ObjectInfo> GetSystems(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return List(worker.GetState().m_Systems);
}

std::vector<ObjectInfo> GetProbeSets(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return List(worker.GetState().m_ProbeSets);
}

std::vector<ObjectInfo> GetCubeMaps(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return List(worker.GetState().m_CubeMaps);
}

// Counts objects that were removed or replaced but not yet released. Removing one known system
// gives 1 once the command has run, and 0 again after ReleaseHeldObjects.
size_t GetHeldObjectCount(CpuWorker& worker)
{
    WorkerState& s = worker.GetState();
    std::lock_guard<std::mutex> guard(s.m_Lock);
    return s.m_HeldSystems.size() + s.m_HeldProbeSets.size() + s.m_HeldCubeMaps.size();
}

size_t GetLightCount(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_Lights.size();
}

bool GetLight(CpuWorker& worker, const Geo::GeoGuid& guid, InputLight& light)
{
    WorkerState& s = worker.GetState();
    std::lock_guard<std::mutex> guard(s.m_Lock);
    auto it = s.m_Lights.find(guid);
    if (it == s.m_Lights.end())
        return false;
    // This is the light as EnqueueUpdateLight stored it: m_FalloffTable is null, and m_Enabled
    // already combines the enabled and visible arguments. On a miss the caller's light is left
    // untouched.
    light = it->second.m_Light;
    return true;
}

bool HasEnvironment(CpuWorker& worker, const Geo::GeoGuid& guid)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_Environments.count(guid) != 0;
}

bool GetEnvironment(CpuWorker& worker, const Geo::GeoGuid& guid, int32_t& resolution, std::vector<float>& buffer)
{
    WorkerState& s = worker.GetState();
    std::lock_guard<std::mutex> guard(s.m_Lock);
    auto it = s.m_Environments.find(guid);
    if (it == s.m_Environments.end())
        return false;
    resolution = it->second.m_Resolution;
    buffer = it->second.m_Buffer;
    return true;
}

bool GetWorkerProperties(CpuWorker& worker, UpdateManagerWorkerProperties& properties)
{
    WorkerState& s = worker.GetState();
    std::lock_guard<std::mutex> guard(s.m_Lock);
    if (!s.m_HasWorkerProperties)
        return false;
    properties = s.m_WorkerProperties;
    return true;
}

bool GetSystemAlbedoData(CpuWorker& worker, const Geo::GeoGuid& guid, SystemAlbedoData& data)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    // FindSystem takes no lock itself, so the guard above must cover both the lookup and the copy.
    BaseSystem* system = worker.FindSystem(guid);
    if (system == nullptr)
        return false;
    data = system->GetAlbedoData();
    return true;
}

uint64_t GetUpdateCount(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_UpdateCount;
}

uint64_t GetSolveCount(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_SolveCount;
}

// ReleaseHeldObjectsAndResetWorker sets this and the two counters above back to zero, so compare
// values only between resets.
uint64_t GetSolvedObjectCount(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_SolvedObjects;
}

std::vector<std::string> GetCommandLog(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_Log;
}

// Clearing just before an action, then flushing and reading the log, isolates the commands of that
// action.
void ClearCommandLog(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    worker.GetState().m_Log.clear();
}

std::vector<std::string> GetMessages(CpuWorker& worker)
{
    std::lock_guard<std::mutex> guard(worker.GetState().m_Lock);
    return worker.GetState().m_Messages;
}

// Both switches are atomic stores made without m_Lock. They are tested when a request is made, so
// commands already queued still run.
void SetRefuseWorkerProperties(CpuWorker& worker, bool refuse) { worker.GetState().m_RefuseWorkerProperties.store(refuse); }
void SetRefuseAdditions(CpuWorker& worker, bool refuse) { worker.GetState().m_RefuseAdditions.store(refuse); }
} // namespace Testing
} // namespace Enlighten
