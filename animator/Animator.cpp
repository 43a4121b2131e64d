#include "animator/Animator.h"
#include "animator/gaitwork/MuscleCurveNames.h"

void Animator::InitializeClass()
{
    gaitwork::InitMuscleCurveNames();
}
