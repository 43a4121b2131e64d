/*
 * Checks the initial, emission and shape particle modules, partly on bare module objects and
 * partly inside whole systems. The transfer tests put out-of-range values into a module and look
 * at what comes back from the native, swapped and safe reads. The start value and shape tests go
 * through Emitted, which fills a new buffer from the initial module and then lets the shape module
 * place the particles, with no time step in between. The others advance a system by frames or a
 * simulate call and inspect its particles. The installed physics interface and the gravity warning
 * outlive a single system, so the tests that touch them must reset them.
 */
#include "ParticleModuleTestSupport.h"
#include "ParticleSystemTestSupport.h"
#include "physics/IPhysics.h"
#include "core/utility/ModuleInterfaces.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace particletest;

namespace
{
// Adds the removal of the physics interface to the particle system fixture, so that a test may
// install one without cleaning up on its own.
class ParticleModuleTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        // A test installs a local object, which is already destroyed when TearDown runs. The
        // pointer has to be cleared before the base class takes the systems down and before the
        // next test starts.
        SetIPhysics(nullptr);
        ParticleSystemTest::TearDown();
    }
};

// Handed to CountLog to find the module's warning, so the wording here has to follow the text the
// module logs.
const char* const kGravityWarning =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
    "Disable stripping in Player Settings to fix this.";

// A physics interface that answers GetGravity with a chosen vector and does nothing in its other
// calls. A direction other than down shows that the value came from here and not from the default.
class FixedGravity : public IPhysics
{
public:
    explicit FixedGravity(const Vector3f& g) : gravity(g) {}
    void* CreateCollisionMesh(Mesh&, bool, const Matrix4x4f&, int) override { return nullptr; }
    void UpdateCloth(Cloth&, void*, void*, size_t, bool) override {}
    void ReleaseKitObject(void*) override {}
    void* CreateMeshFromMemory(bool, const void*, uint32_t) override { return nullptr; }
    Vector3f GetGravity() override { return gravity; }
    Vector3f gravity;
};

// n new particles from the initial module (and the shape module when
// enabled) at cycle time t, identity emission frame, unit start speed.
ParticleBuffer Emitted(ParticleSystem& system, size_t n, float t = 0.0f, bool shape = true)
{
    ParticleBuffer buffer;
    buffer.array_resize(n);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Runs before the shape module, which replaces the positions and directions written here.
    // Where the shape has nothing to place, as with a mesh type without a mesh, these values
    // remain: the origin and a velocity of (0, 0, 1).
    system.GetInitialModule().InitializeParticles(system.GetState(), buffer, identity, 0, t);
    if (shape)
        system.GetShapeModule().Start(system.GetState(), system.GetRunState(), buffer, identity, 0);
    return buffer;
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The angle comes from the cosine d.z / |d|: (0, 1, 1) gives 1 / 1.414 = 0.707 and so 45 degrees.
// Rounding can push the ratio just past 1, where acos returns NaN, hence the clamp. d must not
// have zero length.
float DegreesFromZ(const Vector3f& d)
{
    return std::acos(std::clamp(d.z / Length(d), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

} // namespace

// --- initial module ---

TEST_F(ParticleModuleTest, InitialModuleTransfersAndClamps)
{
    // Pairs the values set on the module with those expected after reading. The first row falls
    // below the lower limits 0.05, 0 and 0. The second exceeds the upper lifetime limit of 100000,
    // while its size and cap are in range and must pass unchanged.
    struct Case
    {
        float lifetime, size;
        int32_t cap;
        float lifetimeRead, sizeRead;
        int32_t capRead;
    } cases[] = {
        {0.01f, -1.0f, -5, 0.05f, 0.0f, 0},
        {1e6f, 2.0f, 7, 100000.0f, 2.0f, 7},
    };
    for (const Case& c : cases)
    {
        InitialModule module;
        module.startLifetime.scalar = c.lifetime;
        module.startSize.scalar = c.size;
        module.maxNumParticles = c.cap;
        module.gravityModifier = 0.5f;
        module.startColor.maxColor = ColorRGBA32(9, 8, 7, 6);
        module.enabled = false;
        RoundTrip(module, [&](InitialModule& m) {
            EXPECT_EQ(m.startLifetime.scalar, c.lifetimeRead);
            EXPECT_EQ(m.startSize.scalar, c.sizeRead);
            EXPECT_EQ(m.maxNumParticles, c.capRead);
            // The module was changed without a RebuildCache call, so the flag has to be right from
            // the transfer alone.
            EXPECT_TRUE(m.startLifetime.isOptimized);
            EXPECT_EQ(m.gravityModifier, 0.5f);
            EXPECT_EQ(m.startColor.maxColor, ColorRGBA32(9, 8, 7, 6));
            EXPECT_TRUE(m.enabled); // always on
        });
        // The write stored the values as they were and then clamped the module.
        EXPECT_EQ(module.startLifetime.scalar, c.lifetimeRead);
    }
}

TEST_F(ParticleModuleTest, InitialStartValuesFollowTheCycleTime)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        InitialModule& m = s.GetInitialModule();
        m.startColor.minMaxState = kMinMaxCurve;
        m.startColor.maxGradient.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
        m.startSize.minMaxState = kMinMaxCurve;
        m.startSize.maxCurve.GetKey(0).value = 0.0f;
        m.startSize.maxCurve.GetKey(1).value = 2.0f;
    });
    // The cycle length is the right end of the start curves, so the size reads key 1, which is 2,
    // and time 0 reads key 0, which is 0. The shape is left out so that the velocity checked below
    // is the initial module's own.
    const ParticleBuffer end = Emitted(system, 3, system.GetState().lengthInSec, false);
    const ParticleBuffer start = Emitted(system, 3, 0.0f, false);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(end.color[i], ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(start.color[i], ColorRGBA32(0, 0, 0, 255));
        EXPECT_FLOAT_EQ(end.size[i], 2.0f);
        EXPECT_EQ(start.size[i], 0.0f);
        EXPECT_EQ(end.velocity[i], Vector3f(0, 0, 1));
        // Emitted lets no time pass, so nothing of the lifetime has been used yet.
        EXPECT_EQ(end.lifetime[i], end.startLifetime[i]);
    }
    EXPECT_NE(end.randomSeed[0], end.randomSeed[1]);
}

