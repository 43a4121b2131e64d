// The modules that move particles: velocity over lifetime, force, wind,
// velocity clamping and rotation, stepped and on the analytic path.
#include "ParticleModuleTestSupport.h"
#include "ParticleSystemTestSupport.h"
#include "particles/ClampVelocityModule.h"
#include "particles/ExternalForcesModule.h"
#include "particles/ForceModule.h"
#include "particles/RotationBySpeedModule.h"
#include "particles/RotationModule.h"
#include "particles/VelocityModule.h"
#include "render/trees/WindSource.h"
#include <gtest/gtest.h>
#include <memory>

using namespace particletest;

namespace
{
const Vector3f kX(1, 0, 0), kZ(0, 0, 1);

// The module's constant (1, 0, 0) has to arrive in animatedVelocity in the simulation's space. It
// is turned by the emitter only when the two spaces differ: forward from local to world, which
// gives +y, and backward from world to local, which gives −y.
TEST(ParticleVelocityModuleTest, SpacesSwapWithTheSimulationSpace)
{
    // Emitter turned 90° about z: its x axis is the world's y axis.
    struct Case
    {
        bool worldSimulation, moduleInWorld;
        Vector3f expected;
    } cases[] = {
        {true, false, Vector3f(0, 1, 0)},  // local values carried into world space
        {true, true, Vector3f(1, 0, 0)},
        {false, true, Vector3f(0, -1, 0)}, // world values carried into local space
        {false, false, Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        ParticleSystemState state;
        ParticleSystemRunState runState;
        SetEmitter(state, runState, AxisRotation(kZ, 90.0f), c.worldSimulation);
        VelocityModule module;
        SetConstant(module.x, 1.0f);
        SetConstant(module.y, 0.0f);
        SetConstant(module.z, 0.0f);
        module.inWorldSpace = c.moduleInWorld;
        ParticleBuffer particles = Particles(3);
        // One particle gets a velocity of its own, so that a module writing to velocity instead of
        // animatedVelocity, or adding the two together, would show.
        particles.velocity[1] = Vector3f(0, 0, 4);
        module.Update(state, runState, particles, 0, 3);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Near(particles.animatedVelocity[i], c.expected)) << c.worldSimulation << c.moduleInWorld;
        // The particle's own velocity is never touched.
        EXPECT_EQ(particles.velocity[1], Vector3f(0, 0, 4));
    }
}

TEST(ParticleVelocityModuleTest, AgesAndAxesFollowTheirOwnCurves)
{
    ParticleSystemState state;
    ParticleSystemRunState runState;
    VelocityModule module;
    SetLine(module.y, 2.0f, 5.0f);
    // x between the curves 0 and 10 by the particle's own random value.
    module.x.minMaxState = kMinMaxTwoCurves;
    // With the scalar at 1 the curves' values count as they stand, so x comes out as 10 × the
    // particle's random blend.
    module.x.scalar = 1.0f;
    module.x.minCurve = AnimationCurve();
    module.x.minCurve.AddKey(Keyframe(0.0f, 0.0f));
    module.x.maxCurve = AnimationCurve();
    module.x.maxCurve.AddKey(Keyframe(0.0f, 10.0f));
    // The keys were put straight into the curves, so the cached form has to be rebuilt before
    // Update evaluates them.
    module.x.RebuildCache();
    SetConstant(module.z, 0.0f);

    for (float age : {0.0f, 1.0f})
    {
        ParticleBuffer particles = Particles(3, age);
        // Particle 2 shares the seed of particle 0 while particle 1 keeps its own, which sets up
        // both the equal and the unequal comparison below.
        particles.randomSeed[2] = particles.randomSeed[0];
        module.Update(state, runState, particles, 0, 3);
        EXPECT_NEAR(particles.animatedVelocity[0].y, age == 0.0f ? 2.0f : 5.0f, 1e-5f);
        // The expected blend is the first draw of a generator seeded with the particle's seed plus
        // the velocity module's own offset. Changing that offset or the order of the draws changes
        // how existing effects look, and fails here.
        XorshiftRandom random(particles.randomSeed[0] + kParticleRandomVelocity);
        EXPECT_NEAR(particles.animatedVelocity[0].x, 10.0f * random.GetLegacyFloat(), 1e-4f);
        EXPECT_NE(particles.animatedVelocity[0].x, particles.animatedVelocity[1].x);
        EXPECT_EQ(particles.animatedVelocity[0], particles.animatedVelocity[2]); // same seed, same blend
    }
}

TEST(ParticleForceModuleTest, ForcesTurnWithTheEmitterAndKeepOrDrawTheirRandomValues)
{
    ParticleSystemState state;
    ParticleSystemRunState runState;
    // Half a turn about x takes the emitter's −y to the world's +y, so the local force (0, −2, 0)
    // acts upward in a world-space simulation.
    SetEmitter(state, runState, AxisRotation(kX, 180.0f), true);
    ForceModule module;
    SetConstant(module.x, 0.0f);
    SetConstant(module.y, -2.0f);
    SetConstant(module.z, 0.0f);
    ParticleBuffer particles = Particles(1);
    module.Update(state, runState, particles, 0, 1, 0.25f);
    EXPECT_NEAR(particles.velocity[0].y, 0.5f, 1e-5f); // 2 × dt upward

    // Two constants (−1, 1): fixed per particle, or drawn anew every step.
    for (bool perFrame : {false, true})
    {
        ParticleSystemState local;
        ParticleSystemRunState localRun;
        ForceModule force;
        SetTwoConstants(force.x, -1.0f, 1.0f);
        SetConstant(force.y, 0.0f);
        SetConstant(force.z, 0.0f);
        force.randomizePerFrame = perFrame;
        ParticleBuffer p = Particles(2);
        // A step of 1 s makes the change in velocity equal to the force. The velocity adds up over
        // the steps, so the previous value is taken off to get each step's own force.
        float previous[2] = {0, 0}, delta[2][2];
        for (int step = 0; step < 2; ++step)
        {
            force.Update(local, localRun, p, 0, 2, 1.0f);
            for (int i = 0; i < 2; ++i)
            {
                delta[step][i] = p.velocity[i].x - previous[i];
                previous[i] = p.velocity[i].x;
                EXPECT_GE(delta[step][i], -1.0f);
                EXPECT_LE(delta[step][i], 1.0f);
            }
        }
        EXPECT_NE(delta[0][0], delta[0][1]);
        if (perFrame)
        {
            EXPECT_NE(delta[0][0], delta[1][0]);
            EXPECT_NE(delta[0][1], delta[1][1]);
        }
        else
        {
            // Exact comparison holds here: with the same force v in both steps the velocity goes
            // from v to 2v, and doubling a float and taking v off again loses no bits.
            EXPECT_EQ(delta[0][0], delta[1][0]);
            EXPECT_EQ(delta[0][1], delta[1][1]);
            // The fixed value is a blend from −1 to 1 by the particle's draw for this module: a
            // draw of 0.75 would give −1 + 2 × 0.75 = 0.5.
            EXPECT_NEAR(delta[0][0], -1.0f + 2.0f * ParticleRandom(p.randomSeed[0], kParticleRandomForce), 1e-5f);
        }
    }
}

// The analytic path against the stepped one: the force's velocity and
// displacement and the rotation's angle after one second of a life of 4.
TEST_F(ParticleSystemTest, ProceduralPathMatchesTheSteppedPath)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        Quiet(s);
        s.GetForceModule().enabled = true;
        SetConstant(s.GetForceModule().x, 2.0f);
        SetConstant(s.GetForceModule().y, 0.0f);
        SetConstant(s.GetForceModule().z, 0.0f);
        s.GetRotationModule().enabled = true;
        SetConstant(s.GetRotationModule().curve, 2.0f);
    });
    // The second argument is the share of life already spent, so 0.25 of a life of 4 s puts the
    // particle at an age of 1 s.
    ParticleBuffer analytic = Particles(1, 0.25f, 4.0f);
    analytic.AddAngularVelocity();
    system.GetForceModule().IntegrateProcedural(system.GetState(), system.GetRunState(), analytic);
    system.GetRotationModule().IntegrateProcedural(analytic);
    // Under a constant force of 2 for 1 s the velocity is 2 × 1 = 2 and the displacement ½ × 2 ×
    // 1² = 1. A spin of 2 per second gives an angle of 2.
    EXPECT_NEAR(analytic.velocity[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(analytic.position[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(analytic.rotation[0], 2.0f, 1e-5f);

    ParticleBuffer stepped = Particles(1, 0.0f, 4.0f);
    stepped.AddAngularVelocity();
    // A thousand steps of 0.001 s cover the same second, starting from age 0.
    for (int i = 0; i < 1000; ++i)
        system.SimulateParticles(stepped, 0, 0.001f);
    EXPECT_NEAR(stepped.velocity[0].x, analytic.velocity[0].x, 1e-3f);
    // The position gets a wider tolerance than the others because stepping with one velocity per
    // step can be off by about ½ × 2 × 0.001 = 0.001 after one second, while a constant force and
    // a constant spin add up without such an error.
    EXPECT_NEAR(stepped.position[0].x, analytic.position[0].x, 2e-3f);
    EXPECT_NEAR(stepped.rotation[0], analytic.rotation[0], 1e-3f);
    EXPECT_NEAR(stepped.lifetime[0], analytic.lifetime[0], 1e-3f);
}

// The spin is worked out anew in each step from the modules that are enabled, and the angle then
// adds spin × time. A spin left over from an earlier step would break the sums below and keep
// particles turning after the modules are switched off.
TEST_F(ParticleSystemTest, RotationModulesAddAndLeaveNoSpinWhenDisabled)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        Quiet(s);
        s.GetRotationModule().enabled = true;
        SetConstant(s.GetRotationModule().curve, 2.0f);
    });
    ParticleBuffer particles = Particles(1, 0.0f, 100.0f);
    particles.AddAngularVelocity();
    system.SimulateParticles(particles, 0, 0.5f);
    EXPECT_NEAR(particles.rotation[0], 1.0f, 1e-6f);
    system.SimulateParticles(particles, 0, 0.5f);
    EXPECT_NEAR(particles.rotation[0], 2.0f, 1e-6f);

    // Rotation by speed over (0, 10) adds its value at the mapped speed.
    RotationBySpeedModule& bySpeed = system.GetRotationBySpeedModule();
    bySpeed.enabled = true;
    bySpeed.range = Vector2f(0.0f, 10.0f);
    SetLine(bySpeed.curve, 0.0f, 4.0f);
    // Speed 5 lies half way through the range (0, 10), where the line from 0 to 4 reads 2. The
    // rotation module adds its own 2, giving 4.
    particles.velocity[0] = Vector3f(5, 0, 0);
    system.SimulateParticles(particles, 0, 0.5f);
    EXPECT_NEAR(particles.angularVelocity[0], 2.0f + 2.0f, 1e-5f);
    // Speed 20 is held at the end of the range, so the line reads 4 and not 8. The sum is 6, which
    // also shows that the 4 of the step before was not kept.
    particles.velocity[0] = Vector3f(20, 0, 0);
    system.SimulateParticles(particles, 0, 0.5f);
    EXPECT_NEAR(particles.angularVelocity[0], 2.0f + 4.0f, 1e-5f);

    system.GetRotationModule().enabled = false;
    bySpeed.enabled = false;
    // The last spin was 6, so one more step with it would turn the particle by 3. With both
    // modules off the spin has to fall to 0 and the angle has to stay exactly the same.
    const float before = particles.rotation[0];
    system.SimulateParticles(particles, 0, 0.5f);
    EXPECT_EQ(particles.angularVelocity[0], 0.0f);
    EXPECT_EQ(particles.rotation[0], before);
}

