/*
 * Steps particle systems by hand and compares particle counts, ages, positions and bounds with
 * numbers worked out from the settings. The frame tests build a system whose settings are applied
 * before it loads, advance it with explicit time steps, then read its run state and particle
 * buffer. Others skip the frame loop and hand a separate buffer, seed or matrix straight to the
 * function under test. Many expected values also rest on default settings, such as a start speed
 * of 1 and a first burst of 30, so changing a default changes results here.
 */
#include "ParticleSystemTestSupport.h"
#include "particles/UVModule.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace particletest;

namespace
{
class ParticleUpdateTest : public ParticleSystemTest
{
};

float VectorLength(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Straight flight along +z at speed 1, no shape, no gravity, long lives.
void Straight(ParticleSystem& system)
{
    system.GetShapeModule().enabled = false;
    // A hundred seconds outlasts the frames stepped here, so no particle dies and disturbs a
    // count. The analytic bounds test also takes its 100 units of reach from this value.
    system.GetInitialModule().startLifetime.scalar = 100.0f;
}
} // namespace

// The last case reaches exactly 1.0, so the random range includes its upper end, and code that
// turns the value into an index must allow for that.
TEST(ParticleRandomTest, MatchesTheSeededGeneratorByHand)
{
    // Values of the first xorshift output of seed + offset, worked out by hand.
    struct Case
    {
        uint32_t seed;
        float value;
        uint32_t colorByte;
    } cases[] = {
        {0u, 0.8987864255905151f, 230u},
        {12345u, 0.8496236801147461f, 217u},
        {0xDEADBEEFu, 0.1678013950586319f, 42u},
        {2685471u, 1.0f, 255u}, // its output ends in 23 one bits
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParticleRandom(c.seed, kParticleRandomStartSpeed), c.value) << c.seed;
        // The byte is not the float scaled by 255: for seed 0, 0.8988 × 255 is about 229.2, yet
        // 230 is expected.
        EXPECT_EQ(ParticleRandomColorByte(c.seed, kParticleRandomStartSpeed), c.colorByte) << c.seed;
        // Seed and offset are added as unsigned 32-bit numbers, so a large seed such as 0xDEADBEEF
        // wraps round, which is well defined.
        XorshiftRandom generator(c.seed + kParticleRandomStartSpeed);
        EXPECT_EQ(generator.GetLegacyFloat(), c.value);
    }
    // The table above holds only for this offset, so the constant is pinned as well.
    EXPECT_EQ(kParticleRandomStartSpeed, uint32_t(-1767223837));
}

TEST_F(ParticleUpdateTest, FramesAreCutIntoSubStepsOfAtMostThirtyMilliseconds)
{
    // Rate 10: one step of length s takes 10·s particles, so the emission
    // interval 1/(10·s) shows the sub-step.
    struct Case
    {
        float dt;
        float interval;
        int particles;
    } cases[] = {
        {0.1f, 4.0f, 1},          // four sub-steps of 0.025
        {0.03f, 1.0f / 0.3f, 0},  // exactly one step
        {0.01f, 10.0f, 0},
    };
    for (const Case& c : cases)
    {
        // A new system for each case, because time and fractions of a particle carry over from
        // frame to frame.
        ParticleSystem& system = MakeSystem([](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = 10.0f; });
        Frame(system, c.dt);
        EXPECT_NEAR(system.GetRunState().emission.interval, c.interval, 1e-3f) << c.dt;
        EXPECT_NEAR(system.GetRunState().time, c.dt, 1e-6f);
        EXPECT_EQ(system.GetParticleCount(), c.particles) << c.dt;
    }
}

TEST_F(ParticleUpdateTest, SpeedZeroOrNegativeMovesNothingAndKeepsTheBounds)
{
    for (float speed : {0.0f, -2.0f})
    {
        ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
            Straight(s);
            s.GetEmissionModule().rate.scalar = 50.0f;
        });
        Frame(system, 0.1f);
        ASSERT_GT(system.GetParticleCount(), 0);
        // Taken by value: a reference would follow the second frame and make the comparison below
        // meaningless.
        const Vector3f position = system.GetParticles().position[0];
        const Vector3f boundsMax = system.GetRunState().boundsMax;
        const int count = system.GetParticleCount();
        // Changed only after a normal frame, so there are live particles and a non-empty box that
        // a wrong step could alter.
        system.GetState().speed = speed;
        Frame(system, 0.1f);
        EXPECT_EQ(system.GetParticleCount(), count);
        EXPECT_EQ(system.GetParticles().position[0].z, position.z);
        EXPECT_EQ(system.GetRunState().boundsMax.z, boundsMax.z);
        EXPECT_NEAR(system.GetRunState().time, 0.1f, 1e-6f);
    }
}

