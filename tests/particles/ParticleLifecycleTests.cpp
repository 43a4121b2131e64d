/*
 * Drives single particle systems through loading, prewarming, seeding, culling, deactivation and
 * replay, and checks the run state left after each change. A system is configured first and then
 * loaded, so settings such as playOnAwake already count when MakeSystem returns. The recurring
 * checks are the playing and needRestart flags, the particle count and the place in the shared
 * list of active systems, where an index of -1 means not listed. Time passes either through a
 * system's own frame or through the fixture's clock alone, which is how a culled system misses
 * time.
 */
#include "ParticleSystemTestSupport.h"
#include <gtest/gtest.h>
#include <vector>

using namespace particletest;

namespace
{
class ParticleLifecycleTest : public ParticleSystemTest
{
protected:
    // Game time passes in frames of a quarter second (no system is stepped).
    void Wait(double seconds)
    {
        // Quarter seconds are exact in binary, so Wait(3.0) makes 12 frames and Wait(10.0) makes
        // 40. A time that is not a multiple is rounded up: 0.3 gives two frames.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.25)
            AdvanceFrame(*m_Time, 0.25);
    }
};

// A copy of the values particles were born with, so that two runs of one system can be compared
// after the second has replaced the buffer.
struct StartValues
{
    std::vector<float> sizes, lifetimes, rotations;
    std::vector<uint32_t> colors, seeds;
    // Compares the five vectors exactly, lengths included, so a different particle count also
    // makes two runs unequal.
    bool operator==(const StartValues&) const = default;
};

StartValues Take(const ParticleBuffer& b)
{
    StartValues v;
    for (size_t i = 0; i < b.array_size(); ++i)
    {
        v.sizes.push_back(b.size[i]);
        // The start lifetime is taken because the remaining lifetime shrinks with each step and
        // would not equal the size drawn at birth.
        v.lifetimes.push_back(b.startLifetime[i]);
        v.rotations.push_back(b.rotation[i]);
        v.colors.push_back(b.color[i].GetUInt32());
        v.seeds.push_back(b.randomSeed[i]);
    }
    return v;
}

// Every start value random between two constants.
void Randomised(ParticleSystem& s)
{
    InitialModule& m = s.GetInitialModule();
    // The three curves get the same range of 1 to 2, which lets a test compare sizes, lifetimes
    // and rotations directly.
    for (MinMaxCurve* c : {&m.startSize, &m.startLifetime, &m.startRotation})
    {
        c->minMaxState = kMinMaxTwoConstants;
        c->minCurve.GetKey(0).value = 1.0f;
        c->maxCurve.GetKey(0).value = 2.0f;
    }
    // For a gradient this state mixes between two colours; only the lower one is set here, to
    // opaque black.
    m.startColor.minMaxState = kMinMaxTwoCurves;
    m.startColor.minColor = ColorRGBA32(0, 0, 0, 255);
    // Half a second at this rate gives about 10 particles, and the shortest lifetime of 1 second
    // keeps them alive.
    s.GetEmissionModule().rate.scalar = 20.0f;
}
} // namespace

