#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scriptapi/core/ValueHolderAttribute.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/events/ApiObjectStack.h"
#include "scriptapi/events/ScriptEvent.h"
#include "scriptapi/math/MathBindings.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    QuarnEngine::LinkValueHolderAttribute();
    QuarnEngine::LinkScriptEventClasses();
    QuarnEngine::LinkApiObjectStackClasses();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
    RegisterMonoBehaviourInternalCalls();
}
