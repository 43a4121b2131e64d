/*
 * Keeps the installed job function in one file-local pointer, null until set.
 */
#include "animator/IAnimation.h"

namespace
{
JobFunc* g_AnimatedPoseJob = nullptr;
}

JobFunc* GetAnimatedPoseJobFunction()
{
    return g_AnimatedPoseJob;
}

void SetAnimatedPoseJobFunction(JobFunc* function)
{
    g_AnimatedPoseJob = function;
}