TEST_F(ParticleModuleTest, GravityWithoutPhysicsWarnsOnceForTheProcess)
{
    // Gives pointers because the three systems are stepped together below. The lifetime of 10
    // seconds outlasts the 50 frames of 0.02 s, so particle 0 stays the same particle throughout.
    auto make = [&](float modifier) {
        return &MakeSystem([modifier](ParticleSystem& s) {
            Quiet(s);
            s.GetShapeModule().enabled = false;
            s.GetInitialModule().gravityModifier = modifier;
            s.GetInitialModule().startLifetime.scalar = 10.0f;
            s.GetEmissionModule().m_BurstCount = 1;
        });
    };
    ParticleSystem* none = make(0.0f);
    ParticleSystem* twice = make(2.0f);
    ParticleSystem* other = make(1.0f);
    for (ParticleSystem* s : {none, twice, other})
        Frame(*s, 0.02f);
    // The baseline is taken after the emitting frame, so whatever that frame does to the velocity
    // drops out of the difference. The 49 frames that follow make 0.98 s, and 2 * -9.81 * 0.98 is
    // about -19.23.
    const float startY = twice->GetParticles().velocity[0].y;
    for (int i = 0; i < 49; ++i)
        for (ParticleSystem* s : {none, twice, other})
            Frame(*s, 0.02f);
    EXPECT_EQ(none->GetParticles().velocity[0], Vector3f(0, 0, 1));
    EXPECT_NEAR(twice->GetParticles().velocity[0].y - startY, -19.62f * 0.98f, 1e-3f);
    // Two systems with a modifier other than zero ran for 50 frames and still share a single
    // warning.
    EXPECT_EQ(scenetest::CountLog(kGravityWarning), 1);

    // An installed physics interface gives the gravity, without a warning.
    ResetParticleGravityWarning();
    scenetest::ClearLog();
    FixedGravity physics(Vector3f(1, 0, 0));
    SetIPhysics(&physics);
    // The modifier 2 times the installed gravity (1, 0, 0).
    EXPECT_EQ(twice->GetInitialModule().GetGravity(twice->GetState(), twice->GetRunState()), Vector3f(2, 0, 0));
    EXPECT_EQ(scenetest::CountLog(kGravityWarning), 0);
}

