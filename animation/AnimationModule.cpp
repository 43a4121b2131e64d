#include "animation/AnimationModule.h"
#include "animator/GaitworkAnimation.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/ModuleInterfaces.h"
#include "shell/player/ModuleInterfaces.h"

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
    // The animated-pose job comes with the animators' pose computation; no
    // skinned renderer binds a skeleton before it, so the entry stays empty.
    if (GetIAnimation() == nullptr)
        SetIAnimation(QuarnNew<GaitworkAnimation>(kMemAnimation));
}

void Cleanup()
{
    SetAnimatedPoseJobFunction(nullptr);
    IAnimation* animation = GetIAnimation();
    SetIAnimation(nullptr);
    if (animation != nullptr)
        QuarnDelete(static_cast<GaitworkAnimation*>(animation), kMemAnimation);
}
} // namespace AnimationModule
