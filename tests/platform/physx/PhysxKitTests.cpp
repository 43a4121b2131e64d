// The physics kit layer on its own, over Bullet: start-up, stepping through
// the dispatcher, contacts and triggers, filtering, queries and bodies.
#include "platform/physx/PxPhysicsAPI.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>

using namespace physx;

namespace
{
// Each block the kit takes or returns is counted here. live is the number still out and total only
// grows, so a zero live after shutdown means something only when total shows that blocks were
// taken at all.
struct CountingAllocator : PxAllocatorCallback
{
    std::atomic<int> live{0};
    std::atomic<int> total{0};
    // Sticky: allocate ORs into it, so one bad block anywhere in a test is still visible when
    // TearDown looks.
    bool misaligned = false;
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc is given a size that is a multiple of the alignment, so the request is
        // rounded up to 16: 20 + 15 = 35, masked to 32, while 32 + 15 = 47 also gives 32.
        void* p = std::aligned_alloc(16, (size + 15) & ~size_t(15));
        misaligned |= (reinterpret_cast<uintptr_t>(p) & 15) != 0;
        ++live;
        ++total;
        return p;
    }
    void deallocate(void* ptr) override
    {
        // A null pointer was never counted by a successful allocate, so it must leave live alone;
        // otherwise the leak check would come out below zero.
        if (ptr == nullptr)
            return;
        --live;
        std::free(ptr);
    }
};

struct RecordingErrors : PxErrorCallback
{
    std::vector<std::pair<PxErrorCode::Enum, std::string>> reports;
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override { reports.push_back({code, message}); }
};

// Tasks wait in a queue until the test runs them, as job workers would.
struct QueueDispatcher : PxCpuDispatcher
{
    // The queue does not own its tasks. A task must stay alive from submitTask until RunAll has
    // called its release.
    std::deque<PxBaseTask*> queue;
    void submitTask(PxBaseTask& task) override { queue.push_back(&task); }
    PxU32 getWorkerCount() const override { return 1; }
    // Runs tasks on the calling thread until none are left. A task may submit others while it runs
    // or is released; the loop tests the queue again each time, so those run in the same call.
    void RunAll()
    {
        while (!queue.empty())
        {
            PxBaseTask* task = queue.front();
            // The task leaves the queue before it runs, so anything it submits goes behind what is
            // waiting. After release the pointer is not used again, as the task may be gone or
            // already queued anew.
            queue.pop_front();
            task->run();
            task->release();
        }
    }
};

struct Events : PxSimulationEventCallback
{
    // A flat copy of one reported pair, since the callback's arrays need not outlive the call. The
    // shape pointers may refer to shapes released since, so compare them by address and do not
    // follow them.
    struct Contact
    {
        PxShape* shape0;
        PxShape* shape1;
        PxU32 events;
        PxU32 flags;
        PxU32 points;
    };
    // Reports pile up over all steps until a test clears them; a test that wants one step's events
    // clears before stepping.
    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
    int breaks = 0;
    void onConstraintBreak(PxConstraintInfo*, PxU32 count) override { breaks += int(count); }
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            contacts.push_back({pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, pairs[i].flags, pairs[i].contactCount});
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override { triggers.insert(triggers.end(), pairs, pairs + count); }
    // Counts the recorded pair reports that carry the event bit, not distinct pairs. A touch that
    // persists for five steps adds five for the persists bit but one for the found bit.
    int Count(PxU32 event) const
    {
        int n = 0;
        for (const Contact& c : contacts)
            n += (c.events & event) != 0;
        return n;
    }
};

// Word 2 bit 4 suppresses the pair; everything else reports found, persists,
// lost and contact points.
PxFilterFlags TestShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                         PxPairFlags& flags, const void*, PxU32)
{
    // The words are ORed, so a mark on either shape is enough: 16 on a floor and 0 on a ball gives
    // 16 and the pair is dropped. flags stays unset, as a suppressed pair has no use for it.
    if (((d0.word2 | d1.word2) & 16) != 0)
        return PxFilterFlag::eSUPPRESS;
    // One trigger in the pair decides for both. These flags leave out eSOLVE_CONTACT, so a trigger
    // pair is reported through onTrigger and gets no contact response.
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1))
        flags = PxPairFlag::eTRIGGER_DEFAULT;
    else
        flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    return PxFilterFlag::eDEFAULT;
}

