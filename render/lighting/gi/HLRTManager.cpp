/*
 * Creates the GI update manager together with the worker threads it runs on. The settings give a
 * CPU percentage, which converts to a thread count; the thread group is made from that count, its
 * pointer goes into the properties record, and the manager is constructed from the record. Objects
 * are placed in memory from the kit's allocator, and a failed allocation comes back as null.
 */
#include "render/lighting/gi/HLRTManager.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/HLRTThreadGroup.h"
#include <new>

Enlighten::CpuSystem* HLRTManager::CreateSystem()
{
    void* memory = Geo::AllocAligned(sizeof(AtlasedSystem), 8, "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem() : nullptr;
}

HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties)
{
    // The block is requested with 8-byte alignment, so a member needing more must stop the build
    // here rather than end up misaligned.
    static_assert(alignof(HLRTManager) <= 8, "the manager fits an 8-byte aligned block");
    void* memory = Geo::AllocAligned(sizeof(HLRTManager), 8, "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

int ComputeEnlightenThreadCount(int processorCount, float usagePercent)
{
    float fraction = usagePercent / 100.0f;
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    // The cast drops the fraction: 6 processors at 25 percent give 1.5 and so 1 thread, while 8 at
    // 25 percent give 2.
    int count = static_cast<int>(static_cast<float>(processorCount) * fraction);
    if (count > processorCount)
        count = processorCount;
    // Zero processors or zero usage still gives one worker, since a group without workers would
    // run no tasks.
    return count < 2 ? 1 : count;
}

float GetEnlightenRuntimeCPUUsage()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? float(settings->m_RuntimeCPUUsage) : 25.0f;
}

Enlighten::UpdateManagerProperties MakeHLRTManagerProperties(Enlighten::IGpuTextureAllocator* textureAllocator,
                                                             Enlighten::IThreadGroup* threadGroup)
{
    Enlighten::UpdateManagerProperties properties;
    properties.m_GpuTextureAllocator = textureAllocator;
    properties.m_Reserved0 = 0;
    properties.m_IrradianceOutputFormat = 6;
    properties.m_CubemapOutputFormat = 6;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_Reserved1 = 4;
    properties.m_Reserved2 = 0;
    properties.m_FixedInputLightingWorkspaceSize = 0;
    properties.m_StatsProfile = nullptr;
    properties.m_ThreadGroup = threadGroup;
    // Without a limiter here, the manager is given no early-stop object through this record.
    properties.m_Limiter = nullptr;
    properties.m_ThreadCreationCommand = nullptr;
    properties.m_WorkerThreadAffinity = ~0ull;
    properties.m_Reserved3 = 0;
    properties.m_EntireProbeSetSolver = false;
    return properties;
}

HLRTManager* CreateHLRTManagerWithThreads(int threadCount, Enlighten::IGpuTextureAllocator* textureAllocator)
{
    // The group comes first because the properties carry its pointer.
    HLRTThreadGroup* group = CreateHLRTThreadGroup(threadCount);
    if (group == nullptr)
        return nullptr;
    HLRTManager* manager = CreateHLRTManager(MakeHLRTManagerProperties(textureAllocator, group));
    // No manager exists to take ownership of the group, so it is released here.
    if (manager == nullptr)
        ReleaseHLRTThreadGroup(group);
    return manager;
}