TEST_F(ParticleModuleTest, LocalSpaceGravityAndTheTinyStep)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        Quiet(s);
        s.GetInitialModule().gravityModifier = 1.0f;
    });
    TransformOf(system).SetRotation(Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f))); // 90° about z
    // GetGravity takes the rotation from the states passed to it, so the update has to be prepared
    // after the transform was turned and before the call.
    system.PrepareUpdate(false, 0.02f);
    const Vector3f g = system.GetInitialModule().GetGravity(system.GetState(), system.GetRunState());
    // Turning the world vector (0, -9.81, 0) back by 90 degrees about z gives (-9.81, 0, 0) in the
    // emitter's space.
    EXPECT_NEAR(g.x, -9.81f, 1e-4f);
    EXPECT_NEAR(g.y, 0.0f, 1e-4f);

    ParticleBuffer buffer;
    buffer.array_resize(2);
    // The angular velocity is an optional channel and must be added before the loop below writes
    // to it.
    buffer.AddAngularVelocity();
    for (int i = 0; i < 2; ++i)
    {
        buffer.velocity[i] = Vector3f(0, 0, 1);
        buffer.animatedVelocity[i] = Vector3f(1, 1, 1);
        buffer.angularVelocity[i] = 3.0f;
    }
    // A step this small leaves the velocity alone, where full integration would add about -0.00001
    // to x. The animated and angular velocities are still cleared, since they are built up anew in
    // each update and would otherwise carry over.
    system.GetInitialModule().Update(system.GetState(), system.GetRunState(), buffer, 0, 2, 1e-6f);
    EXPECT_EQ(buffer.velocity[1], Vector3f(0, 0, 1));
    EXPECT_EQ(buffer.animatedVelocity[1], Vector3f(0, 0, 0));
    EXPECT_EQ(buffer.angularVelocity[0], 0.0f);
    // Now gravity does apply: -9.81 * 0.1 = -0.981 along the local x axis.
    system.GetInitialModule().Update(system.GetState(), system.GetRunState(), buffer, 0, 2, 0.1f);
    EXPECT_NEAR(buffer.velocity[1].x, -0.981f, 1e-5f);
}

TEST_F(ParticleModuleTest, PendingEmissionDropsParticlesAlreadyDead)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) { s.GetInitialModule().startLifetime.scalar = 0.12f; });
    PendingEmission pending{0.0f, 0.0f, 0.5f, 0.1f, 3, 2};
    ParticleBuffer buffer;
    // Unlike Emitted, this starts from an empty buffer; the call itself appends the particles that
    // are still alive.
    system.GetInitialModule().InitializeFromPendingEmission(system.GetState(), system.GetRunState(), buffer, pending);
    ASSERT_EQ(buffer.array_size(), 2u);
    // This particle was born 0.05 s before the end of the step, so 0.12 - 0.05 = 0.07 remains. The
    // burst particle has its full lifetime left.
    EXPECT_NEAR(buffer.lifetime[0], 0.07f, 1e-6f);
    EXPECT_NEAR(buffer.lifetime[1], 0.12f, 1e-6f); // the burst particle
    // The start lifetime is not shortened by the age, so start lifetime minus lifetime still gives
    // the 0.05 s lived.
    EXPECT_EQ(buffer.startLifetime[0], 0.12f);
}

TEST_F(ParticleModuleTest, LoweringTheCapCutsTheParticlesAtTheNextEmission)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetInitialModule().startLifetime.scalar = 10.0f;
        s.GetEmissionModule().rate.scalar = 100.0f;
    });
    Frame(system, 0.2f);
    // 100 a second for 0.2 s makes 20; one less is accepted for the rounding of the emission
    // phase.
    ASSERT_GE(system.GetParticleCount(), 19);
    system.GetInitialModule().maxNumParticles = 5;
    Frame(system, 0.02f);
    // With a lifetime of 10 seconds no particle has died of age, so the fall to 5 comes from the
    // cap.
    EXPECT_EQ(system.GetParticleCount(), 5);
}