// Builds a fresh foundation, physics and scene for each test and takes them down again. The
// allocator, error sink, dispatcher and event recorder are members, so they outlive the kit
// objects that hold references to them.
class PhysxKit : public ::testing::Test
{
protected:
    // The order follows the dependencies: physics needs the foundation, the scene needs physics. A
    // failed ASSERT here skips the test body but TearDown still runs, which is why the pointers
    // start null and are tested there.
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        // Shared by the shapes that StaticBox and Sphere make. Restitution 0 lets dropped bodies
        // settle without bouncing. Tests do not release it; the leak check in TearDown expects it
        // to go with the kit.
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &TestShader;
        desc.cpuDispatcher = &dispatcher;
        desc.simulationEventCallback = &events;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    // Releases in the reverse order of creation. A test that releases the scene itself must set
    // scene to null, or it would be released a second time here.
    void TearDown() override
    {
        if (scene != nullptr)
            scene->release();
        if (physics != nullptr)
            physics->release();
        if (foundation != nullptr)
            foundation->release();
        // Read only after the foundation has gone, since until then the kit rightly holds blocks.
        // It covers whatever the test left behind in the scene as well.
        EXPECT_EQ(allocator.live.load(), 0);
        EXPECT_FALSE(allocator.misaligned);
    }
    // Runs whole steps: simulate queues the work, RunAll does it on this thread, and fetchResults
    // completes the step so its events can be read. Without RunAll the blocking fetch would wait
    // for a step still sitting in the queue. Step(240) at the default dt is 4 seconds.
    void Step(int count = 1, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(dt);
            dispatcher.RunAll();
            scene->fetchResults(true);
        }
    }
    // half holds half extents, so the top face lies at at.y + half.y: a centre at -0.5 with half
    // height 0.5 puts the floor's surface at y = 0. Many tests below count on that.
    PxRigidStatic* StaticBox(const PxVec3& at, const PxVec3& half, PxShape** shapeOut = nullptr)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(at));
        PxShape* shape = actor->createShape(PxBoxGeometry(half), *material);
        if (shapeOut)
            *shapeOut = shape;
        scene->addActor(*actor);
        return actor;
    }
    // The body is in the scene when this returns, so flags or velocity set by the caller
    // afterwards act on a body already added, before the first step.
    PxRigidDynamic* Sphere(const PxVec3& at, float radius, PxShape** shapeOut = nullptr)
    {
        PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(at));
        PxShape* shape = actor->createShape(PxSphereGeometry(radius), *material);
        if (shapeOut)
            *shapeOut = shape;
        scene->addActor(*actor);
        return actor;
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    QueueDispatcher dispatcher;
    Events events;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
};

// Does not use the fixture, because only one foundation can exist in the process and this test has
// to create its own.
TEST(PhysxKitStartup, FoundationAcceptsOnlyItsVersionAndTheTestSwitchFailsIt)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PxCreateFoundation(0x03030000, allocator, errors), nullptr);
    // The switch is process-wide state, so it has to be turned off again before the real creation
    // below and before later tests.
    PxSetFoundationCreationFailsForTesting(true);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    PxSetFoundationCreationFailsForTesting(false);
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    // One per process.
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    PxRegisterArticulations(*physics);
    PxRegisterCloth(*physics);
    EXPECT_TRUE(physics->m_Articulations && physics->m_Cloth);
    // Registering one feature must not switch on another: only the two registered above are set.
    EXPECT_FALSE(physics->m_HeightFields || physics->m_Particles);
    PxCookingParams params(physics->getTolerancesScale());
    params.targetPlatform = PxPlatform::eARM;
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, params);
    ASSERT_NE(cooking, nullptr);
    EXPECT_EQ(cooking->getParams().targetPlatform, PxPlatform::eARM);
    // A scene without a dispatcher is refused with a report.
    PxSceneDesc desc(physics->getTolerancesScale());
    // The filter shader is filled in so that the dispatcher is what the description lacks when
    // createScene refuses it.
    desc.filterShader = &PxDefaultSimulationFilterShader;
    EXPECT_EQ(physics->createScene(desc), nullptr);
    EXPECT_EQ(errors.reports.back().first, PxErrorCode::eINVALID_PARAMETER);
    cooking->release();
    physics->release();
    foundation->release();
    // Shows that the allocator was really in use; without it the zero live count on the next line
    // could pass for a kit that went round the callback.
    EXPECT_GT(allocator.total.load(), 0);
    EXPECT_EQ(allocator.live.load(), 0);
}