// The limit applies to the sum of own and animated velocity, but only the own velocity is changed.
// Dampen is the share of the excess removed per call: speed 10 over a limit of 5 becomes 7.5 after
// one call at 0.5 and 6.25 after two. Update takes no time step, so the number of calls decides
// how far the speed falls.
TEST(ParticleClampVelocityModuleTest, LimitsPullTowardTheLimit)
{
    struct Case
    {
        const char* name;
        bool separateAxis, inWorldSpace, worldSimulation;
        float dampen;
        Vector3f velocity, animated;
        int steps;
        Vector3f expected; // own velocity after the steps
    } cases[] = {
        {"hard speed limit", false, false, false, 1.0f, Vector3f(6, 8, 0), Vector3f(0, 0, 0), 1, Vector3f(3, 4, 0)},
        {"animated velocity is taken out", false, false, false, 1.0f, Vector3f(5, 8, 0), Vector3f(1, 0, 0), 1, Vector3f(2, 4, 0)},
        {"half dampen, one step", false, false, false, 0.5f, Vector3f(6, 8, 0), Vector3f(0, 0, 0), 1, Vector3f(4.5f, 6, 0)},
        {"half dampen, two steps", false, false, false, 0.5f, Vector3f(6, 8, 0), Vector3f(0, 0, 0), 2, Vector3f(3.75f, 5, 0)},
        {"no dampen", false, false, false, 0.0f, Vector3f(6, 8, 0), Vector3f(0, 0, 0), 1, Vector3f(6, 8, 0)},
        {"no dampen, a speed of 1e-5 stops", false, false, false, 0.0f, Vector3f(1e-5f, 0, 0), Vector3f(0, 0, 0), 1, Vector3f(0, 0, 0)},
        {"per axis keeps the sign", true, false, false, 1.0f, Vector3f(-3, 0, 0), Vector3f(0, 0, 0), 1, Vector3f(-1, 0, 0)},
        {"per axis, animated velocity", true, false, false, 1.0f, Vector3f(-3, 0, 0), Vector3f(0.5f, 0, 0), 1, Vector3f(-1.5f, 0, 0)},
        // Emitter turned 90° about z: the world y axis is the local x axis.
        {"per axis in local space, world simulation", true, false, true, 1.0f, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 1, Vector3f(0, 1, 0)},
        {"per axis in world space, world simulation", true, true, true, 1.0f, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 1, Vector3f(0, 3, 0)},
    };
    // With animated velocity, (5, 8, 0) + (1, 0, 0) has speed 10 and is cut to (3, 4, 0); taking
    // the animated part off again leaves (2, 4, 0). Per axis, −3 + 0.5 = −2.5 is cut to −1, which
    // leaves −1.5.
    for (const Case& c : cases)
    {
        ParticleSystemState state;
        ParticleSystemRunState runState;
        // The turned emitter matters only where the module's space and the simulation's differ. A
        // world velocity (0, 3, 0) is then (3, 0, 0) in local axes, is cut to (1, 0, 0) by the x
        // limit and comes back as (0, 1, 0).
        SetEmitter(state, runState, AxisRotation(kZ, 90.0f), c.worldSimulation);
        ClampVelocityModule module;
        SetConstant(module.magnitude, 5.0f);
        SetConstant(module.x, 1.0f);
        // The y and z limits are far above the speeds used, so in the per-axis cases only a
        // velocity along the module's x axis is cut. That is why the world-space case keeps its 3
        // along y.
        SetConstant(module.y, 100.0f);
        SetConstant(module.z, 100.0f);
        module.separateAxis = c.separateAxis;
        module.inWorldSpace = c.inWorldSpace;
        module.dampen = c.dampen;
        ParticleBuffer particles = Particles(1);
        particles.velocity[0] = c.velocity;
        particles.animatedVelocity[0] = c.animated;
        for (int s = 0; s < c.steps; ++s)
            module.Update(state, runState, particles, 0, 1);
        EXPECT_TRUE(Near(particles.velocity[0], c.expected)) << c.name << ": " << particles.velocity[0].x << ", " << particles.velocity[0].y;
    }

    // Limits far above every speed change nothing, in both modes.
    for (bool separate : {false, true})
    {
        ParticleSystemState state;
        ParticleSystemRunState runState;
        ClampVelocityModule module;
        for (MinMaxCurve* curve : {&module.x, &module.y, &module.z, &module.magnitude})
            SetConstant(*curve, 1000.0f);
        module.separateAxis = separate;
        ParticleBuffer particles = Particles(1);
        // The speed of this velocity is 13, from 9 + 16 + 144 = 169, well below 1000 both as a
        // whole and on each axis.
        particles.velocity[0] = Vector3f(-3, 4, 12);
        module.Update(state, runState, particles, 0, 1);
        EXPECT_TRUE(Near(particles.velocity[0], Vector3f(-3, 4, 12)));
    }
}