// A damaged cap of 2^31 - 1 with a rate of a billion a second would ask for
// gigabytes of particles in one step: the system holds at most
// kMaxLiveParticles, by the update's path and by the procedural path.
TEST_F(ParticleModuleTest, AnAbsurdCapHoldsAtMostTheLiveParticleCeiling)
{
    for (bool procedural : {false, true})
    {
        ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
            s.GetInitialModule().maxNumParticles = std::numeric_limits<int32_t>::max();
            s.GetInitialModule().startLifetime.scalar = 10.0f;
            s.GetEmissionModule().rate.scalar = 1e9f;
        });
        // One step of 0.05 s asks for about 50 million particles. The second step starts from a
        // system that already holds particles, so the ceiling has to cover old and new ones
        // together.
        for (int i = 0; i < 2; ++i)
        {
            if (procedural)
                system.Update(true, true, 0, 0.05f);
            else
                Frame(system, 0.05f);
        }
        EXPECT_EQ(system.GetParticleCount(), kMaxLiveParticles) << (procedural ? "procedural" : "update");
    }
}

// --- emission module ---

TEST_F(ParticleModuleTest, EmissionCountsOverTheCases)
{
    // A window of cycle time. An end before the start means that the cycle wrapped within the
    // step.
    struct Step
    {
        float t0, t1;
    };
    // A setup applied to a fresh module, the windows it is stepped through, and the particles
    // expected over all of them together.
    struct Case
    {
        // Names the case in a failure message and also picks the cycle length: a first letter of w
        // means 2 seconds, any other 5. Renaming a case can therefore change what it computes.
        const char* name;
        std::function<void(EmissionModule&)> setup;
        std::vector<Step> steps;
        int expected;
        int tolerance;
    };
    // Builds n adjoining windows. The end of one and the start of the next come from the same
    // product, so there is no gap or overlap from rounding between them.
    auto constantSteps = [](int n, float dt) {
        std::vector<Step> steps;
        for (int i = 0; i < n; ++i)
            steps.push_back({float(i) * dt, float(i + 1) * dt});
        return steps;
    };
    // A module with rate 0 and one burst, so the sum is the burst's default 30 particles or
    // nothing. The returned lambda copies t, as it is called long after this one has returned.
    auto burstAt = [](float t) {
        return [t](EmissionModule& m) {
            m.rate.scalar = 0.0f;
            m.m_BurstCount = 1;
            m.burstTime[0] = t;
        };
    };
    const Case cases[] = {
        {"rate 10", [](EmissionModule& m) { m.rate.scalar = 10.0f; }, constantSteps(40, 0.1f), 40, 1},
        {"rate 2.5", [](EmissionModule& m) { m.rate.scalar = 2.5f; }, constantSteps(100, 0.1f), 25, 1},
        {"two constants", [](EmissionModule& m) {
             // One second has to give 100 particles, so the upper constant is the rate that
             // counts; the lower one would give a single particle.
             m.rate.minMaxState = kMinMaxTwoConstants;
             m.rate.minCurve.GetKey(0).value = 1.0f;
             m.rate.maxCurve.GetKey(0).value = 100.0f;
         }, constantSteps(10, 0.1f), 100, 1},
        {"wrap fires 0 and 2", [](EmissionModule& m) {
             // The step from 1.95 to 0.05 covers the end and the start of a 2 second cycle, so
             // both bursts fire: 30 + 30 = 60. Without a wrap, a burst at the very end of the
             // cycle stays silent, as the next case shows.
             m.rate.scalar = 0.0f;
             m.m_BurstCount = 2;
             m.burstTime[0] = 0.0f;
             m.burstTime[1] = 2.0f;
         }, {{1.95f, 0.05f}}, 60, 0},
        {"burst at the end never fires", burstAt(5.0f), {{4.9f, 5.0f}, {5.0f, 5.0f}}, 0, 0},
        {"window holds its start", burstAt(1.0f), {{0.95f, 1.05f}}, 30, 0},
        {"window starts at the burst", burstAt(1.0f), {{1.0f, 1.1f}}, 30, 0},
        {"window ends at the burst", burstAt(1.0f), {{0.9f, 1.0f}}, 0, 0},
        {"beyond the count", [](EmissionModule& m) {
             // Slot 1 lies inside the window but past the count, so it is ignored. The window
             // opens at 0.01 to keep slot 0 out of it.
             m.rate.scalar = 0.0f;
             m.m_BurstCount = 1;
             m.burstTime[1] = 0.05f;
         }, {{0.01f, 0.1f}}, 0, 0},
        {"count above four", [](EmissionModule& m) {
             // The count is limited to the four slots there are, and all four fire in this window:
             // 4 * 30 = 120.
             m.rate.scalar = 0.0f;
             m.m_BurstCount = 200;
         }, {{0.0f, 0.1f}}, 120, 0},
        {"distance at rest", [](EmissionModule& m) {
             // The window would fire a burst in time mode, as in the case above. In distance mode
             // an emitter at rest gives neither a burst nor a particle from the rate.
             m.m_Type = EmissionModule::kEmissionDistance;
             m.m_BurstCount = 1;
         }, {{0.0f, 0.1f}}, 0, 0},
    };
    for (const Case& c : cases)
    {
        EmissionModule module;
        c.setup(module);
        // Kept across the steps of a case because it carries the phase. At rate 2.5 a step of 0.1
        // s is worth a quarter particle, which would be lost if each step began afresh.
        EmissionTiming timing;
        int sum = 0;
        for (const Step& s : c.steps)
        {
            int total = 0, spread = 0;
            // Across a wrap the length of the cycle is added: 0.05 + 2 - 1.95 = 0.1.
            const float dt = s.t1 >= s.t0 ? s.t1 - s.t0 : s.t1 + 2.0f - s.t0;
            module.ComputeEmission(timing, total, spread, Vector3f(0, 0, 0), s.t0, s.t1, dt, c.name[0] == 'w' ? 2.0f : 5.0f);
            EXPECT_LE(spread, total);
            sum += total;
        }
        EXPECT_NEAR(sum, c.expected, c.tolerance) << c.name;
    }

    // A < 1e-4 keeps the phase.
    EmissionModule zero;
    zero.rate.scalar = 0.0f;
    // The interval goes in as 0.5 and must come out as 1, while the phase of 0.3 must survive.
    EmissionTiming timing{0.5f, 0.3f};
    int total = 0, spread = 0;
    zero.ComputeEmission(timing, total, spread, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f);
    EXPECT_EQ(timing.phase, 0.3f);
    EXPECT_EQ(timing.interval, 1.0f);
    EXPECT_EQ(total, 0);

    // Distance emission in local space sees no emitter velocity.
    ParticleSystem& local = MakeSystem([](ParticleSystem& s) {
        s.GetEmissionModule().m_Type = EmissionModule::kEmissionDistance;
        s.GetEmissionModule().rate.scalar = 10.0f;
        s.GetEmissionModule().m_BurstCount = 1;
    });
    // A move of 3 units at 10 particles a unit would be about 30 particles if it were counted.
    TransformOf(local).SetPosition(Vector3f(3, 0, 0));
    Frame(local, 0.1f);
    EXPECT_EQ(local.GetParticleCount(), 0);
}