TEST_F(PhysxKit, SimulateHandsTheStepToTheDispatcherAndAllItsMemoryGoesThroughTheAllocator)
{
    StaticBox(PxVec3(0, -0.5f, 0), PxVec3(10, 0.5f, 10));
    // Centres run from -7 to 6.5 in steps of 1.5, more than the 1.0 diameter, so the spheres touch
    // the floor but not one another. That gives exactly the ten found events expected at the end.
    for (int i = 0; i < 10; ++i)
        Sphere(PxVec3(float(i) * 1.5f - 7, 0.5f, 0), 0.5f);
    scene->simulate(1.0f / 60);
    // Nothing has stepped yet: the step waits in the dispatcher.
    EXPECT_EQ(dispatcher.queue.size(), 1u);
    // A fetch that does not block must say no while the step is still queued, and must not consume
    // the step: the later blocking fetch still succeeds.
    EXPECT_FALSE(scene->fetchResults(false));
    // Taken after simulate, so the comparison below covers only what is allocated while the queued
    // step runs and is fetched.
    const int before = allocator.total.load();
    dispatcher.RunAll();
    EXPECT_TRUE(scene->fetchResults(true));
    // New pairs made Bullet allocate during the step, through the callback;
    // TearDown checks every block came back.
    EXPECT_GT(allocator.total.load(), before);
    EXPECT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 10);
}

TEST_F(PhysxKit, CompletionTaskRunsAfterTheStep)
{
    // Lives on the stack, so the queue must be run before the test returns; a task left in it
    // would dangle.
    struct Completion : PxLightCpuTask
    {
        bool done = false;
        void run() override { done = true; }
        const char* getName() const override { return "Completion"; }
    } completion;
    // The task starts with a reference held by the test, and with no task to follow it.
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(1.0f / 60, &completion);
    // Gives up the test's own reference. From here only the step holds the task back; if this call
    // were left out, the count would not reach zero and the task would not be submitted.
    completion.removeReference();
    EXPECT_FALSE(completion.done);
    // One call is enough: the step submits the completion task when it finishes, and RunAll picks
    // it up in the same loop.
    dispatcher.RunAll();
    EXPECT_TRUE(completion.done);
    EXPECT_TRUE(scene->fetchResults(true));
}

