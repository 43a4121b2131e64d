// The tween driver: admission (invalid, duplicate registration, duplicate
// properties), look-ups, killing by target, the wall-clock pass; and the
// configuration's defaults and the groups' time lines.
#include "TweenTestSupport.h"
#include <cmath>

namespace tweentest
{
// A completion handler that destroys other tweens from inside a pass.
struct Killer : mrt::Object
{
    // Static because the handler method has no instance to keep its data on. A test fills it
    // before a pass and empties it afterwards, since the list outlives the test and would
    // otherwise hold on to tweens of an earlier one.
    static std::vector<TweenBase*> victims;
    // Takes the completed tween because the handler's signature asks for it, but ignores it: what
    // gets destroyed is decided by the victims list alone.
    static void KillVictims(TweenBase*)
    {
        for (TweenBase* victim : victims)
            TweenBase::CallDestroy(victim);
    }
};
std::vector<TweenBase*> Killer::victims;

MRT_CLASS(Killer, mrt::Object, "Game.dll", "TweenDriverTests", "Killer")
{
    // Registered under its name so that the test can find it with ClassFindMethod and wrap it in a
    // delegate, which is how managed code would supply a handler.
    c.Method<&Killer::KillVictims>("KillVictims", mrt::kMethodPublic | mrt::kMethodStatic);
}

namespace
{
using DriverTest = TweenTest;

// Three tweens share one pass, and the one that completes destroys the two others. The pass must
// cope with its list losing several entries while it is at work, not just the entry it is
// handling.
TEST_F(DriverTest, AHandlerRemovingSeveralTweensEndsThePassSafely)
{
    Tween* first = TweenManager::To(NewTarget("A"), 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false));
    Tween* second = TweenManager::To(NewTarget("B"), 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false));
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<Killer>(), "KillVictims", 1, 2);
    // The delegate's target is null because KillVictims is static.
    auto* handler = static_cast<TweenHandler*>(mrt::DelegateNew(mrt::GetClass<TweenHandler>(), nullptr, method));
    QE::Transform* last = NewTarget("C");
    // The duration equals the step of the pass below, so this tween completes in it while the two
    // 1 s tweens are only half way. An empty driver afterwards can therefore only come from the
    // handler.
    TweenManager::To(last, 0.5f, TweenConfig::New()->Position(V(1, 0, 0), false)->OnComplete(handler));
    Killer::victims = {first, second};
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    Killer::victims.clear();
    EXPECT_EQ(Registered(), 0);
    EXPECT_FLOAT_EQ(last->get_position().x, 1.0f);
    EXPECT_EQ(first->state, TweenState::Destroyed);
    EXPECT_TRUE(Messages().empty());
}

// Searching backwards from position 0 can match at the very start only, so this is a prefix test
// that does not scan the rest of the text. The tests use it where a message goes on with details
// after its fixed opening.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(DriverTest, NullTargetIsRefusedAndNeverRuns)
{
    // A refused tween is still returned, so a caller can't tell refusal from a null result and has
    // to look at the driver or the log. The missing target is the reason here, not the empty
    // property list: the timeline test below creates a tween without properties on a real target
    // and no refusal is logged.
    Tween* tween = TweenManager::To(nullptr, 1.0f, TweenConfig::New());
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(Registered(), 0);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0], "Tween not added, it is not valid: ")) << messages[0];

    QE::Transform* target = NewTarget("Target");
    Tween* twice = TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false));
    // To has registered the tween already, so this second call must leave the count at 1 and log
    // one message.
    TweenManager::AddTween(twice);
    EXPECT_EQ(Registered(), 1);
    // Messages hands over what was logged since the previous call and empties the log, which is
    // why this expects one entry and not two.
    const std::vector<std::string> again = Messages();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(StartsWith(again[0], "Tween not added, it is already registered: ")) << again[0];
}

