#include "scene/DelayedCallManager.h"
#include "core/log/LogOutput.h"

// Placeholders until the delayed-call manager is built: there is no manager
// table yet, so no manager can be found, and a call that reaches ScheduleCall
// is refused with an error rather than dropped silently.

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return nullptr;
}

void DelayedCallManager::ScheduleCall(DelayedCall*, int instanceID, void* userData, CleanupUserData* cleanup, int, float,
                                      float)
{
    ReportError(LogModeError, __LINE__, "Delayed calls are not available: the call for instance %d was not scheduled",
                instanceID);
    if (cleanup != nullptr)
        cleanup(userData);
}