TEST_F(PhysxKit, SphereDroppedOnABoxComesToRestOnIt)
{
    StaticBox(PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* ball = Sphere(PxVec3(0, 2, 0), 0.5f);
    // Falling 1.5 units at 9.81 takes about 0.55 s, so 240 steps (4 s) leave ample time to settle.
    // The resting height is the radius, as the floor's surface is at y = 0.
    Step(240);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_LT(ball->getLinearVelocity().magnitude(), 0.05f);
}

TEST_F(PhysxKit, TriggerReportsFoundAndLostAndNeverPushes)
{
    PxShape* triggerShape = nullptr;
    PxRigidStatic* trigger = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    triggerShape = trigger->createShape(PxBoxGeometry(1, 1, 1), *material);
    // A shape cannot be a simulation shape and a trigger at once, so the first flag is cleared
    // before the second is set. Both are changed before the actor enters the scene, so no step
    // sees it as solid.
    triggerShape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    triggerShape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    scene->addActor(*trigger);
    PxShape* ballShape = nullptr;
    PxRigidDynamic* ball = Sphere(PxVec3(-3, 0, 0), 0.25f, &ballShape);
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    ball->setLinearVelocity(PxVec3(6, 0, 0));
    // 90 steps at speed 6 carry the ball 9 units, from x = -3 to 6. It touches the box at x =
    // -1.25 and leaves it at 1.25, so both events fall well inside the run.
    Step(90);
    // Exactly two: staying inside the trigger for many steps must add no further reports.
    ASSERT_EQ(events.triggers.size(), 2u);
    EXPECT_EQ(events.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(events.triggers[0].triggerShape, triggerShape);
    EXPECT_EQ(events.triggers[0].otherShape, ballShape);
    EXPECT_EQ(events.triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_TRUE(events.contacts.empty());
    EXPECT_NEAR(ball->getLinearVelocity().x, 6.0f, 1e-3f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.0f, 1e-4f);
}

TEST_F(PhysxKit, SuppressedPairPassesThrough)
{
    PxShape* floorShape = nullptr;
    StaticBox(PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5), &floorShape);
    // Only the floor is marked; the ball keeps its default data. This shows that one side's bit is
    // enough for TestShader to drop the pair.
    floorShape->setSimulationFilterData(PxFilterData(0, 0, 16, 0));
    PxRigidDynamic* ball = Sphere(PxVec3(0, 1, 0), 0.25f);
    Step(60);
    // The floor's underside is at y = -1. A ball held by the floor would rest at 0.25, while one
    // second of free fall takes it to about -3.9.
    EXPECT_LT(ball->getGlobalPose().p.y, -1.0f);
    EXPECT_TRUE(events.contacts.empty());
}

TEST_F(PhysxKit, BodyBouncingOffAWallReportsFoundPersistsAndLost)
{
    StaticBox(PxVec3(2, 0, 0), PxVec3(0.5f, 5, 5));
    PxMaterial* bouncy = physics->createMaterial(0, 0, 1);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    ball->createShape(PxSphereGeometry(0.5f), *bouncy);
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    // The wall uses the fixture's material, created with restitution 0. With 1 on both sides the
    // combined value is 1 whether the two are averaged, multiplied or reduced to the smaller or
    // larger.
    material->setRestitution(1);
    scene->addActor(*ball);
    ball->setLinearVelocity(PxVec3(3, 0, 0));
    int foundStep = -1, lostStep = -1;
    // The wall's face is at x = 1.5 and the ball's front at 0.5; at 0.05 per step contact comes
    // after about 20 steps. The limit of 120 ends the loop if no loss is ever reported.
    for (int step = 0; step < 120 && lostStep < 0; ++step)
    {
        // Cleared before each step, so what the inner loop reads belongs to this step and step can
        // serve as its time.
        events.contacts.clear();
        Step();
        for (const Events::Contact& c : events.contacts)
        {
            if (c.events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
            {
                foundStep = step;
                EXPECT_GT(c.points, 0u);
            }
            if (c.events & PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
            {
                // A touch may persist only after it was found; foundStep is still -1 until then.
                EXPECT_GE(foundStep, 0);
            }
            if (c.events & PxPairFlag::eNOTIFY_TOUCH_LOST)
            {
                lostStep = step;
                // The shapes merely parted. No removed flag may be set here, unlike when a shape
                // is released while touching.
                EXPECT_EQ(c.flags, 0u);
            }
        }
    }
    ASSERT_GE(foundStep, 0);
    ASSERT_GT(lostStep, foundStep);
    EXPECT_LT(ball->getLinearVelocity().x, -1.0f);
}

TEST_F(PhysxKit, RemovedShapeIsReportedLostWithTheRemovedFlagAtTheNextFetch)
{
    PxShape* floorShape = nullptr;
    PxRigidStatic* floor = StaticBox(PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5), &floorShape);
    PxShape* ballShape = nullptr;
    Sphere(PxVec3(0, 0.5f, 0), 0.5f, &ballShape);
    Step(5);
    ASSERT_EQ(events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    events.contacts.clear();
    // floorShape dangles from here on and is used below only as an address. The loss is held back
    // until the next fetch, so releasing an actor does not call into the event callback.
    floor->release();
    EXPECT_TRUE(events.contacts.empty());
    Step();
    ASSERT_EQ(events.contacts.size(), 1u);
    const Events::Contact& lost = events.contacts[0];
    EXPECT_EQ(lost.events, PxU32(PxPairFlag::eNOTIFY_TOUCH_LOST));
    // The order of the two shapes in a pair is not fixed, so the expected flag is chosen by the
    // slot that holds the floor.
    const PxU32 expected = lost.shape0 == floorShape ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1;
    EXPECT_EQ(lost.flags, expected);
    EXPECT_TRUE(lost.shape0 == ballShape || lost.shape1 == ballShape);
}

TEST_F(PhysxKit, RaycastGivesTheNearestHitAndSkipsWhatThePreFilterRefuses)
{
    PxShape* nearShape = nullptr;
    PxShape* farShape = nullptr;
    StaticBox(PxVec3(3, 0, 0), PxVec3(0.5f, 0.5f, 0.5f), &nearShape);
    StaticBox(PxVec3(6, 0, 0), PxVec3(0.5f, 0.5f, 0.5f), &farShape);
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit));
    ASSERT_TRUE(hit.hasBlock);
    EXPECT_EQ(hit.block.shape, nearShape);
    // The near box is centred at x = 3 with half extent 0.5, so the ray from the origin enters at
    // 2.5, and the normal points back along the ray.
    EXPECT_NEAR(hit.block.distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-3f);

    struct Refuse : PxQueryFilterCallback
    {
        const PxShape* refused;
        // Asked for each candidate only because the query data carries ePREFILTER. Answering eNONE
        // takes the shape out altogether, so the ray goes on to the box behind it.
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
        {
            return shape == refused ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit&) override { return PxQueryHitType::eBLOCK; }
    } refuse;
    refuse.refused = nearShape;
    PxQueryFilterData data(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit, PxHitFlag::eDEFAULT, data, &refuse));
    EXPECT_EQ(hit.block.shape, farShape);
    // Out of reach and wrong type flags: nothing.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 2, hit));
    // Both boxes are static, so a query limited to dynamic actors finds nothing even with enough
    // reach.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit, PxHitFlag::eDEFAULT, PxQueryFilterData(PxQueryFlag::eDYNAMIC)));

    // Touches arrive in batches through processTouches.
    struct Collect : PxRaycastCallback
    {
        // Room for a single hit, so the two touches cannot come in one batch and processTouches
        // has to be called more than once.
        PxRaycastHit buffer[1];
        std::vector<const PxShape*> seen;
        Collect() : PxRaycastCallback(buffer, 1) {}
        bool processTouches(const PxRaycastHit* hits, PxU32 n) override
        {
            // Copied out at once, since the buffer is used again for the next batch.
            for (PxU32 i = 0; i < n; ++i)
                seen.push_back(hits[i].shape);
            // True asks for the remaining touches; false would end the query after the first
            // batch.
            return true;
        }
    } collect;
    struct Touch : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
        {
            return PxQueryHitType::eTOUCH;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit&) override { return PxQueryHitType::eTOUCH; }
    } touch;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, collect, PxHitFlag::eDEFAULT, data, &touch);
    EXPECT_EQ(collect.seen, (std::vector<const PxShape*>{nearShape, farShape}));
}

