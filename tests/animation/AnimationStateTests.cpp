/*
 * Checks how a single animation state moves its time, wraps it, fires events, fades and stops. The
 * states are local objects set up by hand and stepped by passing global times to UpdateTime, so
 * each step is the difference from the time before. The component is only the one UpdateTime has
 * to be given; it does not own the states. Events fired during a step are collected by the base
 * fixture and read with TakeFired, which also empties the list for the next check.
 */
#include "AnimationTestSupport.h"
#include <cmath>
#include <limits>

using animtest::AnimationTest;

namespace
{
// Gives every test a fresh component and a shortcut to a running state.
class AnimationStateTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the component is produced in the environment it
        // prepares.
        AnimationTest::SetUp();
        m_Component = Produce<Animation>();
    }

    // A playing state (weight 1) of the clip whose last update was at time 0.
    void Start(AnimationState& state, AnimationClip* clip, int wrapMode)
    {
        // The last argument is the time of the last update. With 0 there, a first UpdateTime to
        // 1.5 is a step of 1.5 s.
        state.Init(clip->GetName(), clip, wrapMode, false, 0.0);
        state.SetEnabled(true);
        state.SetWeightImmediate(false, 1.0f);
    }

    Animation* m_Component = nullptr;
};

TEST_F(AnimationStateTest, WrapTimeCoversEveryModeAndEmptyRanges)
{
    // Loop takes off whole lengths: 5 in a range of 2 leaves 1, and -0.5 comes round to 1.5.
    // Ping-pong repeats after twice the length: 3 is one past the stop and so back at 1, and 4.5
    // is 0.5 into the next round. With a start of 1, the time 0.5 lies half a second before it and
    // bounces to 1.5.
    const struct
    {
        float start, stop;
        int mode;
        float t, expected;
    } cases[] = {
        {0.0f, 2.0f, kWrapModeLoop, 0.5f, 0.5f},         // inside: unchanged in any mode
        {0.0f, 2.0f, kWrapModeOnce, -1.0f, 0.0f},        // clamped below
        {0.0f, 2.0f, kWrapModeClampForever, 3.0f, 2.0f}, // clamped above
        {0.0f, 2.0f, kWrapModeLoop, 5.0f, 1.0f},
        {0.0f, 2.0f, kWrapModeLoop, -0.5f, 1.5f},
        {0.0f, 2.0f, kWrapModePingPong, 3.0f, 1.0f},  // on the way back
        {0.0f, 2.0f, kWrapModePingPong, 4.5f, 0.5f},  // forward again
        {1.0f, 3.0f, kWrapModePingPong, 0.5f, 1.5f},  // bounced at the start
        {0.0f, 2.0f, kWrapModeDefault, 7.0f, 7.0f},   // default: unchanged
        {0.0f, 2.0f, 3, 7.0f, 7.0f},                  // unknown: unchanged
        // A range without length holds its start, never dividing by zero.
        {2.0f, 2.0f, kWrapModeDefault, 5.0f, 2.0f},
        {2.0f, 2.0f, kWrapModeOnce, 5.0f, 2.0f},
        {2.0f, 2.0f, kWrapModeLoop, 5.0f, 2.0f},
        {2.0f, 2.0f, kWrapModePingPong, -5.0f, 2.0f},
        {2.0f, 2.0f, kWrapModeClampForever, 5.0f, 2.0f},
    };
    // All rows share one assertion, so the message carries the row's values to tell which one
    // failed.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(WrapTime({c.start, c.stop}, c.mode, c.t), c.expected)
            << "range (" << c.start << ", " << c.stop << ") mode " << c.mode << " t " << c.t;
}

TEST_F(AnimationStateTest, OnceModeStopsAtTheEndKeepingTheClampedTime)
{
    AnimationClip* clip = MakeClip("Grow", 0.0f, 2.0f);
    AnimationState state;
    Start(state, clip, kWrapModeOnce);
    EXPECT_FALSE(state.UpdateTime(*m_Component, 1.5));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
    // UpdateTime answers true in the step that stops the state. The step to 2.5 passes the stop at
    // 2, so time and weight are reset to 0 and only the saved time keeps the place, clamped to 2.0
    // and not 2.5.
    EXPECT_TRUE(state.UpdateTime(*m_Component, 2.5));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetSavedWrappedTime(), 2.0f);
}

TEST_F(AnimationStateTest, DefaultModeFadesOutBeforeTheEndAndStopsWhenTheWeightReachesZero)
{
    AnimationClip* clip = MakeClip("Wave", 0.0f, 2.0f);
    AnimationState state;
    Start(state, clip, kWrapModeDefault);
    // With a stop at 2 and a length of 1, the fade-out is due at 1.0. The state therefore ends
    // before the clip does.
    state.SetFadeOutLength(1.0f);
    EXPECT_FALSE(state.UpdateTime(*m_Component, 0.5)); // 0.5 s before the fade-out
    EXPECT_EQ(state.GetWeight(), 1.0f);
    // At 1.5 the fade has run 0.5 s (overshoot) + 1.0 s (the step) of 1 s: done.
    EXPECT_TRUE(state.UpdateTime(*m_Component, 1.5));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
}

