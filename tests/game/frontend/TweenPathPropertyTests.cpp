// Path tween properties: constant-speed travel, from-mode reversal and its
// undoing, relative paths, the look modes with the smoothed turn, and which
// properties a path property excludes.
#include "TweenTestSupport.h"
#include "game/frontend/Spline.h"
#include "game/frontend/TweenPathProperties.h"

namespace tweentest
{
namespace
{
using PathPropertyTest = TweenTest;

Spline* StraightPath(std::initializer_list<QE::Vector3> points)
{
    Vector3List* list = NewVector3List();
    for (const QE::Vector3& p : points)
        Vector3ListAdd(list, p);
    return Spline::New(list, true);
}

// The angle in degrees between a rotation and the identity. The absolute value is needed because q
// and -q are the same rotation, and the upper limit keeps a w slightly above 1 from turning acos
// into NaN. A quarter turn has w = 0.7071, which gives 2 * 45 = 90.
float AngleToIdentity(QE::Quaternion q) { return 2.0f * std::acos(std::min(1.0f, std::abs(q.w))) * 57.29578f; }

TEST_F(PathPropertyTest, TravelsByLengthReversedInFromModeAndShiftedWhenRelative)
{
    struct Case
    {
        const char* name;
        bool from;
        bool relative;
        QE::Vector3 start;
        float elapsed;
        QE::Vector3 expected;
    };
    // The path has legs of 1 and 9, so half the length is x = 5, well past the middle node at 1.
    // In from-mode a quarter of the time leaves 10 - 2.5 = 7.5, and the target's own start of (3,
    // 3, 3) plays no part in where it ends.
    const Case cases[] = {
        {"half the length, not half the nodes", false, false, V(0, 0, 0), 0.5f, V(5, 0, 0)},
        {"to the last node", false, false, V(0, 0, 0), 1.0f, V(10, 0, 0)},
        {"from-mode starts at the last node", true, false, V(0, 0, 0), 0.25f, V(7.5f, 0, 0)},
        {"from-mode ends at the first node", true, false, V(3, 3, 3), 1.0f, V(0, 0, 0)},
        {"relative shifts by the start", false, true, V(5, 0, 0), 0.5f, V(10, 0, 0)},
        {"relative to the end", false, true, V(5, 1, 0), 1.0f, V(15, 1, 0)},
    };
    // One spline serves all cases on purpose. A from-mode tween reverses its nodes in place, so
    // the next tween has to start by settling the order: two from-mode cases in a row must not
    // flip it twice, and the forward case after them must turn it back.
    Spline* path = StraightPath({V(0, 0, 0), V(1, 0, 0), V(10, 0, 0)});
    for (const Case& c : cases)
    {
        QE::Transform* target = NewTarget(c.name, c.start);
        TweenConfig* config = TweenConfig::New()->PositionPath(path, c.relative, LookAtType::LookNone, nullptr);
        if (c.from)
            TweenManager::From(target, 1.0f, config);
        else
            TweenManager::To(target, 1.0f, config);
        TweenManager::RunPass(UpdateType::Update, c.elapsed);
        ExpectNear(target->get_position(), c.expected);
        EXPECT_EQ(path->nodesReversed, c.from) << c.name << ": the next tween puts the path back in order";
        // Cases that stop before 1 s leave a running tween, which would go on following the shared
        // path in the next case's pass.
        TweenManager::KillAllTweensWithTarget(target);
    }
}

TEST_F(PathPropertyTest, ScaleFollowsThePath)
{
    QE::Transform* target = NewTarget("Scaled");
    Spline* path = StraightPath({V(1, 1, 1), V(3, 3, 3)});
    TweenManager::To(target, 1.0f, TweenConfig::New()->ScalePath(path, false));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    ExpectNear(target->get_localScale(), V(2, 2, 2));
}

TEST_F(PathPropertyTest, AMissingOrDestroyedLookTargetMeansNoTurn)
{
    QE::Transform* gone = NewTarget("Gone", V(0, 5, 0));
    // Takes the most recently created object, so this has to come right after NewTarget("Gone")
    // and before any other target is made.
    Quarn::GameObject* goneObject = static_cast<Quarn::GameObject*>(FindObjectInInstanceIDMap(m_Objects.ids.back()));
    // Destroys the native object while the managed reference stays non-null. The second case thus
    // differs from the first, where the look target is null.
    DestroyNow(*goneObject);
    QE::Transform* alive = NewTarget("Alive", V(0, 0, 10));
    Spline* path = StraightPath({V(0, 0, 0), V(1, 0, 0)});
    struct Case
    {
        QE::Transform* look;
        LookAtType after;
    };
    for (const Case& c : {Case{nullptr, LookAtType::LookNone}, Case{gone, LookAtType::LookNone},
                          Case{alive, LookAtType::LookAtTarget}})
    {
        QE::Transform* target = NewTarget("Mover");
        // Starts at a quarter turn, so that both an unwanted turn and a wanted one show up in the
        // y angle.
        target->set_eulerAngles(V(0, 90, 0));
        Tween* tween = TweenManager::To(target, 1.0f, TweenConfig::New()->PositionPath(path, false, LookAtType::LookAtTarget, c.look));
        TweenManager::RunPass(UpdateType::Update, 0.5f);
        auto* property = static_cast<PositionPathProperty*>(ListAt(tween->properties, 0));
        // The property itself falls back to LookNone when its look target can't be used, and the
        // movement goes on without turning.
        EXPECT_EQ(property->lookAtType, c.after);
        if (c.after == LookAtType::LookNone)
            EXPECT_NEAR(target->get_eulerAngles().y, 90.0f, 1e-3f);
        else
            EXPECT_GT(std::abs(target->get_eulerAngles().y - 90.0f), 1.0f) << "turned to the look target";
        TweenManager::KillAllTweensWithTarget(target);
    }
}

TEST_F(PathPropertyTest, LookingAlongAStillPathTurnsToTheIdentity)
{
    QE::Transform* target = NewTarget("Turner");
    target->set_eulerAngles(V(0, 90, 0));
    Spline* still = StraightPath({V(0, 0, 0), V(0, 0, 0)});
    // Both nodes are the same point, so there is no direction to look along and the rotation heads
    // for the identity. The tween lasts 5 s, so it is still running through all 40 frames, 0.8 s
    // in total.
    TweenManager::To(target, 5.0f, TweenConfig::New()->PositionPath(still, false, LookAtType::LookAlongPath, nullptr));
    std::vector<float> angles;
    for (int frame = 0; frame < 40; ++frame)
    {
        RunFrame(0.02);
        angles.push_back(AngleToIdentity(target->get_rotation()));
    }
    // The smoothed turn may pause but must not swing back; the small margin allows for rounding.
    for (size_t i = 1; i < angles.size(); ++i)
        EXPECT_LE(angles[i], angles[i - 1] + 1e-3f) << i;
    EXPECT_LT(angles[5], 80.0f) << "the turn is under way within 0.2 s";
    EXPECT_LT(angles.back(), 3.0f);

    // Moving along +x faces +x (a quarter turn about y).
    QE::Transform* walker = NewTarget("Walker");
    TweenManager::To(walker, 1.0f, TweenConfig::New()->PositionPath(StraightPath({V(0, 0, 0), V(10, 0, 0)}), false,
                                                                      LookAtType::LookAlongPath, nullptr));
    for (int frame = 0; frame < 40; ++frame)
        RunFrame(0.02);
    // The walker is still under way after 0.8 s of its 1 s, and the tolerance leaves room for a
    // smoothed turn trailing slightly behind.
    EXPECT_NEAR(walker->get_eulerAngles().y, 90.0f, 3.0f);
}

TEST_F(PathPropertyTest, ExcludesPositionOfTheSameSpaceAndScale)
{
    Spline* path = StraightPath({V(0, 0, 0), V(1, 0, 0)});
    struct Case
    {
        const char* name;
        TweenConfig* config;
        int kept;
    };
    // A path counts as the same property as a plain tween of the same kind and space, whichever
    // comes first, so one of the two is dropped. World and local position are different properties
    // and both stay. Two paths clash even when just one is relative.
    const Case cases[] = {
        {"path then world", TweenConfig::New()->PositionPath(path, false, LookAtType::LookNone, nullptr)->Position(V(1, 0, 0), false), 1},
        {"world then path", TweenConfig::New()->Position(V(1, 0, 0), false)->PositionPath(path, false, LookAtType::LookNone, nullptr), 1},
        {"path and local", TweenConfig::New()->PositionPath(path, false, LookAtType::LookNone, nullptr)->LocalPosition(V(1, 0, 0), false), 2},
        {"scale path then scale", TweenConfig::New()->ScalePath(path, false)->Scale(2.0f, false), 1},
        {"scale then scale path", TweenConfig::New()->Scale(2.0f, false)->ScalePath(path, false), 1},
        {"two paths", TweenConfig::New()->PositionPath(path, false, LookAtType::LookNone, nullptr)->PositionPath(path, true, LookAtType::LookNone, nullptr), 1},
    };
    for (const Case& c : cases)
    {
        QE::Transform* target = NewTarget(c.name);
        Tween* tween = TweenManager::To(target, 1.0f, c.config);
        EXPECT_EQ(ListCount(tween->properties), c.kept) << c.name;
        TweenManager::KillAllTweensWithTarget(target);
    }
    Messages();
}
} // namespace
} // namespace tweentest

