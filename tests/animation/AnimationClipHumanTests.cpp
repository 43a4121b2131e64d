// Whether a clip animates humanoid channels.
#include "AnimationTestSupport.h"
#include "animator/Animator.h"
#include <initializer_list>

using animtest::AnimationTest;

namespace
{
class AnimationClipHumanTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as the clips come from it.
        AnimationTest::SetUp();
        // The Animator's class initialisation builds the channel names.
        Animator::InitializeClass();
    }

    // Adds a single key of value 1 at time 0; the tests vary only the attribute and the class.
    void AddCurve(AnimationClip* clip, const char* attribute, int classID)
    {
        FloatCurve curve;
        curve.attribute = attribute;
        curve.classID = classID;
        curve.curve.AddKey(Keyframe(0.0f, 1.0f));
        clip->m_FloatCurves.push_back(curve);
    }
};

TEST_F(AnimationClipHumanTest, OnlyGoalMuscleOrFingerCurvesOfTheAnimatorMakeAClipHuman)
{
    AnimationClip* clip = Produce<AnimationClip>();
    EXPECT_FALSE(clip->IsHumanMotion());
    for (const char* name : {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
                             "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"})
        AddCurve(clip, name, ClassID::Animator);
    AddCurve(clip, "Speed", ClassID::Animator);      // a parameter, no channel
    AddCurve(clip, "Jaw Close", ClassID::Transform); // a channel name on another class
    EXPECT_FALSE(clip->IsHumanMotion());
    // The same name was just ignored on Transform, so the class ID alone makes the difference. The
    // answer must also follow curves added after an earlier query.
    AddCurve(clip, "Jaw Close", ClassID::Animator);
    EXPECT_TRUE(clip->IsHumanMotion());

    // A fresh clip, so the foot goal curve has to make it human by itself.
    AnimationClip* goal = Produce<AnimationClip>();
    AddCurve(goal, "LeftFootT.x", ClassID::Animator);
    EXPECT_TRUE(goal->IsHumanMotion());
}
} // namespace