// Wind sources on game objects of their own.
class ParticleWindTest : public ParticleSystemTest
{
protected:
    // Creating a source is enough for CollectWindZones to find it, since no list is passed there.
    // The returned reference stays valid while further sources are added, because the vector holds
    // pointers, and ends when m_Sources is cleared.
    WindSource& Source(int mode, float radius, float strength, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Quarn::GameObject& go = CreateGameObjectWithComponents("wind", "Transform", nullptr);
        Transform& transform = *go.GetTransformPtr();
        transform.SetLocalPosition(position);
        transform.SetLocalScale(scale);
        m_Sources.push_back(std::make_unique<WindSource>(&go, mode, radius, strength));
        return *m_Sources.back();
    }
    void TearDown() override
    {
        // The sources were built on game objects of the test scene, so they are destroyed before
        // the base fixture takes that scene down.
        m_Sources.clear();
        ParticleSystemTest::TearDown();
    }

    // The velocity change of one step of 1 s for a particle at p, with the
    // system's box around the particle.
    Vector3f Push(const Vector3f& p, float multiplier = 1.0f)
    {
        ParticleSystemState state;
        state.moveWithTransform = false;
        ParticleSystemRunState runState;
        // The zones have to be collected before Update, which reads them from the run state, and
        // released after it. The bounds are set by hand because no system runs here to work them
        // out.
        ExternalForcesModule::CollectWindZones(runState);
        runState.boundsMin = p - Vector3f(0.1f, 0.1f, 0.1f);
        runState.boundsMax = p + Vector3f(0.1f, 0.1f, 0.1f);
        ExternalForcesModule module;
        module.multiplier = multiplier;
        ParticleBuffer particles = Particles(1);
        particles.position[0] = p;
        module.Update(state, runState, particles, 0, 1, 1.0f);
        ExternalForcesModule::ReleaseWindZones(runState);
        EXPECT_TRUE(runState.windZones.empty());
        return particles.velocity[0];
    }