TEST_F(ParticleUpdateTest, StartDelayHoldsTimeEmissionButNotDistanceEmission)
{
    ParticleSystem& timed = MakeSystem([](ParticleSystem& s) {
        s.GetState().startDelay = 1.0f;
        s.GetEmissionModule().rate.scalar = 10.0f;
    });
    EXPECT_EQ(timed.GetRunState().delayRemaining, 1.0f);
    // Four frames of 0.25 use up the delay of 1 exactly, and the system's own time stays at 0
    // until then.
    for (int frame = 1; frame <= 4; ++frame)
    {
        Frame(timed, 0.25f);
        EXPECT_EQ(timed.GetParticleCount(), 0) << frame;
        EXPECT_EQ(timed.GetRunState().time, 0.0f) << frame;
    }
    Frame(timed, 0.25f);
    // The first frame after the delay is due 10 × 0.25 = 2.5 particles, so at least two must
    // exist.
    EXPECT_GE(timed.GetParticleCount(), 2);
    EXPECT_NEAR(timed.GetRunState().time, 0.25f, 1e-6f);

    // Ten particles per unit of distance, the emitter moving one unit a frame.
    ParticleSystem& moving = MakeSystem([](ParticleSystem& s) {
        s.GetState().startDelay = 1.0f;
        s.GetState().moveWithTransform = false;
        s.GetEmissionModule().m_Type = EmissionModule::kEmissionDistance;
        s.GetEmissionModule().rate.scalar = 10.0f;
        s.GetInitialModule().startLifetime.scalar = 100.0f;
    });
    // The move follows loading, so the frame sees one unit of travel from the origin: 1 × 10 = 10
    // particles, although the delay is still running.
    TransformOf(moving).SetPosition(Vector3f(1, 0, 0));
    Frame(moving, 0.25f);
    EXPECT_EQ(moving.GetParticleCount(), 10);
    EXPECT_GT(moving.GetRunState().delayRemaining, 0.0f);
}

TEST_F(ParticleUpdateTest, SpreadParticlesAreAgedByTheirShareOfTheStep)
{
    // This system is never stepped; it only lends its settings to StartParticles, which fills a
    // separate buffer.
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) { Straight(s); Quiet(s); });
    struct Case
    {
        float interval, phase;
        // Each offset is (k + phase) × interval, cut to 1. With 0.25 and 0.5, particle 1 gets 1.5
        // × 0.25 = 0.375 of the step.
        float offsets[4];
    } cases[] = {
        {0.25f, 0.5f, {0.125f, 0.375f, 0.625f, 0.0f}}, // the fourth is a burst particle
        {0.0f, 0.5f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {1.0f, 0.5f, {0.5f, 1.0f, 1.0f, 0.0f}},         // clamped to the whole step
    };
    for (const Case& c : cases)
    {
        ParticleBuffer buffer;
        buffer.array_resize(4);
        EmissionTiming timing;
        timing.interval = c.interval;
        timing.phase = c.phase;
        Matrix4x4f identity;
        identity.SetIdentity();
        system.StartParticles(timing, identity, buffer, 0, 3, Vector3f(0, 0, 0), 0.1f, 0.0f, 0);
        ASSERT_EQ(buffer.array_size(), 4u);
        for (int k = 0; k < 4; ++k)
        {
            // At speed 1 the distance flown equals the age: offset 0.375 of a 0.1 second step
            // gives z 0.0375 and leaves 99.9625 seconds of life.
            EXPECT_NEAR(buffer.position[k].z, c.offsets[k] * 0.1f, 1e-6f) << k;
            EXPECT_NEAR(buffer.lifetime[k], 100.0f - c.offsets[k] * 0.1f, 1e-4f) << k;
        }
    }
}

