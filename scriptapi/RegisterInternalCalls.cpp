#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/math/MathBindings.h"
#include "scripting/ScriptingRuntime.h"

void RegisterAllInternalCalls()
{
    RegisterMathInternalCalls();
}
