#pragma once
#include "core/utility/Hash128.h"
#include <cstring>
#include "platform/enlighten/EnlightenUpdateManager.h"

// Commands the GI runtime sends to the kit, and the rule that sends them.
//
// Queue or execute: when the kit's update thread runs, a command is copied
// into the worker's queue and the wake-up event is set, so the update thread
// executes it in order with the other commands and updates; otherwise it runs
// at once on the calling thread. This is safe because the kit starts and
// stops its update thread only on the thread that owns the update manager
// (in its update and release calls), which is the thread sending commands:
// the answer to "is it running" cannot change between the test and the send.

inline Geo::GeoGuid ToGeoGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    static_assert(sizeof guid == sizeof hash.hashData.bytes, "a GUID is a 128-bit hash");
    std::memcpy(&guid, hash.hashData.bytes, sizeof guid);
    return guid;
}

inline Hash128 ToHash128(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.hashData.bytes, &guid, sizeof guid);
    return hash;
}

// The queue-or-execute rule for any command; nothing without a manager.
void SendGICommand(Enlighten::IUpdateManager* manager, const Enlighten::Command& command);

// The object takes its environment lighting from the environment.
void SendSystemEnvironment(Enlighten::IUpdateManager* manager, const Hash128& system, const Hash128& environment);
void SendProbeSetEnvironment(Enlighten::IUpdateManager* manager, const Hash128& probeSet, const Hash128& environment);
void SendCubeMapEnvironment(Enlighten::IUpdateManager* manager, const Hash128& cubeMap, const Hash128& environment);
// The system takes these albedo and emission buffers (MakeSystemAlbedoData).
void SendSystemAlbedoData(Enlighten::IUpdateManager* manager, const Hash128& system,
                          const Enlighten::SystemAlbedoData& data);

// The record as the engine fills it: the buffers (w x h texels of 4 bytes)
// with emissive scale 97.
Enlighten::SystemAlbedoData MakeSystemAlbedoData(const uint8_t* albedo, const uint8_t* emissive);
