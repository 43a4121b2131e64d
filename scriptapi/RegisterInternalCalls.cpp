#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/math/MathBindings.h"
#include "scripting/Coroutine.h"
#include "scripting/ScriptingRuntime.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
    ScriptingRegisterInternalCall("QuarnEngine.Coroutine::ReleaseCoroutine",
                                  reinterpret_cast<const void*>(&ReleaseCoroutineFromManaged));
}
