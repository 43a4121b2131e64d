#pragma once
// The game's binding to the platform's cloud key-value store plugin.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct ICloudBinding : mrt::Object
{
    // Asks the store to synchronise with the cloud.
    static void Synchronize();
};
} // namespace Game
