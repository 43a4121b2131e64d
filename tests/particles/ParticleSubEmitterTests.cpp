#include "ParticleSystemTestSupport.h"
#include "particles/SizeModule.h"
#include "particles/SubEmitters.h"
#include "core/threads/JobScheduler.h"
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace particletest;

namespace
{
class ParticleSubEmitterTest : public ParticleSystemTest
{
};

// Sub-emitters that name each other (A -> B -> A) end the prewarm window's
// chain search; a reference to an object of another class is no sub-emitter.
TEST_F(ParticleSubEmitterTest, ChainSearchVisitsEachSystemOnce)
{
    auto configure = [](float life) {
        return [life](ParticleSystem& s) {
            s.GetState().looping = false;
            s.GetState().lengthInSec = 1.0f;
            s.GetInitialModule().startLifetime.scalar = life;
            s.GetSubModule().enabled = true;
        };
    };
    ParticleSystem& a = MakeSystem(configure(2.0f));
    ParticleSystem& b = MakeSystem(configure(3.0f));
    a.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&b);
    a.GetSubModule().subEmitterBirth1 = PPtr<ParticleSystem>(a.GetGameObject().GetInstanceID());
    b.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&a);
    b.GetSubModule().subEmitterCollision1 = PPtr<ParticleSystem>(&b);
    // The window of a prewarmed system covers the chain: 2 s, then 3 s.
    a.GetState().prewarm = true;
    float length = 0.0f;
    a.ComputePrewarmWindow(2.5f, length);
    EXPECT_NEAR(length, 5.0f, 0.05f);
}

// A start lifetime of 0 or less set from a script: such particles live at
// most one step, and nothing turns NaN.
TEST_F(ParticleSubEmitterTest, NonPositiveStartLifetimesDieAtOnce)
{
    for (float life : {0.0f, -1.0f})
    {
        ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = 100.0f;
            s.GetSizeModule().enabled = true;
        });
        system.SetStartLifetime(life);
        for (int frame = 0; frame < 3; ++frame)
        {
            Frame(system, 0.05f);
            const ParticleBuffer& p = system.GetParticles();
            for (size_t i = 0; i < p.array_size(); ++i)
            {
                EXPECT_LE(p.lifetime[i], 1e-5f);
                EXPECT_TRUE(std::isfinite(p.NormalizedAge(i)));
                EXPECT_TRUE(std::isfinite(p.size[i]) && std::isfinite(p.position[i].x)) << life;
            }
            const ParticleSystemRunState& rs = system.GetRunState();
            EXPECT_TRUE(std::isfinite(rs.boundsMin.x) && std::isfinite(rs.boundsMax.y)) << life;
        }
    }
}
} // namespace

namespace
{
class SubEmitterFrameTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        DestroyJobScheduler();
        ParticleSystemTest::TearDown();
    }
    // A sub-emitter that emits a burst of count at the start of its cycle
    // and no rate; it does not play by itself.
    ParticleSystem& Child(int count, float rate = 0.0f)
    {
        return MakeSystem([=](ParticleSystem& s) {
            s.GetState().playOnAwake = false;
            s.GetEmissionModule().rate.scalar = rate;
            s.GetEmissionModule().m_BurstCount = count > 0 ? 1 : 0;
            s.GetEmissionModule().burstParticleCount[0] = uint16_t(count);
            s.GetInitialModule().startLifetime.scalar = 5.0f;
        });
    }
};