    std::vector<std::unique_ptr<WindSource>> m_Sources;
};

TEST_F(ParticleWindTest, SphericalSourcesPullTowardTheirCentreWithinTheirRadius)
{
    Source(kWindSourceSpherical, 10.0f, 5.0f, Vector3f(0, 0, 0));
    // Half way to the radius, three quarters of the pull is left, which fits 1 − (5/10)² = 0.75.
    // Strength 5 × multiplier 2 × 0.75 gives 7.5, directed at the centre.
    EXPECT_TRUE(Near(Push(Vector3f(5, 0, 0), 2.0f), Vector3f(-7.5f, 0, 0)));
    EXPECT_TRUE(Near(Push(Vector3f(0, -5, 0), 2.0f), Vector3f(0, 7.5f, 0)));
    // At the radius the pull is 0; beyond it the sphere misses the box.
    EXPECT_TRUE(Near(Push(Vector3f(10, 0, 0), 2.0f), Vector3f(0, 0, 0)));
    EXPECT_EQ(Push(Vector3f(30, 0, 0), 2.0f), Vector3f(0, 0, 0));

    // A box missing the sphere shuts the source off even for a particle
    // inside its radius.
    ParticleSystemState state;
    state.moveWithTransform = false;
    ParticleSystemRunState runState;
    ExternalForcesModule::CollectWindZones(runState);
    runState.boundsMin = Vector3f(50, 50, 50);
    runState.boundsMax = Vector3f(51, 51, 51);
    ExternalForcesModule module;
    ParticleBuffer particles = Particles(1);
    particles.position[0] = Vector3f(5, 0, 0);
    module.Update(state, runState, particles, 0, 1, 1.0f);
    EXPECT_EQ(particles.velocity[0], Vector3f(0, 0, 0));
}

