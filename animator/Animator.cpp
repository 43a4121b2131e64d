#include "animator/Animator.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/StateMachine.h"

void Animator::InitializeClass()
{
    gaitwork::InitMuscleCurveNames();
    gaitwork::RegisterStateConstantRenames();
}
