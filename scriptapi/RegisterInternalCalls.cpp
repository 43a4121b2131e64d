#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scriptapi/core/ValueHolderAttribute.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/math/AnimationCurve.h"
#include "scriptapi/math/Gradient.h"
#include "scriptapi/math/MathBindings.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    QuarnEngine::LinkValueHolderAttribute();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
    RegisterMonoBehaviourInternalCalls();
    RegisterAnimationCurveInternalCalls();
    RegisterGradientInternalCalls();
    RegisterRectOffsetInternalCalls();
    RegisterGUIStyleInternalCalls();
}
