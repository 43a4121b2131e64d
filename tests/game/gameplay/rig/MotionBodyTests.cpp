// The motion body: forces, the contact loop against the slope, the ground and
// wall records with their grace time, the speed limit, lift, and the rendered
// position between fixed steps.
#include "platform/runtime/MrtRegistry.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"
#include <cfloat>

using namespace slopetest;

namespace rigtest
{
// Contact handlers the tests bind the body's delegates to.
struct ContactProbe : mrt::Object
{
    static inline int resolved = 0;
    static inline bool answer = true;
    static void Resolved(ContactInfo) { ++resolved; }
    static bool Filter(ContactInfo) { return answer; }
};
MRT_CLASS(ContactProbe, mrt::Object, "GameTests.dll", "RigTests", "ContactProbe")
{
    c.Method<&ContactProbe::Resolved>("Resolved");
    c.Method<&ContactProbe::Filter>("Filter");
}
} // namespace rigtest

namespace
{
using rigtest::ContactProbe;

template<class D>
D* Bind(const char* name)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<ContactProbe>(), name, 1, 2);
    return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr, method));
}

class MotionBodyTest : public SlopeTest
{
protected:
    void SetUp() override
    {
        SlopeTest::SetUp();
        AddMainCamera();
        AddFlatChunk(-20, 0.0f, 60);
        // The ground laid by hand is all there is: nothing streams in or out.
        m_Slope->AheadUnits = -1000;
        m_Slope->BehindUnits = 1000;
        ContactProbe::resolved = 0;
        ContactProbe::answer = true;
        Frame();
    }
    // A body of radius 0.5 at the point, configured before it is enabled.
    MotionBody* AddBody(Vector3 at, Vector3 velocity = V(0.0f, 0.0f), const std::function<void(MotionBody*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Body"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        body->velocity = velocity;
        if (configure)
            configure(body);
        body->initialVelocity = body->velocity;
        wrapper->SetActive(true);
        return body;
    }
    static Vector3 At(MotionBody* body) { return body->get_transform()->get_position(); }
    // Runs frames until the body is grounded (at most a second).
    void Land(MotionBody* body)
    {
        for (int i = 0; i < 50 && !body->get_IsGrounded(); ++i)
            Frame();
        ASSERT_TRUE(body->get_IsGrounded());
    }
};

TEST_F(MotionBodyTest, DefaultsAndTheResetRecordsOfEnable)
{
    MotionBody* body = AddBody(V(0.0f, 3.0f), V(1.0f, 2.0f));
    EXPECT_EQ(body->radius, 0.5f);
    EXPECT_EQ(body->gravity, -10.0f);
    EXPECT_EQ(body->maxSpeed, 300.0f);
    EXPECT_EQ(body->groundGraceTime, 0.1f);
    EXPECT_EQ(body->maxContactsPerStep, 2);
    EXPECT_EQ(body->get_RadiusSquared(), 0.25f);
    Land(body);

    // Re-enabled: airborne, no wall, the captured velocity, and a last
    // contact that is the reset ground record.
    QE::GameObject* object = body->get_gameObject();
    object->SetActive(false);
    body->velocity = V(9.0f, 9.0f);
    object->SetActive(true);
    EXPECT_FALSE(body->get_IsGrounded());
    EXPECT_FALSE(body->get_IsTouchingWall());
    ExpectNear(body->velocity, V(1.0f, 2.0f));
    const ContactInfo last = body->get_LastContact();
    EXPECT_EQ(last.Distance, FLT_MAX);
    EXPECT_EQ(last.Collider, nullptr);
    EXPECT_FALSE(last.AtVertex);
    EXPECT_FALSE(last.IsGroundFallback);
    EXPECT_EQ(body->lastGroundTime, -FLT_MAX);
}

TEST_F(MotionBodyTest, ADroppedBodyLandsOnTheFlatSlopeAndIsGrounded)
{
    MotionBody* body = AddBody(V(2.0f, 3.0f));
    body->ContactResolved = Bind<ContactHandler>("Resolved");
    Land(body);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(body->get_IsGrounded());
    EXPECT_NEAR(At(body).y, 0.5f, 1e-3f);
    EXPECT_NEAR(At(body).x, 2.0f, 1e-4f);
    ExpectNear(body->get_GroundContact().Normal, V(0.0f, 1.0f));
    EXPECT_LT(body->get_GroundContact().ImpactSpeed, 0.0f) << "moving into the surface";
    EXPECT_GT(ContactProbe::resolved, 0);
}

TEST_F(MotionBodyTest, ABodyAtRestNeitherMovesNorAgesItsGroundContact)
{
    MotionBody* body = AddBody(V(2.0f, 1.0f));
    Land(body);
    body->gravity = 0.0f;
    body->velocity = V(0.0f, 0.0f);
    Frame();
    const Vector3 rest = At(body);
    for (int i = 0; i < 20; ++i)
        Frame();
    ExpectNear(At(body), rest, 0.0f);
    EXPECT_FALSE(body->get_IsGrounded()) << "the grace time has run out";
    EXPECT_TRUE(body->get_GroundContact().get_HasContact()) << "a step without motion keeps the ground record";

    // The first step that moves clears the aged record.
    body->velocity = V(1.0f, 0.0f);
    Frame();
    EXPECT_FALSE(body->get_GroundContact().get_HasContact());
}

TEST_F(MotionBodyTest, AddVelocityMarksTheBodyAirborneAtOnce)
{
    MotionBody* body = AddBody(V(2.0f, 1.0f));
    Land(body);
    body->AddVelocity(V(0.0f, 8.0f));
    EXPECT_FALSE(body->get_IsGrounded());
    EXPECT_TRUE(body->get_GroundContact().get_HasContact()) << "the ground record itself is kept";
    EXPECT_GT(body->velocity.y, 7.0f);
    Frame();
    EXPECT_FALSE(body->get_IsGrounded());
    EXPECT_GT(At(body).y, 0.5f);
}

TEST_F(MotionBodyTest, ContactLimitsOfAStep)
{
    // Into the corner of the ground and a wall at x = 1.5: the ground is
    // met first, the wall in the same step. Each row: contacts allowed, x
    // after the step, velocity after the step.
    AddCollider({V(1.5f, -5.0f), V(1.5f, 10.0f)});
    struct Row
    {
        int32_t allowed;
        float x;
        Vector3 velocity;
        int resolved;
    };
    for (const Row& row : {Row{0, 0.3f + 0.8f, V(40.0f, -40.0f), 0}, Row{1, 0.3f + 0.8f, V(40.0f, 0.0f), 1},
                           Row{2, 1.0f, V(0.0f, 0.0f), 2}})
    {
        SCOPED_TRACE(row.allowed);
        MotionBody* body = AddBody(V(0.3f, 0.8f), V(40.0f, -40.0f), [&](MotionBody* b) {
            b->gravity = 0.0f;
            b->maxContactsPerStep = row.allowed;
        });
        body->ContactResolved = Bind<ContactHandler>("Resolved");
        ContactProbe::resolved = 0;
        body->Move();
        EXPECT_NEAR(At(body).x, row.x, 1e-3f);
        ExpectNear(body->velocity, row.velocity, 1e-3f);
        EXPECT_EQ(ContactProbe::resolved, row.resolved);
        body->get_gameObject()->SetActive(false);
    }
}

TEST_F(MotionBodyTest, AVetoedContactPassesWithItsVelocityAndRecordsNothing)
{
    MotionBody* body = AddBody(V(2.0f, 0.6f), V(0.0f, -10.0f), [](MotionBody* b) { b->gravity = 0.0f; });
    body->ContactFilter = Bind<ContactFilterHandler>("Filter");
    body->ContactResolved = Bind<ContactHandler>("Resolved");
    ContactProbe::answer = false;
    body->Move();
    EXPECT_NEAR(At(body).y, 0.6f - 10.0f * 0.02f, 1e-4f) << "the contact point, then the rest of the step";
    ExpectNear(body->velocity, V(0.0f, -10.0f));
    EXPECT_FALSE(body->get_IsGrounded());
    EXPECT_EQ(ContactProbe::resolved, 0);
}

TEST_F(MotionBodyTest, BounceAndSlideBoostShapeTheAnsweredVelocity)
{
    SlopeCollider* springy = AddCollider({V(10.0f, 0.2f), V(14.0f, 0.2f)}, [](SlopeCollider* c) {
        c->extraBounce = 1.0f;
        c->extraSlideBoost = 0.25f;
    });
    (void)springy;
    struct Row
    {
        float x, bounce, slideBoost;
        Vector3 velocity;
    };
    // Falling at (10, -10) onto the flat ground, or onto the collider whose
    // extras add to the body's values.
    for (const Row& row : {Row{2.0f, 1.0f, 0.0f, V(10.0f, 10.0f)}, Row{2.0f, 0.0f, 0.0f, V(10.0f, 0.0f)},
                           Row{2.0f, 0.0f, 0.5f, V(15.0f, 0.0f)}, Row{11.0f, 0.0f, 0.0f, V(12.5f, 10.0f)}})
    {
        SCOPED_TRACE(row.x + row.bounce + row.slideBoost);
        MotionBody* body = AddBody(V(row.x, row.x > 5.0f ? 0.8f : 0.6f), V(10.0f, -10.0f), [&](MotionBody* b) {
            b->gravity = 0.0f;
            b->bounce = row.bounce;
            b->slideBoost = row.slideBoost;
        });
        body->Move();
        ExpectNear(body->velocity, row.velocity, 1e-3f);
        body->get_gameObject()->SetActive(false);
    }
}

TEST_F(MotionBodyTest, TheSpeedLimitAppliesAfterTheStepsMotion)
{
    MotionBody* body = AddBody(V(0.0f, 5.0f), V(100.0f, 0.0f), [](MotionBody* b) {
        b->gravity = 0.0f;
        b->maxSpeed = 5.0f;
    });
    body->Move();
    EXPECT_NEAR(At(body).x, 100.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(Vector3::Magnitude(body->velocity), 5.0f, 1e-4f);
}

TEST_F(MotionBodyTest, LiftKeepsTheLargestRequestForOneStep)
{
    MotionBody* body = AddBody(V(0.0f, 5.0f), V(0.0f, 0.0f), [](MotionBody* b) { b->gravity = 0.0f; });
    body->AddLift(5.0f);
    body->AddLift(3.0f);
    Frame();
    EXPECT_NEAR(body->velocity.y, 5.0f * 0.02f, 1e-5f);
    Frame();
    EXPECT_NEAR(body->velocity.y, 5.0f * 0.02f, 1e-5f) << "cleared after the step";
}

TEST_F(MotionBodyTest, RenderedPositionBetweenStepsAndTeleport)
{
    MotionBody* body = AddBody(V(0.0f, 5.0f), V(10.0f, 0.0f), [](MotionBody* b) { b->gravity = 0.0f; });
    Frame();
    Frame();
    // The rendered position lies between the last step's start and end, by
    // the time since the step.
    EXPECT_GT(body->position.x, body->previousPosition.x);
    const float fraction = (QE::Time::get_time() - body->lastStepTime) / QE::Time::get_fixedDeltaTime();
    ExpectNear(At(body), Vector3::Lerp(body->previousPosition, body->position, fraction));

    // SetPosition keeps the step's start: the next frame interpolates from it.
    const Vector3 before = body->previousPosition;
    body->SetPosition(V(8.0f, 5.0f));
    ExpectNear(body->previousPosition, before, 0.0f);
    ExpectNear(body->position, V(8.0f, 5.0f));
    body->Teleport(20.0f, 6.0f, 0.0f);
    ExpectNear(body->previousPosition, V(20.0f, 6.0f));
    body->Update();
    ExpectNear(At(body), V(20.0f, 6.0f));
}
} // namespace