// Parent particles that die on a job emit their death sub-emitter's
// particles in the finish of the same frame; the empty sub-emitter starts
// playing; particles emitted for events that aged are caught up.
TEST_F(SubEmitterFrameTest, DeathSubEmittersEmitInTheSameFrame)
{
    CreateJobScheduler(2);
    ParticleSystem& child = Child(3);
    ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetEmissionModule().m_BurstCount = 1;
        s.GetEmissionModule().burstParticleCount[0] = 4;
        s.GetInitialModule().startLifetime.scalar = 0.05f;
        s.GetSubModule().enabled = true;
        s.GetSubModule().subEmitterDeath1 = PPtr<ParticleSystem>(&child);
    });
    ASSERT_EQ(child.GetActiveListIndex(), -1);
    AdvanceFrame(*m_Time, 0.2);
    ParticleSystem::BeginUpdateAll();
    EXPECT_EQ(child.GetParticleCount(), 0) << "nothing reaches the child during the jobs";
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(parent.GetParticleCount(), 0);
    ASSERT_EQ(child.GetParticleCount(), 12);
    EXPECT_TRUE(child.GetRunState().playing);
    EXPECT_NE(child.GetActiveListIndex(), -1);
    // The deaths came 0.05 s into a 0.2 s frame: the events aged by the later
    // steps and the new particles were simulated in whole fixed steps.
    const float fixedStep = m_Time->GetFixedDeltaTime();
    const ParticleBuffer& p = child.GetParticles();
    for (size_t i = 0; i < p.array_size(); ++i)
    {
        const float lived = p.startLifetime[i] - p.lifetime[i];
        EXPECT_GE(lived, fixedStep - 1e-4f);
        EXPECT_NEAR(std::fmod(lived + 1e-4f, fixedStep), 1e-4f, 2e-4f) << lived;
    }
    // A disabled module triggers nothing; its references stay.
    parent.GetSubModule().enabled = false;
    child.Clear();
    parent.Play(false);
    AdvanceFrame(*m_Time, 0.2);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(child.GetParticleCount(), 0);
    EXPECT_EQ(parent.GetSubModule().subEmitterDeath1.GetInstanceID(), child.GetInstanceID());
}

// Parents that die at birth, inside their own emission step, fire their
// death sub-emitters like every other death: N parents give N death bursts,
// in a main-thread update and on a job.
TEST_F(SubEmitterFrameTest, ParentsThatDieAtBirthGiveOneDeathBurstEach)
{
    CreateJobScheduler(2);
    const int parents = 300;
    for (bool onJob : {false, true})
    {
        SCOPED_TRACE(onJob ? "job" : "main thread");
        ParticleSystem& child = Child(1);
        child.GetInitialModule().maxNumParticles = 2 * parents;
        ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = 0.0f;
            s.GetEmissionModule().m_BurstCount = 1;
            s.GetEmissionModule().burstParticleCount[0] = uint16_t(parents);
            s.GetInitialModule().maxNumParticles = parents;
            s.GetSubModule().enabled = true;
            s.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
        });
        // A start lifetime below 0 ends every particle in the step that emits it.
        parent.SetStartLifetime(-1.0f);
        // A main-thread update emits into the child's staging buffer at once;
        // a job's events are performed into its particles after the jobs.
        int bursts = 0;
        if (onJob)
        {
            AdvanceFrame(*m_Time, 0.2);
            ParticleSystem::BeginUpdateAll();
            ParticleSystem::EndUpdateAll();
            bursts = child.GetParticleCount();
        }
        else
        {
            Frame(parent, 0.2f);
            bursts = int(child.GetStagingParticles().array_size());
        }
        EXPECT_EQ(parent.GetParticleCount(), 0);
        EXPECT_EQ(bursts, parents);
    }
}

// A damaged parent whose stored speed runs one frame for 100 s of sub-steps
// queues death events that aged by almost all of it: their catch-up is held
// to the update's budget of particle steps (it took 6,400 fixed steps for
// each of the 1,000 events), and every event still emits its particle.
TEST_F(SubEmitterFrameTest, TheCatchUpOfAgedEventsIsBounded)
{
    CreateJobScheduler(2);
    // A fixed step and a lifetime that float counts down exactly.
    m_Time->SetFixedDeltaTime(1.0f / 64.0f);
    const int parents = 1000;
    ParticleSystem& child = Child(1);
    child.GetInitialModule().startLifetime.scalar = 1024.0f;
    child.GetInitialModule().maxNumParticles = 2 * parents;
    MakeSystem([&](ParticleSystem& s) {
        s.GetState().speed = 1000.0f;
        s.GetState().looping = false;
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetEmissionModule().m_BurstCount = 1;
        s.GetEmissionModule().burstParticleCount[0] = uint16_t(parents);
        s.GetInitialModule().startLifetime.scalar = 0.05f;
        s.GetInitialModule().maxNumParticles = parents;
        s.GetSubModule().enabled = true;
        s.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    });
    AdvanceFrame(*m_Time, 0.1);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    ASSERT_EQ(child.GetParticleCount(), parents);
    // Each new particle lived exactly its event's catch-up steps.
    const float fixedStep = m_Time->GetFixedDeltaTime();
    const ParticleBuffer& p = child.GetParticles();
    int64_t steps = 0;
    for (size_t i = 0; i < p.array_size(); ++i)
        steps += int64_t(std::lround((p.startLifetime[i] - p.lifetime[i]) / fixedStep));
    EXPECT_LE(steps, ParticleSystem::kMaxCatchUpParticleSteps);
    EXPECT_GT(steps, ParticleSystem::kMaxCatchUpParticleSteps / 2) << "the first events are caught up";
}

