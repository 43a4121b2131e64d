/*
 * Answers the managed memory-size query with a constant: the wrapper goes through the
 * internal-call slot to a native that never reads its argument, so a null object gives 0 too.
 */
#include "scriptapi/app/Profiler.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace icall
{
int32_t Profiler_GetRuntimeMemorySize(QuarnEngine::Object*) { return 0; }
} // namespace icall

namespace QuarnEngine
{
int32_t Profiler::GetRuntimeMemorySize(QuarnEngine::Object* object) { return QUARN_ICALL(Profiler_GetRuntimeMemorySize)(object); }

MRT_CLASS(Profiler, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Profiler")
{
    c.Method<&Profiler::GetRuntimeMemorySize>("GetRuntimeMemorySize");
}
} // namespace QuarnEngine

void RegisterProfilerInternalCalls() { QUARN_PROFILER_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
