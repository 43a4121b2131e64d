/*
 * Checks that systems stepped on job threads end with the same particle data as identical systems
 * updated in turn, and that the procedural path agrees with the stepped one. Systems are made in
 * pairs from one configuration and driven with equal time steps. The job route splits an update
 * into PrepareUpdate on the test thread, a scheduled StepJob, a fence wait and FinishUpdate, in
 * that order. Jobs are compared byte for byte, the procedural path within tolerances.
 */
#include "ParticleSystemTestSupport.h"
#include "core/threads/JobScheduler.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace particletest;

namespace
{
class ParticleJobTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        // The scheduler goes before the base fixture's own cleanup. This also runs after the test
        // that never creates a scheduler.
        DestroyJobScheduler();
        ParticleSystemTest::TearDown();
    }
};

struct StepJob
{
    ParticleSystem* system;
    float dt;
    static void Run(void* data)
    {
        // The entry's untyped pointer has to point at a StepJob that stays alive until the fence
        // is synced.
        StepJob& job = *static_cast<StepJob*>(data);
        ParticleSystemStep(*job.system, job.system->GetParticles(), false, false, 0, job.dt);
    }
};

template<class T>
bool SameBytes(const dynamic_array<T>& a, const dynamic_array<T>& b)
{
    // Two empty arrays are equal without memcmp, whose pointers must be valid even for a length of
    // 0. Bytes are stricter than ==: 0.0f and -0.0f differ here.
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameBuffers(const ParticleBuffer& a, const ParticleBuffer& b)
{
    return SameBytes(a.position, b.position) && SameBytes(a.velocity, b.velocity) && SameBytes(a.animatedVelocity, b.animatedVelocity) &&
           SameBytes(a.rotation, b.rotation) && SameBytes(a.size, b.size) && SameBytes(a.color, b.color) &&
           SameBytes(a.randomSeed, b.randomSeed) && SameBytes(a.lifetime, b.lifetime) && SameBytes(a.startLifetime, b.startLifetime);
}
} // namespace

TEST_F(ParticleJobTest, SystemsSteppedAsJobsMatchSystemsSteppedInTurn)
{
    // Eight different systems, twice: one set stepped on the workers, the
    // other one after another on this thread.
    auto configure = [](int i) {
        // i is captured by value because the inner lambda is used after configure has returned.
        return [i](ParticleSystem& s) {
            s.GetState().randomSeed = 100u + uint32_t(i);
            s.GetState().moveWithTransform = (i % 2) == 0;
            s.GetEmissionModule().rate.scalar = 200.0f + 50.0f * float(i);
            s.GetEmissionModule().m_BurstCount = 1;
            s.GetInitialModule().gravityModifier = 0.5f * float(i % 3);
            s.GetInitialModule().startLifetime.minMaxState = kMinMaxTwoConstants;
            s.GetInitialModule().startLifetime.minCurve.GetKey(0).value = 0.2f;
            s.GetInitialModule().startSpeed.minMaxState = kMinMaxTwoConstants;
            s.GetInitialModule().startSpeed.minCurve.GetKey(0).value = 3.0f;
            // The index doubles as the shape type; the mesh type's number becomes 0, since no mesh
            // is set here.
            s.GetShapeModule().type = i % 13 == ShapeModule::kShapeMesh ? 0 : i;
        };
    };
    const int kSystems = 8;
    std::vector<ParticleSystem*> jobs, inTurn;
    for (int i = 0; i < kSystems; ++i)
    {
        jobs.push_back(&MakeSystem(configure(i)));
        inTurn.push_back(&MakeSystem(configure(i)));
    }
    CreateJobScheduler(4);
    for (int frame = 0; frame < 30; ++frame)
    {
        // dt cycles through 0.016, 0.018, 0.020, 0.022 and 0.024, so 30 frames make 0.6 seconds.
        const float dt = 0.016f + 0.002f * float(frame % 5);
        for (int i = 0; i < kSystems; ++i)
        {
            TransformOf(*jobs[size_t(i)]).SetPosition(Vector3f(float(frame) * 0.1f, 0, 0));
            TransformOf(*inTurn[size_t(i)]).SetPosition(Vector3f(float(frame) * 0.1f, 0, 0));
        }
        std::vector<StepJob> work;
        std::vector<JobArrayEntry> entries;
        for (ParticleSystem* s : jobs)
        {
            s->PrepareUpdate(false, dt);
            work.push_back({s, dt});
        }
        // Addresses are taken only once work is full; a later push_back could reallocate and leave
        // the entries pointing at freed jobs.
        for (StepJob& job : work)
            entries.push_back({&StepJob::Run, &job});
        JobFence fence;
        ScheduleJobsFromArray(fence, entries.data(), int(entries.size()), JobFence());
        // FinishUpdate and the end of work's scope both have to wait for the jobs.
        SyncFence(fence);
        for (ParticleSystem* s : jobs)
            s->FinishUpdate();
        for (ParticleSystem* s : inTurn)
            s->Update(false, false, 0, dt);
    }
    for (int i = 0; i < kSystems; ++i)
    {
        // Keeps the comparison below from passing on nearly empty buffers.
        ASSERT_GT(jobs[size_t(i)]->GetParticleCount(), 20) << i;
        EXPECT_TRUE(SameBuffers(jobs[size_t(i)]->GetParticles(), inTurn[size_t(i)]->GetParticles())) << i;
        EXPECT_EQ(std::memcmp(&jobs[size_t(i)]->GetRunState().boundsMin, &inTurn[size_t(i)]->GetRunState().boundsMin, sizeof(Vector3f)), 0);
    }
    // Four systems used gravity without a physics module: one warning.
    EXPECT_EQ(scenetest::CountLog("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
                                  "Disable stripping in Player Settings to fix this."),
              1);
}

