/*
 * Ties the animation module to engine start-up and clean-up: registration only stores the
 * callbacks, and Initialize and Cleanup later set and clear the pose job and the interface.
 */
#include "animation/AnimationModule.h"
#include "animator/Animator.h"
#include "animator/GaitworkAnimation.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/ModuleInterfaces.h"
#include "playerservices/ModuleInterfaces.h"

void RegisterModule_Animation()
{
    AddModuleCallback(kModuleSecondStartupGroup, &AnimationModule::EmptyStep);
    AddModuleCallback(kModuleStartupGroup, &AnimationModule::Initialize);
    AddModuleCallback(kModuleCleanupGroup, &AnimationModule::Cleanup);
}

namespace AnimationModule
{
void EmptyStep() {}

void Initialize()
{
    SetAnimatedPoseJobFunction(&Animator::ComputeAnimatedPose);
    // An interface that is already published stays, and no second object is created.
    if (GetIAnimation() == nullptr)
        SetIAnimation(QuarnNew<GaitworkAnimation>(kMemAnimation));
}

void Cleanup()
{
    SetAnimatedPoseJobFunction(nullptr);
    IAnimation* animation = GetIAnimation();
    // The interface is unpublished before its object is deleted.
    SetIAnimation(nullptr);
    if (animation != nullptr)
        QuarnDelete(static_cast<GaitworkAnimation*>(animation), kMemAnimation);
}
} // namespace AnimationModule
