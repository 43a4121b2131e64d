#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/math/MathBindings.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
    RegisterMonoBehaviourInternalCalls();
}