// A directional source on an unturned object pushes along +z, with its strength of 3 multiplied by
// the object's scale. The particle stands away from the source at (1, 2, 3), and its position
// plays no part in the expected values.
TEST_F(ParticleWindTest, DirectionalSourcesPulsesAndOtherModes)
{
    struct Case
    {
        const char* name;
        int mode;
        Vector3f scale;
        float pulseMagnitude;
        Vector3f expected;
    } cases[] = {
        {"directional", kWindSourceDirectional, Vector3f(1, 1, 1), 0.0f, Vector3f(0, 0, 3)},
        {"scaled by 2 pushes twice as hard", kWindSourceDirectional, Vector3f(2, 2, 2), 0.0f, Vector3f(0, 0, 6)},
        {"pulse 1 at time 0", kWindSourceDirectional, Vector3f(1, 1, 1), 1.0f, Vector3f(0, 0, 3 * 1.999f)},
        {"another mode does nothing", 2, Vector3f(1, 1, 1), 0.0f, Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        WindSource& source = Source(c.mode, 10.0f, 3.0f, Vector3f(0, 0, 0), c.scale);
        source.pulseMagnitude = c.pulseMagnitude;
        EXPECT_TRUE(Near(Push(Vector3f(1, 2, 3)), c.expected)) << c.name;
        // Sources left over from one case would add their push to the next.
        m_Sources.clear();
    }
    // A source without a game object is not taken.
    WindSource orphan(nullptr, kWindSourceDirectional, 1.0f, 1.0f);
    // No other source is left at this point, so an empty list means the one without a game object
    // was passed over.
    ParticleSystemRunState runState;
    ExternalForcesModule::CollectWindZones(runState);
    EXPECT_TRUE(runState.windZones.empty());
}

// The system takes the sources before its update and drops them after it.
TEST_F(ParticleWindTest, TheSystemCollectsTheSourcesForItsUpdate)
{
    // A radius of 0 does not switch off a directional source.
    Source(kWindSourceDirectional, 0.0f, 2.0f, Vector3f(0, 0, 0));
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetState().moveWithTransform = false;
        s.GetExternalForcesModule().enabled = true;
        SetConstant(s.GetEmissionModule().rate, 50.0f);
        // Without a start speed, movement along z can come only from the wind. At rate 50, two
        // frames of 0.02 s make about two particles, and the first frame's particle is there to be
        // pushed in the second.
        SetConstant(s.GetInitialModule().startSpeed, 0.0f);
    });
    Frame(system, 0.02f);
    Frame(system, 0.02f);
    ASSERT_GE(system.GetParticleCount(), 1);
    EXPECT_GT(system.GetParticles().velocity[0].z, 0.0f);
    EXPECT_TRUE(system.GetRunState().windZones.empty());
}
} // namespace
