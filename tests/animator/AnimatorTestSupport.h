#pragma once
// Animator fixtures: the avatar and controller asset classes registered for
// the tests, the class hooks and message tables, a time manager, and
// controller assets built from the test builders: a generic controller whose
// clip drives transform curves and float properties of a hierarchy.
#include "RigAsset.h"
#include "animation/GenericAnimationBinding.h"
#include "animator/Animator.h"
#include "animator/AnimatorAssets.h"
#include "animator/AnimatorManager.h"
#include "animator/gaitwork/NameHash.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include "tests/scene/ManagerTestSupport.h"
#include <memory>
#include <string>
#include <vector>

namespace animatortest
{
class AnimatorTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a transform (and the listed components), under parent.
    Quarn::GameObject& MakeObject(const char* name, Transform* parent = nullptr);
    Transform& TransformOf(Quarn::GameObject& object) { return *object.GetTransformPtr(); }
    Animator& AddAnimator(Quarn::GameObject& object);
    RuntimeAnimatorController& MakeController(RigAsset& asset);
    Avatar& MakeAvatar(const gaitwork::AvatarConstant* constant);
    // Moves the clock one frame and runs the frame steps of the animators
    // (controller, then output).
    void Frame(double seconds = 0.1);

    TimeManager* m_Time = nullptr;
};
} // namespace animatortest
