#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/math/MathBindings.h"
#include "scripting/ScriptingRuntime.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
}
