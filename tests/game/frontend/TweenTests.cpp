// Tweens run by the driver component through the frame harness: timing of
// iterations, ping-pong, delays, go-to, rewind and restart.
#include "TweenTestSupport.h"
#include <cmath>

namespace tweentest
{
// Handlers the tests hand to tweens: they count calls and can start more
// tweens from inside a pass.
struct Handlers : mrt::Object
{
    // The handlers are static and get only the tween, so their results go into static fields that
    // outlive a test. SetUp resets the count and the spawned tween, while a test that uses Spawn
    // must set spawnTarget itself.
    static int completions;
    static Tween* spawned;
    static QE::Transform* spawnTarget;
    static void Count(TweenBase*) { ++completions; }
    static void Spawn(TweenBase*)
    {
        ++completions;
        // This runs inside a pass, so the list of registered tweens grows while the driver is
        // working through it.
        spawned = TweenManager::To(spawnTarget, 1.0f, TweenConfig::New()->Position(V(5, 0, 0), false));
    }
};
int Handlers::completions = 0;
Tween* Handlers::spawned = nullptr;
QE::Transform* Handlers::spawnTarget = nullptr;

// Registering the methods by name is what lets Handler find them. A new handler needs an entry
// here as well.
MRT_CLASS(Handlers, mrt::Object, "Game.dll", "TweenTests", "Handlers")
{
    c.Method<&Handlers::Count>("Count", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&Handlers::Spawn>("Spawn", mrt::kMethodPublic | mrt::kMethodStatic);
}

inline TweenHandler* Handler(const char* name)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<Handlers>(), name, 1, 2);
    // The delegate has no target object because the methods are static.
    return static_cast<TweenHandler*>(mrt::DelegateNew(mrt::GetClass<TweenHandler>(), nullptr, method));
}

namespace
{
class TweenTiming : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        Handlers::completions = 0;
        Handlers::spawned = nullptr;
        m_Target = NewTarget("Target");
    }
    // A linear position tween from x 0 to x 1, so x shows the property time.
    Tween* Start(TweenConfig* config, float duration = 1.0f)
    {
        // Adds the position and the counting handler to whatever the test configured, so
        // completions counts every tween started here that completes.
        return TweenManager::To(m_Target, duration, config->Position(V(1, 0, 0), false)->OnComplete(Handler("Count")));
    }
    float X() { return m_Target->get_position().x; }
    QE::Transform* m_Target = nullptr;
};

TEST_F(TweenTiming, FourQuarterStepsCompleteOnceAndTheDriverIdles)
{
    Tween* tween = Start(TweenConfig::New());
    EXPECT_TRUE(DriverEnabled());
    // Quarters are exact in binary, so the steps add up to 1 without rounding and the fourth one
    // completes the tween.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (float x : expected)
    {
        RunFrame(0.25);
        EXPECT_FLOAT_EQ(X(), x);
    }
    EXPECT_EQ(Handlers::completions, 1);
    EXPECT_EQ(tween->state, TweenState::Destroyed);
    EXPECT_EQ(Registered(), 0);
    EXPECT_FALSE(DriverEnabled()) << "the last tween leaving disables the driver";
    RunFrame(0.25);
    EXPECT_EQ(Handlers::completions, 1);

    // The next To enables it again and is stepped in the next frame.
    m_Target->set_position(V(0, 0, 0));
    // The target was put back to 0 because the end value is absolute: from x 1 there would be no
    // movement to see.
    Start(TweenConfig::New());
    EXPECT_TRUE(DriverEnabled());
    RunFrame(0.25);
    EXPECT_FLOAT_EQ(X(), 0.25f);
}

