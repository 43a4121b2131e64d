#include "ParticleSystemTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "particles/ParticlesModule.h"
#include "particles/VelocityModule.h"
#include "render/camera/QualitySettings.h"
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>

using namespace particletest;

namespace
{
class ParticleFrameUpdateTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        CreateJobScheduler(2);
    }
    void TearDown() override
    {
        SetParticleModuleTrace(nullptr, nullptr);
        ParticleSystem::SyncJobs();
        DestroyJobScheduler();
        if (m_Quality != nullptr)
            SetManagerInTable(kQualitySettingsSlot, nullptr);
        ParticleSystemTest::TearDown();
    }
    // One whole frame of the module: the clock moves by dt, then slot 24 and
    // slot 25.
    void FrameAll(float dt)
    {
        AdvanceFrame(*m_Time, dt);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    void InstallQuality(int budget)
    {
        m_Quality = Produce<QualitySettings>();
        SetManagerInTable(kQualitySettingsSlot, m_Quality);
        const_cast<QualitySetting&>(m_Quality->GetCurrent()).particleRaycastBudget = budget;
    }
    // A listed system in world-collision mode holding count particles.
    ParticleSystem& WorldSystem(int quality, int count)
    {
        ParticleSystem& system = MakeSystem([&](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = 0.0f;
            s.GetCollisionModule().enabled = true;
            s.GetCollisionModule().type = 1;
            s.GetCollisionModule().quality = quality;
        });
        system.GetParticles().array_resize(size_t(count));
        return system;
    }
    QualitySettings* m_Quality = nullptr;
};

// Frame steps below 0.0001 s run nothing: no preparation, no jobs, no finish.
TEST_F(ParticleFrameUpdateTest, TinyStepsRunNothing)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 1000.0f; });
    AdvanceFrame(*m_Time, 0.00005);
    ParticleSystem::BeginUpdateAll();
    EXPECT_FALSE(GetActiveParticleSystems().updateInFlight);
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(system.GetParticleCount(), 0);
    FrameAll(0.1f);
    EXPECT_GT(system.GetParticleCount(), 0);
    EXPECT_FALSE(GetActiveParticleSystems().updateInFlight);
}

// A system whose object was deactivated leaves the list at the next begin;
// the system moved into its slot is still updated in that frame.
TEST_F(ParticleFrameUpdateTest, DeactivatedSystemsAreDroppedAndTheNextOneStillRuns)
{
    ParticleSystem& first = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 100.0f; });
    ParticleSystem& last = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 100.0f; });
    ASSERT_EQ(first.GetActiveListIndex(), 0);
    ASSERT_EQ(last.GetActiveListIndex(), 1);
    // Stored flag off without the deactivation pass: the system stays listed.
    first.GetGameObject().SetStoredActiveFlag(false);
    FrameAll(0.1f);
    EXPECT_EQ(first.GetActiveListIndex(), -1);
    EXPECT_EQ(last.GetActiveListIndex(), 0);
    EXPECT_EQ(GetActiveParticleSystems().systems.size(), 1u);
    EXPECT_EQ(first.GetParticleCount(), 0);
    EXPECT_NEAR(last.GetParticleCount(), 10, 1);
}

// The jobs run on the workers; systems with collision are finished when the
// begin returns, the others by the end of the frame (or a SyncJobs).
TEST_F(ParticleFrameUpdateTest, JobsRunOnWorkersAndCollisionSystemsFinishAtOnce)
{
    struct Probe
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false, release = false;
        std::set<std::string> names;
    } probe;
    ParticleSystem& colliding = MakeSystem([](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 100.0f;
        s.GetCollisionModule().enabled = true;
    });
    ParticleSystem& other = MakeSystem([](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 100.0f;
        s.GetVelocityModule().enabled = true; // traced, unlike the collision system's modules
    });
    SetParticleModuleTrace(
        [](void* user, const char* operation) {
            if (std::string(operation) != "VelocityModule::Update")
                return;
            Probe& p = *static_cast<Probe*>(user);
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            std::unique_lock<std::mutex> lock(p.mutex);
            p.names.insert(name);
            p.started = true;
            p.changed.notify_all();
            p.changed.wait_for(lock, std::chrono::seconds(20), [&] { return p.release; });
        },
        &probe);
    AdvanceFrame(*m_Time, 0.1);
    ParticleSystem::BeginUpdateAll();
    // The collision system stepped already; the other one is held in its job.
    EXPECT_NEAR(colliding.GetParticleCount(), 10, 1);
    EXPECT_TRUE(GetActiveParticleSystems().updateInFlight);
    {
        std::unique_lock<std::mutex> lock(probe.mutex);
        ASSERT_TRUE(probe.changed.wait_for(lock, std::chrono::seconds(20), [&] { return probe.started; }));
        probe.release = true;
        probe.changed.notify_all();
    }
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(GetActiveParticleSystems().updateInFlight);
    EXPECT_NEAR(other.GetParticleCount(), 10, 1);
    EXPECT_EQ(probe.names, (std::set<std::string>{"QuarnWorker"}));
}