// A damaged parent whose stored speed asks for the most sub-steps in one
// update (100,000 of 0.03 s) over a burst of 1,000 long-lived particles
// that each trigger two birth sub-emitters: the update simulates within its
// budget of particle steps (it took 34 million and all particles died of
// age) and triggers within its budget of triggers.
TEST_F(SubEmitterFrameTest, OneUpdateOfADamagedParentIsBounded)
{
    const int parents = 1000;
    ParticleSystem& child = Child(0);
    ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
        s.GetState().speed = 1e30f;
        s.GetState().looping = false;
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetEmissionModule().m_BurstCount = 1;
        s.GetEmissionModule().burstParticleCount[0] = uint16_t(parents);
        // A lifetime that float counts down in sub-steps of 0.03 s closely.
        s.GetInitialModule().startLifetime.scalar = 1024.0f;
        s.GetInitialModule().maxNumParticles = parents;
        s.GetSubModule().enabled = true;
        s.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&child);
        s.GetSubModule().subEmitterBirth1 = PPtr<ParticleSystem>(&child);
    });
    parent.Update(false, false, 0, 0.1f);
    ASSERT_EQ(parent.GetParticleCount(), parents);
    const ParticleBuffer& p = parent.GetParticles();
    double age = 0.0;
    for (size_t i = 0; i < p.array_size(); ++i)
        age += double(p.startLifetime[i] - p.lifetime[i]);
    const double steps = age / 0.03;
    EXPECT_LE(steps, 1.01 * double(ParticleSystem::kMaxParticleStepsPerUpdate));
    EXPECT_GT(steps, 0.9 * double(ParticleSystem::kMaxParticleStepsPerUpdate)) << "the budget is used";
    EXPECT_EQ(parent.GetRunState().subEmitters->triggerBudget, 0);
}

// An event's age that no count of fixed steps reaches ends (a huge, an
// infinite or a non-finite age), and catches up at most the budget; one of
// an ordinary frame catches up its whole fixed steps.
TEST_F(SubEmitterFrameTest, AnEventsAgeCatchesUpWithinTheBudget)
{
    m_Time->SetFixedDeltaTime(1.0f / 64.0f);
    const float fixedStep = m_Time->GetFixedDeltaTime();
    struct Case
    {
        float age;
        int64_t budget;
        int64_t steps;
    };
    const Case cases[] = {
        {1e30f, 1000, 1000},
        {std::numeric_limits<float>::infinity(), 10, 10},
        {std::numeric_limits<float>::quiet_NaN(), 1000, 0},
        {-1.0f, 1000, 0},
        {5.5f * fixedStep, 1000, 5},
        {5.5f * fixedStep, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.age);
        ParticleSystem& child = Child(1);
        child.GetInitialModule().startLifetime.scalar = 1024.0f;
        const SubEmitterEvent event{1.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 1), kSubEmitterDeath, 0, 1, 0, 1e-4f, 0.0f, c.age};
        int64_t budget = c.budget;
        child.EmitFromEvent(event, false, budget);
        ASSERT_EQ(child.GetParticleCount(), 1);
        const ParticleBuffer& p = child.GetParticles();
        EXPECT_EQ(std::lround((p.startLifetime[0] - p.lifetime[0]) / fixedStep), c.steps);
        EXPECT_EQ(budget, c.budget - c.steps);
    }
}