TEST_F(DriverTest, DuplicateRules)
{
    QE::Transform* target = NewTarget("Target");
    TweenManager::Statics().duplicatePropertyRule = DuplicatePropertyRule::RejectNew;
    Tween* first = TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false)->Scale(2.0f, false));
    // Only the position overlaps, yet the whole tween is turned away: under RejectNew a single
    // shared property is enough, and the running tween keeps both of its own.
    TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(2, 0, 0), false));
    EXPECT_EQ(Registered(), 1);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0], "Tween not added, a running tween animates the same property: "));

    TweenManager::Statics().duplicatePropertyRule = DuplicatePropertyRule::RemoveFromRunning;
    // Both properties overlap with the first tween, but the rule takes away just the position, the
    // first match. The first tween stays registered with its scale, so the two tweens now both
    // animate the scale of one target.
    Tween* second = TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(2, 0, 0), false)->Scale(3.0f, false));
    EXPECT_EQ(Registered(), 2);
    ASSERT_EQ(ListCount(first->properties), 1) << "only the first overlap is removed";
    EXPECT_EQ(ListAt(first->properties, 0)->klass, mrt::GetClass<ScaleProperty>());
    EXPECT_EQ(ListCount(second->properties), 2);
}

TEST_F(DriverTest, LookUpsAndKillingInsideASequence)
{
    EXPECT_EQ(TweenManager::TweensWithId(7), nullptr) << "none, not an empty list";
    QE::Transform* target = NewTarget("Target");
    QE::Transform* other = NewTarget("Other");
    TweenManager::KillAllTweensWithTarget(target); // nothing to do
    Tween* direct = TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false)->SetId(7));
    Tween* inner = TweenManager::To(target, 1.0f, TweenConfig::New()->Scale(2.0f, false));
    Tween* bystander = TweenManager::To(other, 1.0f, TweenConfig::New()->Scale(2.0f, false));
    // Appending moves the inner tween out of the driver's list and into the group, which leaves
    // three registered: the direct tween, the bystander and the sequence.
    TweenSequence* sequence = TweenSequence::New()->Append(inner);
    ASSERT_NE(TweenManager::TweensWithId(7), nullptr);
    EXPECT_EQ(ListCount(TweenManager::TweensWithId(7)), 1);
    // With false the look-up sees only tweens registered directly; with true it also goes into
    // groups and finds the inner one, hence 1 and then 2.
    EXPECT_EQ(ListCount(TweenManager::TweensWithTarget(target, false)), 1);
    EXPECT_EQ(ListCount(TweenManager::TweensWithTarget(target, true)), 2);

    // Killing by target reaches into groups as well. The sequence itself survives with an entry
    // whose tween is destroyed, so code that walks the entries must expect such tweens.
    TweenManager::KillAllTweensWithTarget(target);
    EXPECT_EQ(direct->state, TweenState::Destroyed);
    EXPECT_EQ(inner->state, TweenState::Destroyed);
    EXPECT_EQ(bystander->state, TweenState::Running);
    EXPECT_EQ(ListCount(sequence->entries), 1) << "the group keeps its entry";
    EXPECT_EQ(Registered(), 2) << "the sequence and the bystander";
}

TEST_F(DriverTest, WallClockPassRunsOnTheRealTimeClock)
{
    QE::Transform* target = NewTarget("Target");
    // Registering a wall-clock tween is what starts the separate pass; no frame has to go by
    // before the flag is set.
    TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false)->SetUpdateType(UpdateType::WallClock));
    EXPECT_TRUE(m_Driver->independentPassRunning);
    EXPECT_EQ(target->get_position().x, 0.0f) << "the first pass steps by about nothing";
    // At time scale 0 the scaled clock stands still, so the 0.25 s of progress below can only have
    // come from real time.
    QE::Time::set_timeScale(0.0f);
    RunFrame(0.25);
    EXPECT_FLOAT_EQ(target->get_position().x, 0.25f) << "the engine's time scale does not hold it back";
    QE::Time::set_timeScale(1.0f);
    for (int i = 0; i < 3; ++i)
        RunFrame(0.25);
    EXPECT_FLOAT_EQ(target->get_position().x, 1.0f);
    EXPECT_EQ(Registered(), 0);
    // The tween finishes and leaves in the frame before, after 0.25 + 3 * 0.25 = 1 s. One more
    // frame lets the pass meet the empty list and stop.
    RunFrame(0.25);
    EXPECT_FALSE(m_Driver->independentPassRunning) << "the pass ends with the list empty";
}