TEST_F(ParticleModuleTest, EmissionModuleTransfersAndClamps)
{
    EmissionModule module;
    module.rate.scalar = -3.0f;
    module.m_Type = 1;
    module.m_BurstCount = 2;
    module.burstTime[0] = -1.0f;
    module.burstTime[1] = 0.5f;
    module.burstTime[2] = -2.0f; // beyond the count: kept
    module.burstParticleCount[3] = 7;
    const serializetest::Bytes bytes = serializetest::WriteValue(module);
    // 132 bytes in total. The 16 are the four burst times, stored in full whatever m_BurstCount
    // says, which is why slots 2 and 3 can be checked below.
    EXPECT_EQ(bytes.size(), 4u + 4 + (4 + 2 * 44 + 4) + 8 + 16 + 4);
    RoundTrip(module, [](EmissionModule& m) {
        EXPECT_EQ(m.rate.scalar, 0.0f);
        EXPECT_EQ(m.m_Type, 1);
        EXPECT_EQ(m.m_BurstCount, 2);
        EXPECT_EQ(m.burstTime[0], 0.0f);
        EXPECT_EQ(m.burstTime[1], 0.5f);
        EXPECT_EQ(m.burstTime[2], -2.0f);
        EXPECT_EQ(m.burstParticleCount[3], 7);
    });
}

// --- shape module ---