TEST_F(TweenTiming, IterationsRestartAndPingPong)
{
    struct Case
    {
        LoopType loop;
        int32_t iterations;
        float steps[5];
        float x[5];
        bool complete;
    };
    // Each row pairs pass lengths with the x expected after them. In the first, the time runs 0.5,
    // 1.5, 2.0, giving 0.5, then 0.5 in the second round, then the end at 1. In the second,
    // ping-pong at 1.25 is a quarter of the way back, so x is 0.75, and at 2.0 it is back at 0.
    // The endless row reaches 1.25, 2.25 and 3.25, which give 0.75, 0.25 and 0.75.
    const Case cases[] = {
        {LoopType::Restart, 2, {0.5f, 1.0f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 1.0f, 1.0f, 1.0f}, true},
        {LoopType::PingPong, 2, {0.5f, 0.5f, 0.25f, 0.75f, 0}, {0.5f, 1.0f, 0.75f, 0.0f, 0.0f}, true},
        {LoopType::PingPong, 1, {0.5f, 0.5f, 0, 0, 0}, {0.5f, 1.0f, 1.0f, 1.0f, 1.0f}, true},
        {LoopType::PingPong, -1, {1.25f, 1.0f, 1.0f, 0, 0}, {0.75f, 0.25f, 0.75f, 0.75f, 0.75f}, false},
    };
    for (const Case& k : cases)
    {
        Handlers::completions = 0;
        m_Target->set_position(V(0, 0, 0));
        Tween* tween = Start(TweenConfig::New()->SetIterations(k.iterations, k.loop));
        // The tween stays registered after completing, so further steps can show that it no longer
        // moves and its fields can still be read.
        tween->removeWhenComplete = false;
        // A step of 0 ends a row early.
        for (int i = 0; i < 5 && k.steps[i] > 0; ++i)
        {
            TweenManager::RunPass(UpdateType::Update, k.steps[i]);
            EXPECT_NEAR(X(), k.x[i], 1e-5f) << int(k.loop) << " x" << k.iterations << " step " << i;
        }
        EXPECT_EQ(Handlers::completions, k.complete ? 1 : 0) << int(k.loop) << " x" << k.iterations;
        if (k.iterations == 2 && k.loop == LoopType::Restart)
        {
            EXPECT_EQ(tween->completedIterations, 2);
            // At the very end the iteration time is the full duration and does not wrap round to
            // 0.
            EXPECT_FLOAT_EQ(tween->iterationTime, 1.0f);
        }
        // All cases share one target, so a tween left registered would keep moving it during the
        // next case.
        TweenBase::CallDestroy(tween);
    }
}

TEST_F(TweenTiming, RestartTwoIterationsHalfWay)
{
    Tween* tween = Start(TweenConfig::New()->SetIterations(2));
    TweenManager::RunPass(UpdateType::Update, 1.5f);
    // 1.5 seconds are one full iteration and half of the next.
    EXPECT_FLOAT_EQ(tween->iterationTime, 0.5f);
    EXPECT_EQ(tween->completedIterations, 1);
}

TEST_F(TweenTiming, EndlessAndZeroIterationTweens)
{
    Tween* endless = Start(TweenConfig::New()->SetIterations(-1));
    EXPECT_TRUE(std::isinf(endless->totalDuration));
    // Ten passes of 0.7 make 7 seconds, many iterations without completing.
    for (int i = 0; i < 10; ++i)
        TweenManager::RunPass(UpdateType::Update, 0.7f);
    EXPECT_EQ(endless->state, TweenState::Running);
    TweenBase::CallFinish(endless);
    // A pass of zero length steps the tween without advancing time, so a completion left pending
    // by Finish would show here.
    TweenManager::RunPass(UpdateType::Update, 0.0f);
    EXPECT_EQ(endless->state, TweenState::Running) << "Finish does nothing for an endless tween";
    TweenBase::CallDestroy(endless);

    Tween* none = Start(TweenConfig::New()->SetIterations(0));
    // No iterations of one second give a total of 0.
    EXPECT_EQ(none->totalDuration, 0.0f);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_EQ(none->state, TweenState::Running) << "forward never completes";
    none->PlayBackwards();
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    // The one completion comes from this tween, since the endless one never reported any.
    EXPECT_EQ(Handlers::completions, 1) << "backwards completes at the first step";
}

// The delay counts the pass time as given, so 0.5 seconds take two passes of 0.25 even at time
// scale 2. Movement uses the scaled time: 0.25 * 2 = 0.5.
TEST_F(TweenTiming, DelayRunsOnUnscaledPassTime)
{
    Tween* tween = Start(TweenConfig::New()->SetDelay(0.5f)->SetTimeScale(2));
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    EXPECT_FALSE(tween->delayDone);
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    EXPECT_TRUE(tween->delayDone);
    EXPECT_EQ(X(), 0.0f) << "the step that ends the delay does not move";
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    EXPECT_FLOAT_EQ(X(), 0.5f) << "first move by the scaled delta";

    // Five seconds of passes go far beyond the delay of 0.1, yet none of it is counted.
    Tween* frozen = TweenManager::To(NewTarget("Frozen"), 1.0f, TweenConfig::New()->SetDelay(0.1f)->SetTimeScale(0));
    for (int i = 0; i < 5; ++i)
        TweenManager::RunPass(UpdateType::Update, 1.0f);
    EXPECT_EQ(frozen->delayElapsed, 0.0f) << "time scale 0 holds the delay";
}