TEST_F(DriverTest, ConfigurationCapturesTheDefaultsWhenBuilt)
{
    TweenConfig* plain = TweenConfig::New();
    EXPECT_EQ(plain->iterations, 1);
    EXPECT_EQ(plain->timeScale, 1);
    EXPECT_EQ(plain->delay, 0.0f);
    EXPECT_EQ(ListCount(plain->properties), 0);
    EXPECT_EQ(plain->easeType, EaseType::Linear);
    // A configuration copies the defaults when it is created. Changing them later affects new
    // configurations only, so the plain one keeps its linear ease.
    TweenManager::Statics().defaultEaseType = EaseType::ExpoOut;
    TweenManager::Statics().defaultUpdateType = UpdateType::WallClock;
    EXPECT_EQ(plain->easeType, EaseType::Linear);
    TweenConfig* later = TweenConfig::New();
    EXPECT_EQ(later->easeType, EaseType::ExpoOut);
    EXPECT_EQ(later->updateType, UpdateType::WallClock);

    // The single-number overload must fill all axes to equal the vector form. The configuration
    // itself keeps both equal properties side by side; duplicates are dropped later, when a tween
    // is built from it.
    TweenConfig* scales = TweenConfig::New()->Scale(2.0f, false)->Scale(V(2, 2, 2), false);
    auto* a = static_cast<ScaleProperty*>(ListAt(scales->properties, 0));
    auto* b = static_cast<ScaleProperty*>(ListAt(scales->properties, 1));
    EXPECT_EQ(a->configuredEndValue.x, b->configuredEndValue.x);
    EXPECT_EQ(a->configuredEndValue.z, b->configuredEndValue.z);
    EXPECT_TRUE(TweenProperty::CallEquals(a, b));
}

class GroupTest : public TweenTest
{
protected:
    // Moves the target from the origin to x = 1, so x reads directly as the finished fraction of
    // the entry.
    Tween* Move(QE::Transform* target, float duration = 1.0f)
    {
        return TweenManager::To(target, duration, TweenConfig::New()->Position(V(1, 0, 0), false));
    }
    // Lists the start times in the order the entries are stored, unsorted, so a test sees both the
    // layout and the storage order.
    static std::vector<float> Starts(TweenGroup* group)
    {
        std::vector<float> starts;
        for (int32_t i = 0; i < ListCount(group->entries); ++i)
            starts.push_back(ListAt(group->entries, i)->startTime);
        return starts;
    }
};