TEST_F(AnimationStateTest, LoopWrapsForwardFiringEventsOnBothSidesOfTheWrap)
{
    AnimationClip* clip = MakeClip("Spin", 0.0f, 1.0f, {0.0f, 0.05f, 0.5f, 0.95f, 1.0f});
    AnimationState state;
    Start(state, clip, kWrapModeLoop);
    // From 0.9 a step of 0.2 reaches 1.1, which wraps to 0.1. Events at the stop and at the start
    // both fire, although they are the same place in the loop.
    state.SetTime(0.9f);
    EXPECT_FALSE(state.UpdateTime(*m_Component, 0.2));
    EXPECT_NEAR(state.GetWrappedTime(), 0.1f, 1e-5f);
    EXPECT_EQ(TakeFired(), (std::vector<float>{0.95f, 1.0f, 0.0f, 0.05f}));
}

TEST_F(AnimationStateTest, LoopWrapsBackwardFiringEventsDownToTheStartThenFromTheLast)
{
    AnimationClip* clip = MakeClip("Spin", 0.0f, 1.0f, {0.0f, 0.05f, 0.5f, 0.95f, 1.0f});
    AnimationState state;
    Start(state, clip, kWrapModeLoop);
    // Runs the state backward: 0.1 less 0.2 is -0.1, which wraps to 0.9. Events fire in the order
    // passed, so the list goes down to 0.0 and continues from 1.0.
    state.SetSpeed(-1.0f);
    state.SetTime(0.1f);
    state.UpdateTime(*m_Component, 0.2);
    EXPECT_NEAR(state.GetWrappedTime(), 0.9f, 1e-5f);
    EXPECT_EQ(TakeFired(), (std::vector<float>{0.05f, 0.0f, 1.0f, 0.95f}));
}

TEST_F(AnimationStateTest, PingPongBouncesAtTheStopSkippingTheEventAtTheBounce)
{
    AnimationClip* clip = MakeClip("Sway", 0.0f, 1.0f, {0.5f, 0.92f, 0.97f, 1.0f});
    AnimationState state;
    Start(state, clip, kWrapModePingPong);
    // The step of 0.2 goes 0.1 up to the stop and 0.1 back to 0.9. The two events near the stop
    // fire once each way, the one at the stop only once.
    state.SetTime(0.9f);
    state.UpdateTime(*m_Component, 0.2);
    EXPECT_NEAR(state.GetWrappedTime(), 0.9f, 1e-5f);
    EXPECT_EQ(TakeFired(), (std::vector<float>{0.92f, 0.97f, 1.0f, 0.97f, 0.92f}));
    // The next leg goes on backward from the cursor.
    state.UpdateTime(*m_Component, 0.7);
    EXPECT_NEAR(state.GetWrappedTime(), 0.4f, 1e-5f);
    EXPECT_EQ(TakeFired(), (std::vector<float>{0.5f}));
}

TEST_F(AnimationStateTest, AnEmptyRangeHoldsItsStartInTheLoopingModes)
{
    // Start and stop are both 2, so there is no length to wrap by; the state stays at 2 and goes
    // on playing.
    AnimationClip* clip = MakeClip("Pose", 2.0f, 2.0f, {2.0f});
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        AnimationState state;
        Start(state, clip, mode);
        state.UpdateTime(*m_Component, 0.5);
        state.UpdateTime(*m_Component, 1.0);
        EXPECT_EQ(state.GetWrappedTime(), 2.0f) << mode;
        EXPECT_TRUE(state.IsEnabled()) << mode;
    }
}

TEST_F(AnimationStateTest, AnUnknownWrapModeIsReportedOnEveryUpdateAndFollowsTheTime)
{
    AnimationClip* clip = MakeClip("Odd", 0.0f, 1.0f);
    AnimationState state;
    Start(state, clip, 3);
    // Cleared after the start, so that only messages from the two updates are counted.
    scenetest::ClearLog();
    state.UpdateTime(*m_Component, 0.75);
    state.UpdateTime(*m_Component, 1.5);
    EXPECT_EQ(scenetest::CountLog("Unknown wrapMode"), 2);
    // The clip stops at 1, yet the wrapped time is 1.5: without a known mode it is neither clamped
    // nor wrapped.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
    EXPECT_FLOAT_EQ(float(state.GetTime()), 1.5f);
}

TEST_F(AnimationStateTest, SetTimeWrapsByTheModeAndReseeksTheEventCursor)
{
    AnimationClip* clip = MakeClip("Run", 0.0f, 2.0f, {0.5f, 1.2f});
    AnimationState state;
    Start(state, clip, kWrapModeLoop);
    state.UpdateTime(*m_Component, 0.6); // fires 0.5, the cursor moves to 1.2
    EXPECT_EQ(TakeFired(), (std::vector<float>{0.5f}));
    // The time itself stays 5.0 and only the wrapped time is brought into the range, to 1.0. The
    // event cursor is merely marked as out of date here, and the next update looks up its place.
    state.SetTime(5.0f);
    EXPECT_EQ(state.GetTime(), 5.0);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.0f);
    EXPECT_EQ(state.GetFlags() & AnimationState::kCursorMask, uint32_t(AnimationState::kCursorReseek));
    // From the new place the next event is found again: 1.2 fires.
    state.UpdateTime(*m_Component, 0.9);
    EXPECT_EQ(TakeFired(), (std::vector<float>{1.2f}));
}

