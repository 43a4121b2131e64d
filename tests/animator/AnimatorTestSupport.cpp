/*
 * Prepares a class registry, message tables and a clock for each test, then hands out game
 * objects, controllers and avatars by reference. SetUp has to finish before the helpers run,
 * because they create objects of the classes it registers and Frame dereferences the clock it
 * installs. Frame advances that clock before the manager steps, so both steps of a pass work with
 * the new frame's time.
 */
#include "AnimatorTestSupport.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"

using namespace gaitwork;
using namespace gaitworktest;

namespace animatortest
{
void AnimatorTest::SetUp()
{
    scenetest::ManagerTest::SetUp();
    RegisterAnimatorAssetClasses();
    BuildClassRegistry();
    CreateMessageDispatchTable();
    RunClassInitializers();
    BuildMessageDispatchTables();
    RunClassPostInitializers();
    Quarn::GameObject::InitializeClass();
    m_Time = &InstallTimeManager();
}

void AnimatorTest::TearDown() { scenetest::ManagerTest::TearDown(); }

Quarn::GameObject& AnimatorTest::MakeObject(const char* name, Transform* parent)
{
    Quarn::GameObject& object = CreateGameObjectWithComponents(name, "Transform", nullptr);
    if (parent != nullptr)
        object.GetTransformPtr()->SetParent(parent);
    return object;
}

Animator& AnimatorTest::AddAnimator(Quarn::GameObject& object)
{
    return *static_cast<Animator*>(::AddComponent(object, ClassID::Animator, nullptr, nullptr, nullptr));
}

RuntimeAnimatorController& AnimatorTest::MakeController(RigAsset& asset)
{
    RuntimeAnimatorController* controller = Produce<RuntimeAnimatorController>();
    Forget(controller);
    controller->SetConstants(asset.controller, &asset.bindings);
    return *controller;
}

Avatar& AnimatorTest::MakeAvatar(const AvatarConstant* constant)
{
    Avatar* avatar = Produce<Avatar>();
    Forget(avatar);
    avatar->SetConstant(constant);
    return *avatar;
}

void AnimatorTest::Frame(double seconds)
{
    AdvanceFrame(*m_Time, seconds);
    // The manager is null after Animator::CleanupClass; a frame then only moves the clock.
    if (AnimatorManager* manager = AnimatorManager::Get())
    {
        manager->UpdateFrameController();
        manager->UpdateFrameOutput();
    }
}
} // namespace animatortest