// Budget 100 over three quality-1 systems of 10, 50 and 200 particles:
// shares of 33 give 10, 33, 33, the 24 left go in list order: 10, 50, 40. At
// quality 0 a system rays every particle whatever the budget.
TEST_F(ParticleFrameUpdateTest, RayBudgetIsSharedAndToppedUpInListOrder)
{
    InstallQuality(100);
    ParticleSystem& a = WorldSystem(1, 10);
    ParticleSystem& b = WorldSystem(1, 50);
    ParticleSystem& c = WorldSystem(1, 200);
    ParticleSystem& exact = WorldSystem(0, 300);
    ParticleSystem& planes = WorldSystem(1, 30);
    planes.GetCollisionModule().type = 0;
    ParticleSystem::DistributeRayBudget();
    EXPECT_EQ(a.GetRayBudget(), 10);
    EXPECT_EQ(b.GetRayBudget(), 50);
    EXPECT_EQ(c.GetRayBudget(), 40);
    EXPECT_EQ(exact.GetRayBudget(), 300);
    EXPECT_EQ(planes.GetRayBudget(), 0);
    for (ParticleSystem* s : {&a, &b, &c, &exact, &planes})
        s->GetParticles().array_resize(0);
}

// Switched to quality 2, a system collides with the world first on the fifth
// frame (the switch's frame counting as the first), then every fifth.
TEST_F(ParticleFrameUpdateTest, QualityTwoCollidesEveryFifthFrame)
{
    InstallQuality(100);
    ParticleSystem& system = WorldSystem(0, 20);
    ParticleSystem::DistributeRayBudget();
    EXPECT_EQ(system.GetRayBudget(), 20);
    system.GetCollisionModule().quality = 2;
    std::string frames;
    for (int frame = 1; frame <= 15; ++frame)
    {
        ParticleSystem::DistributeRayBudget();
        frames += system.GetRayBudget() > 0 ? 'x' : '.';
    }
    EXPECT_EQ(frames, "....x....x....x");
    system.GetParticles().array_resize(0);
}

// A non-looping system leaves the list in the frame its last particle dies;
// a looping one stays.
TEST_F(ParticleFrameUpdateTest, FinishedSystemsLeaveTheList)
{
    auto configure = [](bool looping) {
        return [looping](ParticleSystem& s) {
            s.GetState().looping = looping;
            s.GetState().lengthInSec = 0.5f;
            s.GetEmissionModule().rate.scalar = 20.0f;
            s.GetInitialModule().startLifetime.scalar = 0.3f;
        };
    };
    ParticleSystem& once = MakeSystem(configure(false));
    ParticleSystem& looping = MakeSystem(configure(true));
    bool sawParticles = false;
    int frames = 0;
    while (once.GetActiveListIndex() != -1 && frames < 100)
    {
        FrameAll(0.02f);
        ++frames;
        if (once.GetActiveListIndex() != -1)
            sawParticles = sawParticles || once.GetParticleCount() > 0;
        else
            EXPECT_EQ(once.GetParticleCount(), 0);
    }
    EXPECT_TRUE(sawParticles);
    EXPECT_EQ(once.GetActiveListIndex(), -1);
    EXPECT_FALSE(once.GetRunState().playing);
    // 0.5 s of emission and 0.3 s of life, in steps of 0.02 s.
    EXPECT_NEAR(frames, 40, 2);
    EXPECT_NE(looping.GetActiveListIndex(), -1);
    EXPECT_TRUE(looping.GetRunState().playing);
}
// A stored speed of 1e9 asks for billions of sub-steps in one frame: the
// update stops after a bounded number and the time beyond is dropped.
TEST_F(ParticleFrameUpdateTest, HugeSpeedsStayBounded)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetState().speed = 1e9f;
        s.GetInitialModule().maxNumParticles = 4;
    });
    Frame(system, 0.1f);
    EXPECT_LE(system.GetParticleCount(), 4);
    EXPECT_LT(system.GetRunState().pendingTime, 0.03f);
    // An infinite or NaN speed simulates nothing.
    for (float speed : {INFINITY, std::nanf("")})
    {
        ParticleSystem& odd = MakeSystem([=](ParticleSystem& s) { s.GetState().speed = speed; });
        Frame(odd, 0.1f);
        EXPECT_EQ(odd.GetParticleCount(), 0);
        EXPECT_EQ(odd.GetRunState().pendingTime, 0.0f);
    }
}
// After a scene load the module runs one whole frame update: begin and end.
TEST_F(ParticleFrameUpdateTest, SceneLoadRunsABeginAndEndPair)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 100.0f; });
    AdvanceFrame(*m_Time, 0.1);
    ParticlesModule::AfterSceneLoadCallback();
    EXPECT_FALSE(GetActiveParticleSystems().updateInFlight);
    EXPECT_NEAR(system.GetParticleCount(), 10, 1);
}
} // namespace
