#pragma once
// The game's binding to the platform's cloud key-value store plugin.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct ICloudBinding : mrt::Object
{
    // Asks the store to synchronise with the cloud.
    static void Synchronize();
    // Whether the cloud document store holds the file downloaded (asking
    // starts the download of one that is not).
    static bool IsDownloaded(mrt::String* name);
};
} // namespace Game
