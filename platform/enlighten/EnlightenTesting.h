#pragma once
#include "platform/enlighten/EnlightenUpdateManager.h"
#include <cstdint>
#include <string>
#include <vector>

// Inspection of an update manager's worker, for tests: what it holds, the
// commands it executed, and switches that make it refuse requests. Every call
// takes the worker's lock, so it may be made while the update thread runs.
namespace Enlighten
{
namespace Testing
{
struct ObjectInfo
{
    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_Environment;
    int32_t m_UpdateCounter;
};

// In GUID order.
std::vector<ObjectInfo> GetSystems(CpuWorker& worker);
std::vector<ObjectInfo> GetProbeSets(CpuWorker& worker);
std::vector<ObjectInfo> GetCubeMaps(CpuWorker& worker);
size_t GetHeldObjectCount(CpuWorker& worker);

size_t GetLightCount(CpuWorker& worker);
bool GetLight(CpuWorker& worker, const Geo::GeoGuid& guid, InputLight& light);
bool HasEnvironment(CpuWorker& worker, const Geo::GeoGuid& guid);
bool GetEnvironment(CpuWorker& worker, const Geo::GeoGuid& guid, int32_t& resolution, std::vector<float>& buffer);
// False while none has been set.
bool GetWorkerProperties(CpuWorker& worker, UpdateManagerWorkerProperties& properties);
bool GetSystemAlbedoData(CpuWorker& worker, const Geo::GeoGuid& guid, SystemAlbedoData& data);

// Update calls made, solve passes run by the update thread, objects solved.
uint64_t GetUpdateCount(CpuWorker& worker);
uint64_t GetSolveCount(CpuWorker& worker);
uint64_t GetSolvedObjectCount(CpuWorker& worker);

// Names of the commands executed, in order ("UpdateCommand" for a solve pass).
std::vector<std::string> GetCommandLog(CpuWorker& worker);
void ClearCommandLog(CpuWorker& worker);
// Messages the kit reported (such as an incompatible cube-map texture).
std::vector<std::string> GetMessages(CpuWorker& worker);

void SetRefuseWorkerProperties(CpuWorker& worker, bool refuse);
void SetRefuseAdditions(CpuWorker& worker, bool refuse);
} // namespace Testing
} // namespace Enlighten