TEST_F(GroupTest, SequenceLayoutAppendDelayAndPrepend)
{
    QE::Transform* a = NewTarget("A");
    QE::Transform* b = NewTarget("B");
    QE::Transform* c = NewTarget("C");
    TweenSequence* sequence = TweenSequence::New()->Append(Move(a))->Append(Move(b))->Append(Move(c));
    EXPECT_EQ(Starts(sequence), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(sequence->duration, 3.0f);
    EXPECT_EQ(Registered(), 1) << "the group took its tweens from the driver";
    RunFrame(0.25);
    EXPECT_EQ(a->get_position().x, 0.0f) << "a new sequence waits until played";

    sequence->Play();
    // At 1.5 s the entry at 0 is finished, the one at 1 is half way and the one at 2 has not
    // begun.
    TweenManager::RunPass(UpdateType::Update, 1.5f);
    EXPECT_FLOAT_EQ(a->get_position().x, 1.0f);
    EXPECT_FLOAT_EQ(b->get_position().x, 0.5f);
    EXPECT_EQ(c->get_position().x, 0.0f);

    // The delay is stored as an entry of its own, starting at 1 where the first tween ends, and
    // pushes the next start to 1 + 0.5 = 1.5.
    TweenSequence* delayed = TweenSequence::New()->Append(Move(NewTarget("D")))->AppendDelay(0.5f)->Append(Move(NewTarget("E")));
    EXPECT_EQ(Starts(delayed), (std::vector<float>{0, 1, 1.5f}));

    TweenSequence* prepended = TweenSequence::New()->Append(Move(NewTarget("F")))->Append(Move(NewTarget("G")));
    // Prepending shifts the existing starts by the new tween's duration, but the new entry goes to
    // the end of the list. A sequence's entries are therefore not always ordered by start time.
    prepended->Prepend(Move(NewTarget("H")));
    EXPECT_EQ(Starts(prepended), (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(prepended->duration, 3.0f);
}

TEST_F(GroupTest, TimelineSortsAndEndlessEntriesAreRefused)
{
    // Unlike a sequence, a timeline keeps its entries sorted whatever the order of insertion. Its
    // duration is the latest end, 2 + 1 = 3, with the gap from 0.5 to 2 counted in.
    TweenTimeline* timeline = TweenTimeline::New()->Insert(2.0f, Move(NewTarget("A")))->Insert(0.0f, Move(NewTarget("B"), 0.5f));
    EXPECT_EQ(Starts(timeline), (std::vector<float>{0, 2}));
    EXPECT_EQ(timeline->duration, 3.0f);
    Messages();
    Tween* endless = TweenManager::To(NewTarget("C"), 1.0f, TweenConfig::New()->SetIterations(-1));
    timeline->Insert(1.0f, endless);
    EXPECT_EQ(ListCount(timeline->entries), 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"An endless tween cannot join a tween group"}));

    // A group of no length completes in its first step.
    TweenSequence* empty = TweenSequence::New();
    empty->Play();
    TweenManager::RunPass(UpdateType::Update, 0.02f);
    EXPECT_EQ(empty->state, TweenState::Complete);

    // Endless entries are refused, but the group itself may repeat without end; its total duration
    // is then infinite, so arithmetic on it has to allow for that.
    TweenSequence* forever = TweenSequence::New()->SetIterations(-1);
    forever->Append(Move(NewTarget("D")));
    EXPECT_TRUE(std::isinf(forever->totalDuration));
}

TEST_F(GroupTest, PingPongSequencePlaysForwardThenBack)
{
    QE::Transform* a = NewTarget("A");
    QE::Transform* b = NewTarget("B");
    TweenSequence* sequence = TweenSequence::New()->SetIterations(2, LoopType::PingPong)->Append(Move(a))->Append(Move(b));
    EXPECT_EQ(sequence->totalDuration, 4.0f);
    sequence->Play();
    TweenManager::RunPass(UpdateType::Update, 2.0f);
    EXPECT_FLOAT_EQ(a->get_position().x, 1.0f);
    EXPECT_FLOAT_EQ(b->get_position().x, 1.0f);
    // The total is now 3.5 s, which on the way back is t = 4 - 3.5 = 0.5. The first entry is
    // driven back to its middle, while the second, starting at 1, lies after t and is not touched.
    TweenManager::RunPass(UpdateType::Update, 1.5f);
    EXPECT_FLOAT_EQ(a->get_position().x, 0.5f);
    EXPECT_FLOAT_EQ(b->get_position().x, 1.0f) << "an entry starting after t is left where it was";
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    EXPECT_EQ(sequence->state, TweenState::Complete);
    EXPECT_FLOAT_EQ(a->get_position().x, 0.5f) << "at t 0 the entry starting at 0 is not driven";
    EXPECT_EQ(Registered(), 1) << "groups stay registered when complete";
}
} // namespace
} // namespace tweentest

namespace tweentest
{
namespace
{
class DestroyedTargetTest : public TweenTest
{
protected:
    // A position tween on a transform whose game object is then destroyed.
    Tween* TweenOnDestroyedTarget()
    {
        Quarn::GameObject& object = NewGameObject("Doomed");
        auto* transform = static_cast<QE::Transform*>(GetOrCreateScriptingObject(object.QueryComponent<Transform>()));
        Tween* tween = TweenManager::To(transform, 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false));
        // One frame with the target still alive gets the tween going, so the tests cover a target
        // lost midway and not one that was invalid from the start.
        RunFrame(0.25);
        DestroyNow(object);
        // Empties the log, so that the tests see only what the frames after the destruction
        // report.
        Messages();
        return tween;
    }
};

TEST_F(DestroyedTargetTest, CheckedTargetsWarnAndLeave)
{
    Tween* tween = TweenOnDestroyedTarget();
    RunFrame(0.25);
    EXPECT_EQ(tween->state, TweenState::Destroyed);
    EXPECT_EQ(Registered(), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Tween target is gone; the tween is removed"}));
}

TEST_F(DestroyedTargetTest, UncheckedTargetsRaiseInTheCallbackAndTheFrameGoesOn)
{
    // Without the check the step writes to the dead target, and the exception ends up in the log
    // instead of stopping the frame. The tween is not removed, so the next frame raises again.
    TweenManager::Statics().validateTargetsEachStep = false;
    Tween* tween = TweenOnDestroyedTarget();
    RunFrame(0.25);
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("NullReferenceException"), std::string::npos) << messages[0];
    EXPECT_EQ(tween->state, TweenState::Running) << "the tween stays; the next frame runs";
    RunFrame(0.25);
    EXPECT_FALSE(Messages().empty());
}
} // namespace
} // namespace tweentest