// A sub-emitter that plays on awake stops emitting by itself as soon as a
// parent takes its snapshot.
TEST_F(SubEmitterFrameTest, SnapshotsStopTheSubEmittersOwnEmission)
{
    ParticleSystem& child = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 100.0f; });
    ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetSubModule().enabled = true;
        s.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&child);
    });
    Frame(child, 0.1f);
    const int own = child.GetParticleCount();
    EXPECT_GT(own, 0);
    Frame(parent, 0.1f);
    EXPECT_TRUE(child.GetRunState().stopEmitting);
    EXPECT_TRUE(child.GetRunState().isSubEmitter);
    Frame(child, 0.1f);
    EXPECT_EQ(child.GetParticleCount(), own);
}

// Particles emitted into a system from outside its own steps (another
// system's birth sub-emitter, or its own) never take it past its maximum,
// frame after frame: the extra ones are dropped.
TEST_F(SubEmitterFrameTest, EmissionFromOutsideTheUpdateKeepsTheMaximum)
{
    constexpr int kMax = 4;
    for (const bool self : {false, true})
    {
        SCOPED_TRACE(self ? "its own birth sub-emitter" : "another system's birth sub-emitter");
        // Each live parent particle emits 10 particles a frame.
        ParticleSystem& target = MakeSystem([&](ParticleSystem& s) {
            s.GetState().playOnAwake = self;
            s.GetEmissionModule().rate.scalar = 100.0f;
            s.GetInitialModule().startLifetime.scalar = 5.0f;
            s.GetInitialModule().maxNumParticles = kMax;
        });
        ParticleSystem* parent = &target;
        if (self)
            // Filled to its maximum by its own emission first.
            Frame(target, 0.1f);
        else
            parent = &MakeSystem([&](ParticleSystem& s) {
                s.GetEmissionModule().rate.scalar = 0.0f;
                s.GetEmissionModule().m_BurstCount = 1;
                s.GetEmissionModule().burstParticleCount[0] = 2;
                s.GetInitialModule().startLifetime.scalar = 5.0f;
            });
        ASSERT_EQ(target.GetParticleCount(), self ? kMax : 0);
        parent->GetSubModule().enabled = true;
        parent->GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&target);
        for (int frame = 0; frame < 5; ++frame)
        {
            AdvanceFrame(*m_Time, 0.1);
            Frame(*parent, 0.1f);
            EXPECT_LE(target.GetParticleCount() + int(target.GetStagingParticles().array_size()), kMax) << "frame " << frame;
            if (!self)
                Frame(target, 0.1f);
            EXPECT_EQ(target.GetParticleCount(), kMax) << "frame " << frame;
        }
    }
}

// A birth sub-emitter with a start delay of 0.5 and a cycle of 1 emits only
// while its parent particle's age is in [0.5, 1.5); a looping one for the
// parent's whole life.
TEST_F(SubEmitterFrameTest, BirthSubEmittersFollowTheParentsAge)
{
    for (bool looping : {false, true})
    {
        ParticleSystem& child = MakeSystem([=](ParticleSystem& s) {
            s.GetState().playOnAwake = false;
            s.GetState().looping = looping;
            s.GetState().lengthInSec = 1.0f;
            s.GetState().startDelay = looping ? 0.0f : 0.5f;
            s.GetEmissionModule().rate.scalar = 100.0f;
            s.GetInitialModule().startLifetime.scalar = 10.0f;
        });
        ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = 0.0f;
            s.GetEmissionModule().m_BurstCount = 1;
            s.GetEmissionModule().burstParticleCount[0] = 1;
            s.GetInitialModule().startLifetime.scalar = 2.5f;
            s.GetSubModule().enabled = true;
            s.GetSubModule().subEmitterBirth1 = PPtr<ParticleSystem>(&child);
        });
        std::string emitted;
        for (int frame = 0; frame < 25; ++frame)
        {
            Frame(parent, 0.1f);
            ParticleBuffer& staging = child.GetStagingParticles();
            emitted += staging.array_size() > 0 ? 'x' : '.';
            staging.array_resize(0);
        }
        if (looping)
            EXPECT_EQ(emitted, std::string(25, 'x'));
        else
            // The parent particle is born in the first of each frame's four
            // sub-steps, so frame k covers the ages [0.1k - 0.025, 0.1k + 0.075).
            EXPECT_EQ(emitted, ".....xxxxxxxxxxx.........");
    }
}