TEST_F(AnimationStateTest, FadesKeepTheFasterSpeedSnapAtTheTargetAndCompleteOnlyPastIt)
{
    AnimationClip* clip = MakeClip("Fade", 0.0f, 1.0f);
    AnimationState state;
    state.Init("Fade", clip, kWrapModeLoop, false, 0.0);
    // A slower fade to the same target keeps the running speed.
    state.StartFade(false, 1.0f, 0.1f);
    state.StartFade(false, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 10.0f);
    // A fade to the current weight completes on the next positive step.
    state.SetWeightImmediate(false, 0.4f);
    state.StartFade(false, 0.4f, 1.0f);
    // There is no distance to divide by the length, so a fixed high speed stands in and the fade
    // ends at once.
    EXPECT_EQ(state.GetFadeSpeed(), 100000.0f);
    // False means the state was not stopped; the fade itself is over, as the cleared flag shows.
    EXPECT_FALSE(state.StepFade(false, 0.01f));
    EXPECT_EQ(state.GetFlags() & AnimationState::kFading, 0u);
    EXPECT_EQ(state.GetWeight(), 0.4f);
    // A downward fade that lands exactly on its target is still running.
    state.SetWeightImmediate(false, 1.0f);
    // The speed is 2 per second, so the step of 0.5 s lands exactly on 0. The flag is cleared only
    // by the further step of 0.1.
    state.StartFade(false, 0.0f, 0.5f);
    state.StepFade(false, 0.5f);
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_NE(state.GetFlags() & AnimationState::kFading, 0u);
    state.StepFade(false, 0.1f);
    EXPECT_EQ(state.GetFlags() & AnimationState::kFading, 0u);
    EXPECT_EQ(state.GetWeight(), 0.0f);
    // A fade that stops the state when done saves the wrapped time.
    state.SetEnabled(true);
    state.SetTime(0.25f);
    // The first argument asks for the state to be stopped when the fade ends, and StepFade reports
    // that stop with true.
    state.StartFade(true, 0.0f, 0.1f);
    EXPECT_TRUE(state.StepFade(false, 1.0f));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetSavedWrappedTime(), 0.25f);
}

TEST_F(AnimationStateTest, EnablingAfterTenSecondsOffDoesNotAdvanceTheTime)
{
    // Installed before the states start, because enabling a state takes the current time from it.
    TimeManager& time = InstallTimeManager();
    AnimationClip* clip = MakeClip("Idle", 0.0f, 100.0f);
    AnimationState paused;
    AnimationState running;
    Start(paused, clip, kWrapModeLoop);
    Start(running, clip, kWrapModeLoop);
    paused.SetEnabled(false);
    const double before = time.GetCurTime();
    for (int i = 0; i < 40; ++i)
        AdvanceFrame(time, 0.25);
    ASSERT_NEAR(time.GetCurTime() - before, 10.0, 1e-6);
    // Enabling sets the last update to the present time, so the ten seconds spent off are not part
    // of the next step. The second state stayed on and gets all ten in one step.
    paused.SetEnabled(true);
    paused.UpdateTime(*m_Component, time.GetCurTime());
    running.UpdateTime(*m_Component, time.GetCurTime());
    EXPECT_EQ(paused.GetTime(), 0.0);
    EXPECT_NEAR(running.GetTime(), 10.0, 1e-5);
}

TEST_F(AnimationStateTest, AClipThatGoesAwayLeavesItsStatesWithoutAClip)
{
    AnimationClip* clip = MakeClip("Gone", 0.0f, 1.0f, {0.5f});
    AnimationState state;
    state.Init("Gone", clip, kWrapModeLoop, false, 0.0);
    // Clears the marks left by Init, so that the rebind mark checked below can only come from the
    // reload.
    state.ClearStateDirty();
    EXPECT_NE(state.GetFlags() & AnimationState::kHasEvents, 0u);
    // A reload refreshes the range.
    clip->m_FloatCurves[0].curve.AddKey(Keyframe(3.0f, 0.0f));
    clip->AfterLoad(0);
    EXPECT_EQ(state.GetClipRange(), std::make_pair(0.0f, 3.0f));
    EXPECT_EQ(state.GetStateDirty(), uint32_t(AnimationState::kRebind));
    // The state is linked into the clip's list through its node. On destruction the clip clears
    // the pointer, the event flag and the link, so the state outlives it without a dangling
    // pointer.
    Destroy(clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_EQ(state.GetFlags() & AnimationState::kHasEvents, 0u);
    EXPECT_FALSE(state.GetClipNode().IsInList());
}
} // namespace
