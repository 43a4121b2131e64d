#pragma once
#include "scene/GlobalGameManager.h"

// Calls scheduled for fixed points of the frame.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the delayed calls.
//
// Only the scheduling entry and the accessor that object destruction uses are
// declared here so far; the delayed calls themselves (the call records, Update,
// cancelling, clearing) come with the manager's own implementation, which also
// replaces the placeholder definitions in DelayedCallManager.cpp.

// A delayed call gets the object it belongs to and its user data; the clean-up
// releases the user data once the call is finished or dropped.
typedef void DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);

class DelayedCallManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
public:
    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Schedules callback for the object with the instance ID after delay
    // seconds (mode bits choose the clock and the run points; a repeat rate of
    // 0 runs once).
    void ScheduleCall(DelayedCall* callback, int instanceID, void* userData, CleanupUserData* cleanup, int mode,
                      float delay, float repeatRate);
};

// The manager in manager-table slot 8, or null when there is none.
DelayedCallManager* GetDelayedCallManagerPtr();