// Particles born partway through a step fire their birth sub-emitters for
// the part of the step after their birth: a burst at the start of the
// child's cycle reaches each particle once, at its birth when it lived some
// of the step, at the next step when it was born at the step's very end.
TEST_F(SubEmitterFrameTest, ParticlesBornWithinAStepFireTheirBirthBurst)
{
    ParticleSystem& child = Child(1);
    child.GetState().looping = false;
    child.GetState().lengthInSec = 1.0f;
    ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetInitialModule().startLifetime.scalar = 2.0f;
        s.GetSubModule().enabled = true;
        s.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&child);
    });
    parent.PrepareUpdate(false, 0.1f);
    ParticleSystemRunState& rs = parent.GetRunState();
    rs.queueSubEmitterEvents = false;
    ParticleBuffer& p = parent.GetParticles();
    const ParticleBuffer& staging = child.GetStagingParticles();
    // Three particles spread over the step: they have lived none, half and
    // all of it.
    rs.emission.interval = 0.5f;
    rs.emission.phase = 0.0f;
    parent.Emit(p, 3, 3, 0.0f, 0.1f, 0);
    ASSERT_EQ(p.array_size(), 3u);
    EXPECT_EQ(staging.array_size(), 2u) << "the particles that lived part of the step";
    parent.SimulateParticles(p, 0, 0.1f);
    EXPECT_EQ(staging.array_size(), 3u) << "the one born at the end of the step, one step later";
    for (int step = 0; step < 3; ++step)
        parent.SimulateParticles(p, 0, 0.1f);
    EXPECT_EQ(staging.array_size(), 3u) << "one burst per particle";
    parent.FinishUpdate();
}

// At a collision: a collision sub-emitter with a rate and no burst emits at
// most the rate's share of 1e-4 s; a particle killed by energy loss fires
// its collision sub-emitters, then its death ones.
TEST_F(SubEmitterFrameTest, CollisionThenDeathTriggers)
{
    ParticleSystem& rateOnly = Child(0, 100.0f);
    ParticleSystem& burst = Child(2);
    ParticleSystem& parent = MakeSystem([&](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetCollisionModule().enabled = true;
        s.GetCollisionModule().energyLossOnCollision = 1.0f;
        s.GetSubModule().enabled = true;
        s.GetSubModule().subEmitterCollision = PPtr<ParticleSystem>(&rateOnly);
        s.GetSubModule().subEmitterCollision1 = PPtr<ParticleSystem>(&burst);
        s.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&burst);
    });
    parent.PrepareUpdate(false, 0.02f);
    ParticleSystemRunState& rs = parent.GetRunState();
    rs.collisionPlanes.clear();
    rs.collisionPlanes.push_back(Plane(0, 1, 0, 0));
    rs.queueSubEmitterEvents = true;
    ParticleBuffer& p = parent.GetParticles();
    p.array_resize(1);
    p.position[0] = Vector3f(0, -0.005f, 0);
    p.velocity[0] = Vector3f(0, -1, 0);
    p.animatedVelocity[0] = Vector3f(0, 0, 0);
    p.lifetime[0] = 0.5f;
    p.startLifetime[0] = 1.0f;
    parent.GetCollisionModule().Update(parent.GetState(), rs, p, 0, 0.02f);
    EXPECT_EQ(p.array_size(), 0u);
    const dynamic_array<SubEmitterEvent>& events = parent.GetSubEmitterRunState().events;
    ASSERT_EQ(events.size(), 2u) << "the rate's share of 1e-4 s is no particle";
    EXPECT_EQ(events[0].kind, kSubEmitterCollision);
    EXPECT_EQ(events[0].index, 1);
    EXPECT_EQ(events[1].kind, kSubEmitterDeath);
    EXPECT_EQ(events[1].index, 0);
    parent.FinishUpdate();
    EXPECT_EQ(burst.GetParticleCount(), 4);
    EXPECT_EQ(rateOnly.GetParticleCount(), 0);
}
} // namespace
