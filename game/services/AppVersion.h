#pragma once
// The application's build version for the interface (the version label, the
// version a popup shows, once-per-version prompts): the native helper
// publishes the bundle's build version as the player preference
// "app_version", and the first read caches it. An empty read is not kept, so
// the next read asks again.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct AppVersionStatics
{
    mrt::String* Cached;
};

struct AppVersion : mrt::Object
{
    static AppVersionStatics& Statics();
    static mrt::String* Get();
    // Publishes the build version again; the cached value stays.
    static void Refresh();
    // The fixed version label of this build.
    static mrt::String* get_Label();
};
} // namespace Game
