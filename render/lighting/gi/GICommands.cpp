/*
 * Carries parameter changes to the lighting kit as command objects. Each typed sender turns its
 * Hash128 keys into GUIDs, pairs the target's GUID with the setter to call and its argument, and
 * passes the command to SendGICommand, which queues it or runs it at once. A queued setter takes
 * effect later, on the update thread.
 */
#include "render/lighting/gi/GICommands.h"

void SendGICommand(Enlighten::IUpdateManager* manager, const Enlighten::Command& command)
{
    if (manager == nullptr)
        return;
    Enlighten::CpuWorker* worker = manager->GetWorker();
    if (worker->IsUpdateThreadRunning())
    {
        worker->EnqueueCommand(command);
        // Set after the command is queued, so that the woken thread finds it there.
        worker->SetWakeEvent(1);
    }
    else
    {
        worker->ExecuteCommand(command);
    }
}

void SendSystemEnvironment(Enlighten::IUpdateManager* manager, const Hash128& system, const Hash128& environment)
{
    SendGICommand(manager, Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(
                               ToGeoGuid(system), &Enlighten::BaseSystem::SetEnvironmentGuid, ToGeoGuid(environment)));
}

void SendProbeSetEnvironment(Enlighten::IUpdateManager* manager, const Hash128& probeSet, const Hash128& environment)
{
    SendGICommand(manager, Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(
                               ToGeoGuid(probeSet), &Enlighten::BaseProbeSet::SetEnvironmentGuid,
                               ToGeoGuid(environment)));
}

void SendCubeMapEnvironment(Enlighten::IUpdateManager* manager, const Hash128& cubeMap, const Hash128& environment)
{
    SendGICommand(manager, Enlighten::SetParameterCommand<Enlighten::BaseCubeMap, Geo::GeoGuid>(
                               ToGeoGuid(cubeMap), &Enlighten::BaseCubeMap::SetEnvironmentGuid,
                               ToGeoGuid(environment)));
}

// The record holds bare pointers and the command may wait in the queue, so both buffers must stay
// allocated after this call returns.
void SendSystemAlbedoData(Enlighten::IUpdateManager* manager, const Hash128& system,
                          const Enlighten::SystemAlbedoData& data)
{
    SendGICommand(manager, Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
                               ToGeoGuid(system), &Enlighten::BaseSystem::SetAlbedoData, data));
}

Enlighten::SystemAlbedoData MakeSystemAlbedoData(const uint8_t* albedo, const uint8_t* emissive)
{
    Enlighten::SystemAlbedoData data;
    data.m_Reserved = 0;
    data.m_AlbedoData = albedo;
    data.m_EmissiveData = emissive;
    // Exponent field 0x85 gives 2^6 and fraction 0x420000 gives 1.515625, so the value is 64 x
    // 1.515625 = 97. The memcpy stores exactly these bits.
    const uint32_t bits = 0x42C20000u; // 97.0f
    std::memcpy(&data.m_EmissiveScale, &bits, sizeof bits);
    return data;
}