TEST_F(TweenTiming, GoToPastTheEndOnAPausedTweenCompletesWithoutRemoval)
{
    Tween* tween = Start(TweenConfig::New()->StartPaused());
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_EQ(X(), 0.0f) << "paused tweens are not stepped";
    TweenBase::CallGoTo(tween, 5.0f);
    // Going to 5 on a tween of one second stops at the end value and does not run past it.
    EXPECT_FLOAT_EQ(X(), 1.0f);
    EXPECT_EQ(tween->state, TweenState::Complete);
    EXPECT_EQ(Handlers::completions, 1);
    RunFrame(0.25);
    // Removal belongs to the pass in which a tween completes. Later passes skip a complete tween
    // and so do not remove it either.
    EXPECT_EQ(Registered(), 1) << "completed outside a pass: stays registered";
}

TEST_F(TweenTiming, RewindSkipsTheDelayRewindKeepingDelayRunsItAgain)
{
    Tween* tween = Start(TweenConfig::New()->SetDelay(0.5f));
    tween->removeWhenComplete = false;
    TweenManager::RunPass(UpdateType::Update, 0.5f); // delay over
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_FLOAT_EQ(X(), 0.5f);

    TweenBase::CallRewind(tween);
    EXPECT_EQ(tween->state, TweenState::Paused);
    // Rewinding leaves the tween paused, so it must be played before a pass moves it.
    tween->Play();
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    EXPECT_FLOAT_EQ(X(), 0.25f) << "delay skipped";

    tween->RewindKeepingDelay(false);
    tween->Play();
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    EXPECT_FLOAT_EQ(X(), 0.25f) << "the delay holds the tween where it was";
    // The second pass ends the delay without moving. The third then moves from time 0 to 0.25, so
    // x equals its old value only because the tween started over; carrying on would have given
    // 0.5.
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    TweenManager::RunPass(UpdateType::Update, 0.25f);
    EXPECT_FLOAT_EQ(X(), 0.25f);
}

TEST_F(TweenTiming, RestartAfterCompletionReportsAgain)
{
    Tween* tween = Start(TweenConfig::New());
    tween->removeWhenComplete = false;
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    EXPECT_EQ(Handlers::completions, 1);
    EXPECT_EQ(Registered(), 1);
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    EXPECT_EQ(Handlers::completions, 1) << "complete tweens are skipped";
    // Restart also sets the tween running, with no call to Play, and lets it report completion a
    // second time.
    tween->Restart();
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_FLOAT_EQ(X(), 0.5f);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_EQ(Handlers::completions, 2);
}

TEST_F(TweenTiming, ZeroDurationCompletesAtTheEndInItsFirstStep)
{
    Tween* tween = Start(TweenConfig::New(), 0.0f);
    TweenManager::RunPass(UpdateType::Update, 0.02f);
    EXPECT_EQ(X(), 1.0f);
    EXPECT_EQ(Handlers::completions, 1);
    EXPECT_EQ(tween->state, TweenState::Destroyed);
}

// The first tween ends after 0.5 seconds and its handler starts another in the same pass. The new
// one must wait, so its target is still at 0. The next pass takes it half way to 5, to 2.5.
TEST_F(TweenTiming, AHandlerStartingATweenIsSteppedInTheNextPass)
{
    Handlers::spawnTarget = NewTarget("Spawned");
    TweenManager::To(m_Target, 0.5f, TweenConfig::New()->Position(V(1, 0, 0), false)->OnComplete(Handler("Spawn")));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    ASSERT_NE(Handlers::spawned, nullptr);
    EXPECT_EQ(Handlers::spawnTarget->get_position().x, 0.0f);
    // Still not initialised, which shows that the pass it was born in did not step it at all, not
    // even by zero time.
    EXPECT_FALSE(Handlers::spawned->initialised);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_FLOAT_EQ(Handlers::spawnTarget->get_position().x, 2.5f);
}
} // namespace
} // namespace tweentest
