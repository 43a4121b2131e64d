#pragma once
// The profiler query of the scripting API: this player does not measure the
// run-time memory of objects, so the size of every object is 0. Entries:
// native, full name.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_PROFILER_INTERNAL_CALLS(X)                                                                               \
    X(Profiler_GetRuntimeMemorySize, "QuarnEngine.Profiler::GetRuntimeMemorySize(QuarnEngine.Object)")

namespace icall
{
int32_t Profiler_GetRuntimeMemorySize(QuarnEngine::Object* object);
} // namespace icall

QUARN_PROFILER_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

namespace QuarnEngine
{
struct Profiler : mrt::Object
{
    static int32_t GetRuntimeMemorySize(QuarnEngine::Object* object);
};
} // namespace QuarnEngine

void RegisterProfilerInternalCalls();