TEST_F(ParticleJobTest, ProceduralAndSteppedPathsAgree)
{
    auto configure = [](ParticleSystem& s) {
        s.GetShapeModule().enabled = false;
        s.GetInitialModule().startLifetime.scalar = 1.5f;
        s.GetInitialModule().startSpeed.scalar = 2.0f;
        s.GetInitialModule().gravityModifier = 1.0f;
        s.GetEmissionModule().rate.scalar = 10.0f;
        s.GetEmissionModule().m_BurstCount = 1;
        s.GetEmissionModule().burstParticleCount[0] = 5;
        s.GetEmissionModule().burstTime[0] = 0.2f;
    };
    ParticleSystem& stepped = MakeSystem(configure);
    ParticleSystem& procedural = MakeSystem(configure);
    ASSERT_TRUE(procedural.CanUseProcedural());
    for (int frame = 0; frame < 50; ++frame)
    {
        stepped.Update(false, false, 0, 0.02f);
        procedural.Update(false, true, 0, 0.02f);
        ASSERT_EQ(procedural.GetParticleCount(), stepped.GetParticleCount()) << frame;
    }
    // One second at 10 per second (give or take the rounding of the step
    // times) and the burst of 5.
    const size_t count = size_t(stepped.GetParticleCount());
    // 50 steps of 0.02 make one second, shorter than the 1.5 second lifetime, so nothing has died
    // yet: 10 + 5 = 15, less one for rounding.
    ASSERT_GE(count, 14u);
    EXPECT_FALSE(procedural.GetRunState().pendingEmissions.empty());
    for (size_t i = 0; i < count; ++i)
    {
        // Particles are paired by index, so both paths must keep the same order. With gravity at
        // 9.81 the lag after one second is ½·9.81·1·0.02 ≈ 0.098, within 0.12; z is free of
        // gravity and gets a tight limit.
        const Vector3f a = stepped.GetParticles().position[i];
        const Vector3f b = procedural.GetParticles().position[i];
        // Stepping integrates gravity step by step: about ½·g·t·dt behind.
        EXPECT_NEAR(a.y, b.y, 0.12f) << i;
        EXPECT_NEAR(a.z, b.z, 1e-3f) << i;
        EXPECT_NEAR(stepped.GetParticles().lifetime[i], procedural.GetParticles().lifetime[i], 1e-3f) << i;
    }
}