TEST_F(PhysxKit, BoxOverlapIsAnExactContactTest)
{
    PxShape* ballShape = nullptr;
    PxRigidDynamic* ball = Sphere(PxVec3(0, 0, 0), 0.5f, &ballShape);
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    PxOverlapHit touches[4];
    PxOverlapBuffer buffer(touches, 4);
    // The box's bounds overlap the sphere's bounds near the corner, the shapes do not.
    const float corner = 0.5f + 0.3f;
    EXPECT_FALSE(scene->overlap(PxBoxGeometry(0.25f, 0.25f, 0.25f), PxTransform(PxVec3(corner, corner, corner)), buffer));
    // The box reaches in to x = 0.6 - 0.25 = 0.35, inside the sphere's surface at 0.5, so this is
    // a real overlap of 0.15.
    ASSERT_TRUE(scene->overlap(PxBoxGeometry(0.25f, 0.25f, 0.25f), PxTransform(PxVec3(0.6f, 0, 0)), buffer));
    ASSERT_EQ(buffer.getNbTouches(), 1u);
    EXPECT_EQ(buffer.getTouch(0).shape, ballShape);
}

TEST_F(PhysxKit, TriangleAndConvexMeshesCollideAndRaysGiveTheTriangleIndex)
{
    // A 4 x 4 quad of two triangles at y = 0; the source order of the
    // triangles is reversed in the remap table.
    const PxVec3 points[] = {PxVec3(-2, 0, -2), PxVec3(2, 0, -2), PxVec3(2, 0, 2), PxVec3(-2, 0, 2)};
    // The quad is split along the diagonal from point 0 to point 2: triangle 0 covers x > z and
    // triangle 1 covers x < z. The winding makes both normals point up, towards the rays and the
    // falling bodies.
    const PxU32 triangles[] = {0, 2, 1, 0, 3, 2};
    const PxU32 remap[] = {1, 0};
    PxTriangleMeshDesc desc;
    desc.points.data = points;
    desc.points.count = 4;
    desc.triangles.data = triangles;
    desc.triangles.count = 2;
    desc.remap = remap;
    PxTriangleMesh* mesh = physics->createTriangleMesh(desc);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbTriangles(), 2u);
    EXPECT_EQ(mesh->getTrianglesRemap()[0], 1u);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
    PxShape* groundShape = ground->createShape(PxTriangleMeshGeometry(mesh), *material);
    scene->addActor(*ground);

    // Out-of-range indices are refused.
    const PxU32 bad[] = {0, 1, 7};
    desc.triangles.data = bad;
    desc.triangles.count = 1;
    desc.remap = nullptr;
    EXPECT_EQ(physics->createTriangleMesh(desc), nullptr);

    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(1.5f, 5, -1), PxVec3(0, -1, 0), 10, hit));
    EXPECT_EQ(hit.block.shape, groundShape);
    EXPECT_NEAR(hit.block.distance, 5.0f, 1e-3f);
    // The index is the triangle's place in the mesh, not its remapped source number: remap entry 0
    // is 1, yet the hit reports 0.
    EXPECT_EQ(hit.block.faceIndex, 0u); // x > -z: the first triangle
    ASSERT_TRUE(scene->raycast(PxVec3(-1.5f, 5, 1), PxVec3(0, -1, 0), 10, hit));
    EXPECT_EQ(hit.block.faceIndex, 1u);

    const PxVec3 cube[] = {PxVec3(-0.5f, -0.5f, -0.5f), PxVec3(0.5f, -0.5f, -0.5f), PxVec3(0.5f, 0.5f, -0.5f),
                           PxVec3(-0.5f, 0.5f, -0.5f),  PxVec3(-0.5f, -0.5f, 0.5f), PxVec3(0.5f, -0.5f, 0.5f),
                           PxVec3(0.5f, 0.5f, 0.5f),    PxVec3(-0.5f, 0.5f, 0.5f)};
    PxConvexMeshDesc convexDesc;
    convexDesc.points.data = cube;
    convexDesc.points.count = 8;
    PxConvexMesh* convex = physics->createConvexMesh(convexDesc);
    ASSERT_NE(convex, nullptr);
    PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
    box->createShape(PxConvexMeshGeometry(convex), *material);
    scene->addActor(*box);
    // At 1.5, 1.5 the ball lands on the edge shared by the two triangles, and its nearest side at
    // 1.25 is clear of the box, which ends at 0.5. Each body therefore settles on the mesh alone.
    PxRigidDynamic* ball = Sphere(PxVec3(1.5f, 1, 1.5f), 0.25f);
    Step(180);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.06f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.25f, 0.05f);
    // The scene goes first because its shapes still use the meshes released next; the pointer is
    // cleared so TearDown skips it.
    scene->release();
    scene = nullptr;
    mesh->release();
    convex->release();
}

