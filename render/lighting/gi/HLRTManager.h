#pragma once
#include "platform/enlighten/EnlightenUpdateManager.h"

// The engine's update manager: the kit's multithreaded CPU update manager
// whose system factory makes AtlasedSystem objects.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties, nullptr) {}

protected:
    // An AtlasedSystem in the kit's memory (tag "AtlasedSystem"), or null.
    Enlighten::CpuSystem* CreateSystem() override;
};

// Creates the manager in the kit's memory (tag "HLRTManager (properties)");
// null when the kit's allocator fails.
HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties);

// The worker-thread count for a processor count and a CPU usage in percent:
// processors x clamp(usage / 100, 0, 1) truncated, at most the processor
// count, and at least 1.
int ComputeEnlightenThreadCount(int processorCount, float usagePercent);

// The CPU usage of the GI runtime: the lightmap settings' runtime CPU usage,
// or 25 when there are none.
float GetEnlightenRuntimeCPUUsage();

// The properties record for a new update manager with the thread group and
// the texture allocator.
Enlighten::UpdateManagerProperties MakeHLRTManagerProperties(Enlighten::IGpuTextureAllocator* textureAllocator,
                                                             Enlighten::IThreadGroup* threadGroup);

// The creation sequence: a thread group of threadCount workers, the
// properties, the manager. The manager owns the group from then on; when the
// manager cannot be made the group is released and null returned.
HLRTManager* CreateHLRTManagerWithThreads(int threadCount, Enlighten::IGpuTextureAllocator* textureAllocator);