TEST_F(ParticleLifecycleTest, LoadingPlaysOnAwakeWithoutDelay)
{
    ParticleSystem& system = MakeSystem();
    const ParticleSystemRunState& rs = system.GetRunState();
    EXPECT_TRUE(rs.playing);
    EXPECT_FALSE(rs.stopEmitting);
    EXPECT_EQ(rs.delayRemaining, 0.0f);
    EXPECT_EQ(rs.time, 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_NE(system.GetActiveListIndex(), -1);
    EXPECT_TRUE(rs.supportsProcedural);

    ParticleSystem& idle = MakeSystem([](ParticleSystem& s) { s.GetState().playOnAwake = false; });
    EXPECT_FALSE(idle.GetRunState().playing);
    EXPECT_EQ(idle.GetActiveListIndex(), -1);

    // Leaving the list moves the last system into the freed place.
    ParticleSystem& third = MakeSystem();
    // system and third are listed while idle is not, and third was added last. Removing system
    // therefore puts third at index first, and both the list entry and third's stored index must
    // say so.
    const int first = system.GetActiveListIndex();
    system.RemoveFromActiveList();
    EXPECT_EQ(system.GetActiveListIndex(), -1);
    EXPECT_EQ(third.GetActiveListIndex(), first);
    EXPECT_EQ(GetActiveParticleSystems().systems[size_t(first)], &third);
}

TEST_F(ParticleLifecycleTest, PrewarmRunsOneLifetimeOnLoopingSystemsAndAlwaysSkipsTheDelay)
{
    // Returns a configuration that differs only in looping, so the two systems below show what
    // looping alone changes.
    auto configure = [](bool looping) {
        return [looping](ParticleSystem& s) {
            s.GetState().prewarm = true;
            s.GetState().looping = looping;
            s.GetState().startDelay = 2.0f;
            s.GetInitialModule().startLifetime.scalar = 1.0f;
            s.GetEmissionModule().rate.scalar = 10.0f;
        };
    };
    ParticleSystem& looping = MakeSystem(configure(true));
    EXPECT_TRUE(looping.GetRunState().playing);
    EXPECT_EQ(looping.GetRunState().time, 0.0f);
    EXPECT_EQ(looping.GetRunState().delayRemaining, 0.0f);
    // One second of emission at 10 per second, all still alive.
    EXPECT_NEAR(looping.GetParticleCount(), 10, 1);

    // Without looping there is no prewarm run, hence no particles, but the 2 second delay is still
    // dropped.
    ParticleSystem& once = MakeSystem(configure(false));
    EXPECT_TRUE(once.GetRunState().playing);
    EXPECT_EQ(once.GetParticleCount(), 0);
    EXPECT_EQ(once.GetRunState().delayRemaining, 0.0f);
}

TEST_F(ParticleLifecycleTest, AutomaticSeedsDifferAndFixedSeedsRepeat)
{
    ParticleSystem& automatic = MakeSystem(Randomised);
    // Making the system already used up seeds, so the counter is reset before loading again; only
    // then are the two seeds below predictable.
    ResetSeedCounter();
    automatic.AfterLoad(3);
    // The initial module took the counter's first value, the shape module the next.
    EXPECT_EQ(automatic.GetInitialModule().GetRandom().GetState().x, 4920u);
    EXPECT_EQ(automatic.GetShapeModule().GetRandom().GetState().x, 4921u);
    automatic.Simulate(true, 0.5f);
    const StartValues a1 = Take(automatic.GetParticles());
    // The run moved the generator on from its first seed.
    EXPECT_EQ(automatic.GetInitialModule().GetRandom().GetState().x != 4920u, true);
    // Both runs cover the same half second from the start, so a difference between the snapshots
    // comes from the seeds alone.
    automatic.Simulate(true, 0.5f);
    const StartValues a2 = Take(automatic.GetParticles());
    ASSERT_FALSE(a1.sizes.empty());
    EXPECT_FALSE(a1 == a2);

    ParticleSystem& fixed = MakeSystem([](ParticleSystem& s) {
        Randomised(s);
        s.GetState().randomSeed = 7;
    });
    fixed.Simulate(true, 0.5f);
    const StartValues f1 = Take(fixed.GetParticles());
    fixed.Simulate(true, 0.5f);
    const StartValues f2 = Take(fixed.GetParticles());
    // Guards the comparisons below against passing on empty or very short lists.
    ASSERT_GE(f1.sizes.size(), 5u);
    EXPECT_TRUE(f1 == f2);
    // Size, lifetime and rotation of a particle come from one random value.
    EXPECT_EQ(f1.sizes, f1.lifetimes);
    // With a shared random value of 0.25 and the range 1 to 2, size, lifetime and rotation would
    // each be 1.25.
    EXPECT_EQ(f1.sizes, f1.rotations);
    EXPECT_FALSE(fixed.GetRunState().playing); // Simulate leaves the system stopped
}

TEST_F(ParticleLifecycleTest, PrewarmThatFloatsCannotStepFailsWithItsMessage)
{
    m_Time->SetFixedDeltaTime(0.02f);
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetState().prewarm = true;
        // Not playing on load keeps the prewarm from running before the log is cleared; Simulate
        // below is what sets it off.
        s.GetState().playOnAwake = false;
        // Near 10,000,000 neighbouring floats are 1 apart, so taking off a step of 0.02 gives the
        // same number back and the remaining time never shrinks.
        s.GetInitialModule().startLifetime.scalar = 10000000.0f;
    });
    scenetest::ClearLog();
    // Zero seconds are requested, so the failure comes from the prewarm and not from the simulated
    // time.
    system.Simulate(true, 0.0f);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.");
    EXPECT_EQ(log[0].instanceID, system.GetInstanceID());
    EXPECT_EQ(log[0].mode & 1, 1);
    const ParticleSystemRunState& rs = system.GetRunState();
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_FALSE(rs.playing);
    // The failed prewarm leaves the system as if stopped: empty, off the active list and due to
    // restart from the beginning at the next Play.
    EXPECT_TRUE(rs.needRestart);
    EXPECT_TRUE(rs.stopEmitting);
    EXPECT_EQ(system.GetActiveListIndex(), -1);
}

