#pragma once
#include "core/utility/GlobalCallbacks.h"

// The device layer's two lists of module callbacks for the moment device
// resources have to be made again (a lost context, a new device): the first
// list runs before the second, so modules put the re-creation of their
// device data into the first and the dropping of what was built from it into
// the second. Both lists start empty. Main thread only.
CallbackArray<GlobalCallback>& GetGfxDeviceResourceResetCallbacks();
CallbackArray<GlobalCallback>& GetGfxDeviceResourceRebuiltCallbacks();

// Runs the first list, then the second.
void InvokeGfxDeviceResourceCallbacks();