TEST_F(ParticleModuleTest, ConeDefaultsAndAngles)
{
    ParticleSystem& system = MakeSystem();
    const ParticleBuffer cone = Emitted(system, 500);
    const float tan25 = std::tan(25.0f * 3.14159265f / 180.0f);
    for (size_t i = 0; i < cone.array_size(); ++i)
    {
        const Vector3f& p = cone.position[i];
        const float rho = std::sqrt(p.x * p.x + p.y * p.y);
        EXPECT_EQ(p.z, 0.0f);
        ASSERT_LE(rho, 1.0f + 1e-6f);
        // The start speed is 1, so the velocity is also the direction.
        const Vector3f& d = cone.velocity[i];
        EXPECT_NEAR(Length(d), 1.0f, 1e-5f);
        // Rim particles leave at 25 degrees, the centre along +z.
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y) / d.z, tan25 * rho, 1e-4f);
    }

    // The two extremes: a straight beam along +z and a flat spray in the plane of the base.
    for (float angle : {0.0f, 90.0f})
    {
        system.GetShapeModule().angle = angle;
        const ParticleBuffer b = Emitted(system, 50);
        for (const Vector3f& d : b.velocity)
        {
            if (angle == 0.0f)
                EXPECT_EQ(d, Vector3f(0, 0, 1));
            else
                EXPECT_NEAR(d.z, 0.0f, 1e-6f);
        }
    }

    // A random direction stays inside the cone.
    system.GetShapeModule().angle = 25.0f;
    system.GetShapeModule().randomDirection = true;
    for (const Vector3f& d : Emitted(system, 300).velocity)
        EXPECT_LE(DegreesFromZ(d), 25.0f + 1e-3f);
}

TEST_F(ParticleModuleTest, ShapeTypesPlaceWithinTheirShapes)
{
    ParticleSystem& system = MakeSystem();
    ShapeModule& shape = system.GetShapeModule();
    shape.radius = 2.0f;
    for (int type : {ShapeModule::kShapeHemisphereVolume, ShapeModule::kShapeHemisphereSurface})
    {
        shape.type = type;
        // The loop binds to a data member of the returned buffer, which keeps the whole temporary
        // alive until the loop ends.
        for (const Vector3f& p : Emitted(system, 300).position)
        {
            EXPECT_GE(p.z, 0.0f);
            EXPECT_LE(Length(p), 2.0f + 1e-5f);
        }
    }
    shape.type = ShapeModule::kShapeSphereSurface;
    for (const Vector3f& p : Emitted(system, 50).position)
        EXPECT_NEAR(Length(p), 2.0f, 1e-5f);

    shape.type = ShapeModule::kShapeDisc;
    // An arc of 0 folds the disc into the ray along +x, so y is exactly 0 and x runs from 0 to the
    // radius of 2.
    shape.arc = 0.0f;
    const ParticleBuffer disc = Emitted(system, 100);
    for (size_t i = 0; i < disc.array_size(); ++i)
    {
        EXPECT_EQ(disc.position[i].y, 0.0f);
        EXPECT_GE(disc.position[i].x, 0.0f);
        EXPECT_LE(disc.position[i].x, 2.0f);
    }
    shape.type = ShapeModule::kShapeBox;
    // A box without width is a valid shape: x stays at 0 while y still spans the default side of
    // 1, half to each side.
    shape.boxX = 0.0f;
    for (const Vector3f& p : Emitted(system, 100).position)
    {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_LE(std::fabs(p.y), 0.5f);
    }
    // Here the radius is half the length of the line, so x lies between -2 and 2, and the
    // particles leave along +y.
    shape.type = ShapeModule::kShapeLine;
    const ParticleBuffer line = Emitted(system, 50);
    for (size_t i = 0; i < line.array_size(); ++i)
    {
        EXPECT_EQ(line.velocity[i], Vector3f(0, 1, 0));
        EXPECT_LE(std::fabs(line.position[i].x), 2.0f);
    }
    // The mesh type without a mesh leaves the initial module's start values.
    shape.type = ShapeModule::kShapeMesh;
    const ParticleBuffer mesh = Emitted(system, 5);
    for (size_t i = 0; i < mesh.array_size(); ++i)
    {
        EXPECT_EQ(mesh.position[i], Vector3f(0, 0, 0));
        EXPECT_EQ(mesh.velocity[i], Vector3f(0, 0, 1));
    }
}