TEST_F(ParticleLifecycleTest, CullingAndTheCatchUp)
{
    // A non-looping system culled for longer than it can live comes back empty and stopped.
    ParticleSystem& once = MakeSystem([](ParticleSystem& s) {
        s.GetState().looping = false;
        s.GetEmissionModule().rate.scalar = 10.0f;
    });
    Frame(once, 0.5f);
    ASSERT_GT(once.GetParticleCount(), 0);
    // Culling throws the particles away and takes the system off the list. What remains is the
    // time of culling, from which Uncull works out what was missed.
    once.Cull();
    EXPECT_TRUE(once.GetRunState().culled);
    EXPECT_EQ(once.GetParticleCount(), 0);
    EXPECT_EQ(once.GetActiveListIndex(), -1);
    Wait(10.0);
    once.Uncull();
    EXPECT_FALSE(once.GetRunState().culled);
    EXPECT_EQ(once.GetParticleCount(), 0);
    EXPECT_FALSE(once.GetRunState().playing);
    EXPECT_TRUE(once.GetRunState().needRestart);

    // A looping one catches up on the time it missed.
    ParticleSystem& looping = MakeSystem([](ParticleSystem& s) {
        s.GetState().randomSeed = 3;
        s.GetEmissionModule().rate.scalar = 10.0f;
    });
    Frame(looping, 0.5f);
    looping.Cull();
    Wait(3.0);
    looping.Uncull();
    EXPECT_TRUE(looping.GetRunState().playing);
    EXPECT_NE(looping.GetActiveListIndex(), -1);
    EXPECT_NEAR(looping.GetParticleCount(), 10, 1); // the last second of life at 10 per second
    // Half a second before the cull plus the 3 seconds waited; the tolerance covers the catch-up
    // being made in whole steps.
    EXPECT_NEAR(looping.GetRunState().time, 3.5f, 0.03f);

    // A stretched renderer keeps the system from culling.
    ParticleSystem& stretched = MakeSystem(nullptr, true);
    static_cast<ParticleSystemRenderer*>(stretched.GetGameObject().QueryComponentByClass(ClassID::ParticleSystemRenderer))->m_RenderMode =
        ParticleSystemRenderer::kRenderStretched;
    // The answer takes the renderer's mode into account as well as the modules' settings, even
    // when the mode changes after loading.
    EXPECT_FALSE(stretched.CanUseProcedural());
}

TEST_F(ParticleLifecycleTest, AddingASystemAddsItsRenderer)
{
    // The closing nullptr ends the list of component names. No renderer is named, so the one found
    // below was added along with the system.
    Quarn::GameObject& go = CreateGameObjectWithComponents("added", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* system = static_cast<ParticleSystem*>(go.QueryComponentByClass(ClassID::ParticleSystem));
    ASSERT_NE(system, nullptr);
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(go.QueryComponentByClass(ClassID::ParticleSystemRenderer));
    ASSERT_NE(renderer, nullptr);
    // The new renderer has one material slot, and its reference carries instance ID 0.
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
    // Added to an active object, it plays at once (playOnAwake).
    EXPECT_TRUE(system->GetRunState().playing);
}

TEST_F(ParticleLifecycleTest, DeactivateClearsStopsAndLeavesTheList)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 10.0f; });
    Frame(system, 0.5f);
    ASSERT_GT(system.GetParticleCount(), 0);
    system.Deactivate(Quarn::DeactivateOperation());
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_FALSE(system.GetRunState().playing);
    EXPECT_TRUE(system.GetRunState().needRestart);
    EXPECT_EQ(system.GetActiveListIndex(), -1);
    // Playing again restarts from the beginning.
    system.Play();
    EXPECT_TRUE(system.GetRunState().playing);
    EXPECT_EQ(system.GetRunState().time, 0.0f);
}

TEST_F(ParticleLifecycleTest, ScriptAccessorsAndTheProceduralFlag)
{
    ParticleSystem& system = MakeSystem();
    EXPECT_TRUE(system.CanUseProcedural());
    system.SetStartLifetime(3.0f);
    EXPECT_EQ(system.GetStartLifetime(), 3.0f);
    // Setting a constant keeps the curve in its optimized form, yet the write from script still
    // rules out the procedural path.
    EXPECT_TRUE(system.GetInitialModule().startLifetime.isOptimized);
    EXPECT_FALSE(system.CanUseProcedural());
    EXPECT_EQ(system.GetStartSpeed(), 1.0f);
    system.SetEmissionEnabled(false);
    EXPECT_FALSE(system.GetEmissionModule().enabled);

    // One row per setting that may rule out the procedural path. The last two rows belong
    // together: the force module alone is allowed, and only randomizing it per frame is not.
    struct Case
    {
        const char* name;
        std::function<void(ParticleSystem&)> change;
        bool supports;
    } cases[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world space", [](ParticleSystem& s) { s.GetState().moveWithTransform = false; }, false},
        {"random lifetime curves", [](ParticleSystem& s) { s.GetInitialModule().startLifetime.minMaxState = kMinMaxTwoCurves; }, false},
        {"distance emission", [](ParticleSystem& s) { s.GetEmissionModule().m_Type = EmissionModule::kEmissionDistance; }, false},
        {"collision", [](ParticleSystem& s) { s.GetCollisionModule().enabled = true; }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.GetSubModule().enabled = true; }, false},
        {"force per frame", [](ParticleSystem& s) { s.GetForceModule().enabled = true; s.GetForceModule().randomizePerFrame = true; }, false},
        {"force", [](ParticleSystem& s) { s.GetForceModule().enabled = true; }, true},
    };
    for (const Case& c : cases)
    {
        // A new system for each row keeps one row's change from leaking into the next.
        ParticleSystem& s = MakeSystem(c.change);
        EXPECT_EQ(s.ComputeSupportsProcedural(), c.supports) << c.name;
    }
}