TEST_F(PhysxKit, KinematicTargetsMoveABodyThatPushesADynamicOne)
{
    PxRigidDynamic* pusher = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    pusher->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    // Set before the body joins the scene, so gravity and contacts never move it; only its targets
    // do.
    pusher->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
    scene->addActor(*pusher);
    PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(1.5f, 0, 0)));
    box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    box->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    scene->addActor(*box);
    // Sixty targets 0.05 apart move the pusher 3 units. Its front starts at 0.5 and the box's near
    // face at 1.0, so they meet after about ten steps.
    for (int i = 1; i <= 60; ++i)
    {
        pusher->setKinematicTarget(PxTransform(PxVec3(i * 0.05f, 0, 0)));
        // The target is reached at the next step, not before.
        EXPECT_NEAR(pusher->getGlobalPose().p.x, (i - 1) * 0.05f, 1e-4f);
        Step();
    }
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 3.0f, 1e-4f);
    // With the pusher's front at 3.5 and the box's half width 0.5, an exact contact puts the box
    // at 4.0; the limit allows 0.1 of penetration.
    EXPECT_GT(box->getGlobalPose().p.x, 3.9f);
}

TEST_F(PhysxKit, ZeroInertiaComponentFreezesThatAxisAndGravityCanBeDisabled)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    // A zero component stands for infinite inertia about that axis, not for none, so torque about
    // y must have no effect.
    body->setMassSpaceInertiaTensor(PxVec3(1, 0, 1));
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    scene->addActor(*body);
    // Equal impulses about y and z make the comparison fair: only the inertia differs. About z, 5
    // / 1 is 5 rad/s, or roughly 2.5 rad over the half second stepped.
    body->addTorque(PxVec3(0, 5, 0), PxForceMode::eIMPULSE);
    body->addTorque(PxVec3(0, 0, 5), PxForceMode::eIMPULSE);
    Step(30);
    const PxQuat q = body->getGlobalPose().q;
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    // The absolute value is taken because q and -q are the same rotation.
    EXPECT_GT(std::fabs(q.z), 0.1f);
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.0f, 1e-5f);

    // Mass and inertia from the shapes: a unit cube of mass 6 has m/6 on
    // every axis; a shape off the origin moves the centre of mass with it.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f));
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().x, 1.0f, 1e-3f);
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().y, 1.0f, 1e-3f);
    EXPECT_EQ(body->getMass(), 6.0f);
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 0.0f));
    const PxVec3 centre(0, 0.5f, 0);
    const PxVec3 before = body->getGlobalPose().p;
    // The given point replaces the centre of mass worked out from the shapes. The body's pose must
    // be corrected for the shift, or the actor itself would jump by half a unit.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f, &centre));
    EXPECT_EQ(body->getCMassLocalPose().p.y, 0.5f);
    EXPECT_NEAR(body->getGlobalPose().p.y, before.y, 1e-5f) << "the actor stays where it is";
    // Parallel axis: 1 + m d² about x and z, unchanged about y.
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().x, 1.0f + 6.0f * 0.25f, 1e-3f);
    // The shift runs along y, so that axis still passes through the cube's centre and keeps 1,
    // while x and z rise to 1 + 6 * 0.25 = 2.5.
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().y, 1.0f, 1e-3f);
}

