#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scriptapi/core/ValueHolderAttribute.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/math/MathBindings.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    QuarnEngine::LinkValueHolderAttribute();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
    RegisterMonoBehaviourInternalCalls();
    RegisterApplicationInternalCalls();
    RegisterAsyncOperationInternalCalls();
}