namespace tweentest
{
namespace
{
TEST_F(PathPropertyTest, SmoothedValuesReachTheirTargetAfterTheirDuration)
{
    // A smoothed value moves by itself as frames pass, without a tween. Being half way after 0.1 s
    // puts its duration near 0.2 s, so after 0.25 s it has arrived and stays on the target.
    SmoothedVector3 point = SmoothedVector3::op_Implicit(V(0, 0, 0));
    point.SetTarget(V(1, 0, 0));
    RunFrame(0.1);
    EXPECT_NEAR(point.CurrentValue().x, 0.5f, 0.05f);
    RunFrame(0.15);
    ExpectNear(point.CurrentValue(), V(1, 0, 0));

    SmoothedRotation turn = SmoothedRotation::op_Implicit(QE::Quaternion::get_identity());
    turn.smoothingType = SmoothingType::SmoothSpherical;
    const QE::Quaternion quarter = QE::Quaternion::Euler(V(0, 90, 0));
    turn.SetTarget(quarter);
    RunFrame(0.25);
    EXPECT_NEAR(turn.CurrentValue().y, quarter.y, 1e-4f);
    // The w passed in is the one already aimed at, so the target does not change; what is tested
    // is that the start value becomes the finished quarter turn and not the old identity.
    turn.set_w(turn.targetValue.w); // a setter restarts from where the value stands
    EXPECT_NEAR(turn.startValue.y, quarter.y, 1e-4f);
    turn.smoothingType = SmoothingType(7); // no interpolation: the value stays
    // With a type that interpolates nothing, a new target has no effect: y stays at the quarter
    // turn's value instead of going to the identity's 0.
    turn.SetTarget(QE::Quaternion::get_identity());
    RunFrame(0.25);
    EXPECT_NEAR(turn.CurrentValue().y, quarter.y, 1e-4f);
}
} // namespace
} // namespace tweentest
