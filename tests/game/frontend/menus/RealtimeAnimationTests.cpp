// The real-time animation: its show and hide clips advance on the real
// clock, so they finish while the game's time scale is 0, and the object
// goes out at the end of the hide clip.
#include "MenuTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationState.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/RealtimeAnimation.h"

namespace menutest
{
namespace
{
class RealtimeAnimationTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        ::Animation::InitializeClass();
        Quarn::GameObject& object = Track(CreateGameObjectWithComponents("Popup", "Transform", "Animation", nullptr));
        object.Activate();
        m_Object = &object;
        ::Animation* animation = object.QueryComponent<::Animation>();
        animation->m_Animations.push_back(PPtr<AnimationClip>(MakeClip(GameLiterals::kShowClipName, 1.0f)));
        animation->m_Animations.push_back(PPtr<AnimationClip>(MakeClip(GameLiterals::kHideClipName, 0.5f)));
        m_Popup = Script<RealtimeAnimation>(object);
        QE::Time::set_timeScale(0.0f);
    }
    void TearDown() override
    {
        QE::Time::set_timeScale(1.0f);
        RealtimeAnimation::Statics().instance = nullptr;
        MenuTest::TearDown();
        ::Animation::CleanupClass();
    }
    // A legacy clip of the given length.
    AnimationClip* MakeClip(const char* name, float length)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        clip->SetName(name);
        clip->m_Legacy = true;
        FloatCurve curve;
        curve.attribute = "m_Value";
        curve.curve.AddKey(Keyframe(0.0f, 0.0f));
        curve.curve.AddKey(Keyframe(length, 1.0f));
        clip->m_FloatCurves.push_back(curve);
        clip->AfterLoad(0);
        return clip;
    }
    // Gives a clip a curve of the popup's local x position from one value to
    // another over its length.
    static void MoveX(AnimationClip* clip, float from, float to)
    {
        FloatCurve x;
        x.path = "";
        x.classID = ClassID::Transform;
        x.attribute = "m_LocalPosition.x";
        x.curve.AddKey(Keyframe(0.0f, from));
        x.curve.AddKey(Keyframe(clip->GetRange().second, to));
        clip->m_FloatCurves.push_back(x);
        clip->AfterLoad(0);
    }
    float X() const { return m_Object->GetTransformPtr()->GetLocalPosition().x; }
    bool Active() const { return m_Object->IsSelfActive(); }
    float StateTime() const { return m_Popup->state != nullptr ? m_Popup->state->get_time() : -1.0f; }

    Quarn::GameObject* m_Object = nullptr;
    RealtimeAnimation* m_Popup = nullptr;
};

TEST_F(RealtimeAnimationTest, ClipsRunOnTheRealClockWhileTheTimeScaleIsZero)
{
    RunFrame();
    EXPECT_EQ(RealtimeAnimation::get_Instance(), m_Popup);
    EXPECT_FALSE(Active()) << "the start message switches the object off";

    m_Popup->Show();
    EXPECT_TRUE(Active());
    EXPECT_TRUE(m_Popup->shown);
    EXPECT_EQ(StateTime(), 0.0f);
    RunFrame(0.25);
    EXPECT_FLOAT_EQ(StateTime(), 0.25f);
    RunFrame(0.25);
    RunFrame(0.25);
    RunFrame(0.25);
    EXPECT_NEAR(StateTime(), 1.0f, 1e-5f) << "the real clock's float steps may leave it a hair short";
    RunFrame(0.25);
    EXPECT_EQ(m_Popup->state, nullptr) << "the show clip is over";
    EXPECT_TRUE(Active());
    m_Popup->Show();
    EXPECT_EQ(m_Popup->state, nullptr) << "a second show changes nothing";

    m_Popup->Hide();
    EXPECT_FALSE(m_Popup->shown);
    RunFrame(0.25);
    EXPECT_TRUE(Active());
    RunFrame(0.5);
    EXPECT_FALSE(Active()) << "out at the end of the hide clip";
    EXPECT_EQ(m_Popup->state, nullptr);
}

TEST_F(RealtimeAnimationTest, AShowDuringTheHideClipRestartsTheShowClip)
{
    RunFrame();
    m_Popup->Show();
    for (int i = 0; i < 5; ++i)
        RunFrame(0.25);
    m_Popup->Hide();
    RunFrame(0.25);
    m_Popup->Show();
    EXPECT_EQ(StateTime(), 0.0f);
    for (int i = 0; i < 6; ++i)
        RunFrame(0.25);
    EXPECT_TRUE(Active());
    EXPECT_EQ(m_Popup->state, nullptr);
}
// Through the player loop the animation's frame step samples the clips that
// the script moves on the real clock: the popup slides through the show clip
// while the time scale is 0 and stops where the hide clip leaves it when
// the object goes out.
TEST_F(RealtimeAnimationTest, ThePopupMovesThroughTheShowClipAndRestsAfterTheHideClip)
{
    ::Animation* animation = m_Object->QueryComponent<::Animation>();
    MoveX(animation->m_Animations[0].DereferenceChecked(), 0.0f, 8.0f);
    MoveX(animation->m_Animations[1].DereferenceChecked(), 8.0f, 12.0f);
    RunFrame();
    m_Popup->Show();
    EXPECT_NEAR(X(), 0.0f, 1e-4f);
    RunFrame(0.25);
    // Keys with flat slopes: the curve eases, 8 x (3t^2 - 2t^3) at t = 0.25.
    EXPECT_NEAR(X(), 1.25f, 0.05f);
    const float quarter = X();
    RunFrame(0.25);
    EXPECT_GT(X(), quarter);
    EXPECT_NEAR(X(), 4.0f, 0.05f);
    for (int i = 0; i < 3; ++i)
        RunFrame(0.25);
    EXPECT_EQ(m_Popup->state, nullptr);

    m_Popup->Hide();
    EXPECT_NEAR(X(), 8.0f, 1e-4f);
    RunFrame(0.25);
    EXPECT_GT(X(), 8.0f);
    RunFrame(0.25);
    RunFrame(0.25);
    EXPECT_FALSE(Active());
    const float rest = X();
    EXPECT_GT(rest, 8.0f);
    EXPECT_LE(rest, 12.0f + 1e-4f);
    RunFrame(0.25);
    EXPECT_EQ(X(), rest);
}
} // namespace
} // namespace menutest
