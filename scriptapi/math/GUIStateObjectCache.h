#pragma once
// QuarnEngine.GUIStateObjectCache: one state object per GUI control ID. The
// map is created at class initialisation and never cleared; an entry is
// replaced when another type is asked for under its ID.
#include "platform/runtime/Mrt.h"

namespace QuarnEngine
{
struct GUIStateObjectCache : mrt::Object
{
    // The object stored under id when its run-time type is exactly t; otherwise
    // a new instance of t (parameterless constructor), stored under id.
    static mrt::Object* Lookup(mrt::SystemType* t, int32_t controlID);
    static void StaticConstructor();
};
} // namespace QuarnEngine