TEST_F(PhysxKit, ActorListsCountsAndTheConstraintBreakHook)
{
    StaticBox(PxVec3(0, -5, 0), PxVec3(1, 1, 1));
    PxRigidDynamic* a = Sphere(PxVec3(0, 5, 0), 0.5f);
    PxRigidDynamic* b = Sphere(PxVec3(3, 5, 0), 0.5f);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 2u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 3u);
    PxActor* list[2];
    // Actors come back in the order they were added, and the static box is left out by the type
    // mask.
    ASSERT_EQ(scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, list, 2), 2u);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);
    // The last argument is the index to start from: skipping one of two leaves one, written to
    // list[0].
    ASSERT_EQ(scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, list, 2, 1), 1u);
    EXPECT_EQ(list[0], b);
    // Removal takes the actor out of the scene without destroying it, so the test still has to
    // release it.
    scene->removeActor(*a);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    a->release();
    // Only queued here; the event callback hears of it during the following Step.
    scene->queueConstraintBreakForTesting(PxConstraintInfo());
    Step();
    EXPECT_EQ(events.breaks, 1);
}

TEST_F(PhysxKit, ControllerManagerMakesBareControllersThatGoWithTheScene)
{
    PxControllerManager* manager = PxCreateControllerManager(*scene);
    PxCapsuleControllerDesc desc;
    // A description without a material is refused with null, and the manager stays usable for the
    // next attempt.
    EXPECT_EQ(manager->createController(desc), nullptr);
    desc.material = material;
    // Only the address matters: it must reach the controller's shape so that a hit can be traced
    // back to its owner.
    int owner = 0;
    desc.userData = &owner;
    PxController* controller = manager->createController(desc);
    ASSERT_NE(controller, nullptr);
    PxShape* shape = nullptr;
    ASSERT_EQ(controller->getActor()->getShapes(&shape, 1), 1u);
    EXPECT_EQ(shape->userData, &owner);
    EXPECT_EQ(shape->getGeometryType(), PxGeometryType::eCAPSULE);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    // Releasing the scene first takes the controllers with it.
    scene->release();
    scene = nullptr;
    // The manager outlives the scene but forgets it. The controller and shape pointers are dead by
    // now, and the manager still needs its own release before TearDown ends the kit.
    EXPECT_EQ(manager->getScene(), nullptr);
    EXPECT_EQ(manager->getNbControllers(), 0u);
    manager->release();
}
} // namespace