TEST_F(ParticleUpdateTest, DeathEmptiesTheBufferAndTheBounds)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        Quiet(s);
        s.GetInitialModule().startLifetime.scalar = 0.1f;
        s.GetEmissionModule().m_BurstCount = 1; // 30 particles at time 0
    });
    Frame(system, 0.02f);
    EXPECT_EQ(system.GetParticleCount(), 30);
    // Shows that the box was not empty before, so the zero bounds checked after the deaths mean
    // something.
    EXPECT_NE(system.GetRunState().boundsMax.z, 0.0f);
    // Six more frames bring the total to 0.14 seconds, past the 0.1 second lifetime.
    for (int i = 0; i < 6; ++i)
        Frame(system, 0.02f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.GetParticles().lifetime.size(), 0u);
    EXPECT_EQ(system.GetRunState().boundsMin, Vector3f(0, 0, 0));
    EXPECT_EQ(system.GetRunState().boundsMax, Vector3f(0, 0, 0));

    // Killing moves the last particle into the freed place.
    ParticleBuffer buffer;
    buffer.array_resize(3);
    for (int i = 0; i < 3; ++i)
    {
        buffer.lifetime[i] = float(i);
        buffer.randomSeed[i] = uint32_t(i);
    }
    size_t count = 3;
    ParticleSystemRunState& runState = system.GetRunState();
    // The kill lowers the count but leaves the arrays at their old length, so the caller must
    // resize once at the end. Seeds 0, 1, 2 become 2, 1 here.
    buffer.KillParticle(system.GetState(), runState, 0, count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buffer.randomSeed[0], 2u);
    // This and the next call remove the last live particle, where the freed place and the moved
    // particle are the same.
    buffer.KillParticle(system.GetState(), runState, 1, count);
    buffer.KillParticle(system.GetState(), runState, 0, count);
    buffer.array_resize(count);
    EXPECT_EQ(buffer.array_size(), 0u);
}

TEST_F(ParticleUpdateTest, BoundsWithAndWithoutRenderer)
{
    auto configure = [](ParticleSystem& s) {
        Straight(s);
        s.GetEmissionModule().rate.scalar = 20.0f;
        s.GetInitialModule().startSize.scalar = 2.0f;
    };
    ParticleSystem& bare = MakeSystem(configure);
    ParticleSystem& drawn = MakeSystem(configure, true);
    // Makes sure the first system really has no renderer, so that its bounds are checked without
    // one.
    ASSERT_EQ(bare.GetGameObject().QueryComponentByClass(ClassID::ParticleSystemRenderer), nullptr);
    for (int i = 0; i < 10; ++i)
    {
        Frame(bare, 0.05f);
        Frame(drawn, 0.05f);
    }
    ASSERT_GT(bare.GetParticleCount(), 5);
    // Analytic bounds while the settings allow the procedural path: the
    // longest life times the fastest speed, with the size margin 2 × 0.71.
    const ParticleSystemRunState& rs = bare.GetRunState();
    // Life 100 × speed 1 plus the margin 1.42 gives 101.42, far beyond where any particle has got
    // to after half a second.
    EXPECT_NEAR(rs.boundsMax.z, 100.0f + 1.42f, 1e-4f);
    EXPECT_NEAR(rs.boundsMin.x, -1.42f, 1e-6f);
    // Otherwise the box of the positions, with the same margin.
    bare.SetEmissionEnabled(true);
    Frame(bare, 0.05f);
    float zmax = 0.0f;
    for (const Vector3f& p : bare.GetParticles().position)
        zmax = std::max(zmax, p.z);
    EXPECT_NEAR(rs.boundsMax.z, zmax + 1.42f, 1e-5f);
    EXPECT_NEAR(rs.boundsMin.x, -1.42f, 1e-6f);

    // The renderer receives the box as centre and extent.
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(drawn.GetGameObject().QueryComponentByClass(ClassID::ParticleSystemRenderer));
    ASSERT_NE(renderer, nullptr);
    const ParticleSystemRunState& ds = drawn.GetRunState();
    // Compared exactly, so the renderer's centre and extent must come out bit for bit as these
    // expressions do.
    EXPECT_EQ(renderer->GetLocalAABB().m_Center, (ds.boundsMin + ds.boundsMax) * 0.5f);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, (ds.boundsMax - ds.boundsMin) * 0.5f);

    // A world-space system's box is brought into the renderer's frame.
    ParticleSystem& world = MakeSystem([&](ParticleSystem& s) {
        configure(s);
        s.GetState().moveWithTransform = false;
    }, true);
    TransformOf(world).SetPosition(Vector3f(10, 0, 0));
    for (int i = 0; i < 4; ++i)
        Frame(world, 0.05f);
    ParticleSystemRenderer* worldRenderer = static_cast<ParticleSystemRenderer*>(world.GetGameObject().QueryComponentByClass(ClassID::ParticleSystemRenderer));
    EXPECT_NEAR(world.GetRunState().boundsMin.x, 10.0f - 1.42f, 1e-4f);
    // The world box is centred on x = 10, where the object stands, so in the renderer's frame the
    // centre falls back to 0 and only the margin remains as extent.
    EXPECT_NEAR(worldRenderer->GetLocalAABB().m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(worldRenderer->GetLocalAABB().m_Extent.x, 1.42f, 1e-4f);
}

