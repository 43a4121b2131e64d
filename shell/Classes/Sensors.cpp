/*
 * Holds one process-wide atomic flag, starting false, so threads can read and set it without a
 * lock.
 */
#include "shell/Classes/Sensors.h"
#include <atomic>

namespace
{
std::atomic<bool> g_GyroscopeFeature{false};
}

bool IsGyroscopeFeatureEnabled()
{
    return g_GyroscopeFeature.load();
}

void SetGyroscopeFeatureEnabled(bool enabled)
{
    g_GyroscopeFeature.store(enabled);
}