TEST_F(ParticleModuleTest, ShapeBoundsHoldEveryStartAndTravel)
{
    ParticleSystem& system = MakeSystem();
    ShapeModule& shape = system.GetShapeModule();
    // Different scales per axis make mixed-up axes show. The bounds and the shape's start
    // positions both have to take them into account.
    system.GetRunState().emitterScale = Vector3f(1.5f, 1.0f, 0.5f);
    const float travel = 3.0f;
    // 12 is the highest type, the value to which the transfer test below sees 40 clamped.
    for (int type = 0; type <= 12; ++type)
    {
        if (type == ShapeModule::kShapeMesh)
            continue;
        for (bool random : {false, true})
        {
            shape.type = type;
            shape.randomDirection = random;
            Vector3f lo, hi;
            shape.CalculateBounds(lo, hi, system.GetRunState().emitterScale, travel, travel);
            const ParticleBuffer b = Emitted(system, 200);
            for (size_t i = 0; i < b.array_size(); ++i)
            {
                // Checks the start and the end of the path. A box that holds both ends of a
                // straight path holds all of it.
                for (const Vector3f& p : {b.position[i], b.position[i] + b.velocity[i] * travel})
                {
                    EXPECT_TRUE(p.x >= lo.x - 1e-4f && p.y >= lo.y - 1e-4f && p.z >= lo.z - 1e-4f &&
                                p.x <= hi.x + 1e-4f && p.y <= hi.y + 1e-4f && p.z <= hi.z + 1e-4f)
                        << "type " << type << " random " << random << " p " << p.x << "," << p.y << "," << p.z << " lo " << lo.x << "," << lo.y << "," << lo.z << " hi " << hi.x << "," << hi.y << "," << hi.z;
                }
            }
        }
    }
}

TEST_F(ParticleModuleTest, LocalSpaceUsesTheIdentityFrameAndSeedsRepeat)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetState().randomSeed = 9;
        s.GetEmissionModule().rate.scalar = 50.0f;
        // At rest the particles stay where the shape put them, so the disc of radius 1 at z = 0
        // can be checked after half a second.
        s.GetInitialModule().startSpeed.scalar = 0.0f;
    });
    TransformOf(system).SetPosition(Vector3f(10, 20, 30));
    TransformOf(system).SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    system.Simulate(true, 0.5f);
    ASSERT_GT(system.GetParticleCount(), 10);
    // A copy, since the second simulation refills the system's own buffer.
    std::vector<Vector3f> first(system.GetParticles().position.begin(), system.GetParticles().position.end());
    for (const Vector3f& p : first)
    {
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(std::sqrt(p.x * p.x + p.y * p.y), 1.0f + 1e-6f);
    }
    // Has to start over from seed 9. A run that merely went on would hold more particles than the
    // first.
    system.Simulate(true, 0.5f);
    std::vector<Vector3f> second(system.GetParticles().position.begin(), system.GetParticles().position.end());
    EXPECT_EQ(first, second);
}

TEST_F(ParticleModuleTest, ShapeModuleTransfersVersionsAndClamps)
{
    // Every number set here is out of range. The radius is raised to 0.01 rather than 0, so it
    // stays positive after a transfer.
    ShapeModule module;
    module.type = 40;
    module.radius = 0.0f;
    module.angle = 120.0f;
    module.arc = -5.0f;
    module.placementMode = 3;
    module.boxY = -1.0f;
    module.m_Mesh = PPtr<Mesh>(0);
    RoundTrip(module, [](ShapeModule& m) {
        EXPECT_EQ(m.type, 12);
        EXPECT_EQ(m.radius, 0.01f);
        EXPECT_EQ(m.angle, 90.0f);
        EXPECT_EQ(m.arc, 0.0f);
        EXPECT_EQ(m.placementMode, 2);
        EXPECT_EQ(m.boxY, 0.0f);
        EXPECT_FALSE(m.randomDirection);
    });

    // A cone stored before version 2 always had a random direction.
    using namespace serializetest;
    for (int version : {1, 2})
    {
        ShapeModule cone;
        const Bytes bytes = WriteValue(cone);
        TypeTree tree = GenerateTree(cone);
        // Makes sure that version 2 is the current one; otherwise the pair 1 and 2 would no longer
        // sit on both sides of the change.
        EXPECT_EQ(tree.Nodes()[0].m_Version, 2);
        // The bytes are the same in both rounds and hold a false randomDirection. Relabelling the
        // root node alone makes the safe read treat them as old data and turn the flag on for
        // version 1.
        tree.Nodes()[0].m_Version = uint16_t(version);
        ShapeModule read;
        SafeReadValue(read, tree, bytes);
        EXPECT_EQ(read.randomDirection, version == 1) << version;
    }
}