TEST_F(ParticleUpdateTest, BufferOperationsKeepOptionalArraysInStep)
{
    ParticleBuffer a;
    a.array_resize(2);
    a.AddRotationAxes();
    a.AddAngularVelocity();
    a.AddEmitAccumulators(2);
    // Optional arrays start at the buffer's current length with usable defaults: the y axis, no
    // spin and empty accumulators.
    EXPECT_EQ(a.rotationAxis[1], Vector3f(0, 1, 0));
    EXPECT_EQ(a.angularVelocity[0], 0.0f);
    EXPECT_EQ(a.emitAccumulator[1][1], 0.0f);
    a.array_resize(5);
    EXPECT_EQ(a.rotationAxis.size(), 5u);
    EXPECT_EQ(a.angularVelocity.size(), 5u);
    EXPECT_EQ(a.emitAccumulator[1].size(), 5u);

    ParticleBuffer b;
    b.array_resize(2);
    for (int i = 0; i < 2; ++i)
    {
        b.position[i] = Vector3f(float(i), 0, 0);
        b.randomSeed[i] = 7u + uint32_t(i);
    }
    // The two particles of b land at places 3 and 4 of a. Since b has no optional arrays, those
    // places must receive the defaults instead.
    ParticleBuffer::CopyRange(a, b, 3, true, true);
    EXPECT_EQ(a.position[4].x, 1.0f);
    EXPECT_EQ(a.randomSeed[3], 7u);
    EXPECT_EQ(a.rotationAxis[4], Vector3f(0, 1, 0));
    EXPECT_EQ(a.angularVelocity[4], 0.0f);
    a.element_swap(3, 4);
    EXPECT_EQ(a.randomSeed[3], 8u);
    // Three vectors and the axis take 48 bytes, six 4-byte values 24, angular velocity 4 and two
    // accumulators 8, which makes 84. A new per-particle array has to be counted here too.
    EXPECT_EQ(ParticleBuffer::GetMaxBytesPerParticle(), 84u);
}

TEST_F(ParticleUpdateTest, ModuleFramesAndSheetTiles)
{
    Matrix4x4f localToWorld;
    localToWorld.SetTR(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)));
    Matrix4x4f m, inverse;
    // World simulation, local values: the transform itself.
    EXPECT_TRUE(ParticleSystem::GetMatrixPair(true, false, localToWorld, m, inverse));
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(1, 2, 3));
    const Vector3f back = inverse.MultiplyPoint3(Vector3f(1, 2, 3));
    EXPECT_NEAR(VectorLength(back), 0.0f, 1e-5f);
    // Local simulation, world values: its inverse.
    EXPECT_TRUE(ParticleSystem::GetMatrices(false, true, localToWorld, m));
    EXPECT_NEAR(VectorLength(m.MultiplyPoint3(Vector3f(1, 2, 3))), 0.0f, 1e-5f);
    // When both sides share a space the result is false, but the matrix is still written, as the
    // identity.
    EXPECT_FALSE(ParticleSystem::GetMatrices(true, true, localToWorld, m));
    EXPECT_TRUE(m.IsIdentity());

    ParticleSystem& system = MakeSystem();
    system.GetUVModule().tilesX = 4;
    system.GetUVModule().tilesY = 2;
    int x = 0, y = 0;
    system.GetUVModuleFrameSettings(x, y);
    // Packs both counts into one number: a disabled module reports 1 × 1 as 11 despite its stored
    // tiles, an enabled one 4 × 2 as 42.
    EXPECT_EQ(x * 10 + y, 11);
    system.GetUVModule().enabled = true;
    system.GetUVModuleFrameSettings(x, y);
    EXPECT_EQ(x * 10 + y, 42);
}
