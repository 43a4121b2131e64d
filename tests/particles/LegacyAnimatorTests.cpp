// The particle animator: colour keys, forces and growth, removal of dead
// particles and the autodestruct rule.
#include "LegacyParticleTestSupport.h"
#include "scene/ObjectRegistry.h"
#include "serialize/ObjectImage.h"
#include <cmath>
#include <tuple>
#include <vector>

using namespace particletest;

namespace
{
class LegacyAnimatorTest : public LegacyParticleTest
{
protected:
    // Fields not set here stay zero, velocity and colour among them; the forces test relies on
    // that when it expects the colour to be still 0,0,0,0.
    static LegacyParticle Particle(float energy, float startEnergy, float x = 0.0f)
    {
        LegacyParticle p{};
        p.position = Vector3f(x, 0, 0);
        p.energy = energy;
        p.startEnergy = startEnergy;
        p.size = 1.0f;
        return p;
    }
    static LegacyParticleArray Array(std::initializer_list<LegacyParticle> particles)
    {
        LegacyParticleArray array(kMemParticles);
        for (const LegacyParticle& p : particles)
            array.push_back(p);
        return array;
    }
};

TEST_F(LegacyAnimatorTest, DefaultColourKeysOverAThreeSecondLife)
{
    Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", true);
    ParticleAnimator* animator = Get<ParticleAnimator>(go);
    EmitterFrameInfo info;
    // (energy left after the step, alpha)
    const std::vector<std::pair<float, int>> cases = {{3.0f, 10}, {3.001f, 10}, {2.25f, 180}, {1.5f, 255},
                                                      {0.75f, 180}, {0.0001f, 10}};
    for (const auto& [left, alpha] : cases)
    {
        // The step's 0.25 is added first, so the energy after ageing is the value in the table.
        // With 2.25 of 3 left the particle is a quarter through its life and alpha is 180; at 1.5
        // it is halfway and alpha is 255. With 3.001 left, more than the start energy, the first
        // key's alpha of 10 must hold.
        LegacyParticleArray particles = Array({Particle(left + 0.25f, 3.0f)});
        animator->UpdateParticles(particles, info, 0.25f);
        ASSERT_EQ(particles.size(), 1u);
        EXPECT_EQ(particles[0].color.a, alpha) << left;
        EXPECT_EQ(particles[0].color.r, 255) << left;
    }
    // Start energy 0: the birth colour until the particle dies.
    LegacyParticleArray zero = Array({Particle(1.0f, 0.0f)});
    // With a start energy of 0 the share of life left would be a division by zero, so this case
    // needs an answer of its own.
    animator->UpdateParticles(zero, info, 0.25f);
    EXPECT_EQ(zero[0].color.a, 10);
}

TEST_F(LegacyAnimatorTest, DeadParticlesAreReplacedByTheLastOneWhichIsAgedInTheSameStep)
{
    Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", true);
    ParticleAnimator* animator = Get<ParticleAnimator>(go);
    EmitterFrameInfo info;
    LegacyParticleArray particles = Array({Particle(0.05f, 3, 1), Particle(2.0f, 3, 2), Particle(1.0f, 3, 3)});
    // The first particle falls to -0.05 and dies, and the last one (x = 3) takes slot 0. It must
    // still lose its 0.1 there, going from 1.0 to 0.9; moving on to the next slot straight after
    // the copy would leave it at 1.0. The order changes from 1, 2, 3 to 3, 2.
    animator->UpdateParticles(particles, info, 0.1f);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].position.x, 3.0f);
    EXPECT_FLOAT_EQ(particles[0].energy, 0.9f);
    EXPECT_EQ(particles[1].position.x, 2.0f);
    // A NaN energy dies too; so does a whole array of the dead.
    LegacyParticleArray dead = Array({Particle(std::nanf(""), 3), Particle(0.1f, 3)});
    // NaN fails every ordered comparison, so a removal test of the form "energy <= 0" alone would
    // keep it alive. The second particle lands on exactly 0, which counts as dead.
    animator->UpdateParticles(dead, info, 0.1f);
    EXPECT_TRUE(dead.empty());
}

TEST_F(LegacyAnimatorTest, ForcesDampingGrowthAndTheBox)
{
    Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", true);
    ParticleAnimator* animator = Get<ParticleAnimator>(go);
    animator->m_Damping = 0.0f;
    animator->m_Force = Vector3f(0, -10, 0);
    animator->m_SizeGrow = 1.0f;
    animator->m_DoesAnimateColor = false;
    EmitterFrameInfo info;
    info.maxParticleSize = 0.1f;
    // The largest size is projected over the whole life: growth of 1 doubles the size each second,
    // so 0.1 * 2^3 = 0.8. Linear growth would give only 0.4.
    info.maxEnergy = 3.0f;
    LegacyParticle p = Particle(2.0f, 3, 4);
    p.velocity = Vector3f(50, 0, 0);
    p.angularVelocity = 2.0f;
    LegacyParticleArray particles = Array({p});
    animator->Update(particles, info, 1.0f);
    // Damping 0 leaves only this frame's force.
    EXPECT_EQ(particles[0].velocity, Vector3f(0, -10, 0));
    // The position moves by the new velocity: y goes from 0 to -10, and x stays at 4. Using the
    // old velocity of 50 would have put x at 54.
    EXPECT_EQ(particles[0].position, Vector3f(4, -10, 0));
    EXPECT_FLOAT_EQ(particles[0].size, 2.0f);
    EXPECT_FLOAT_EQ(particles[0].rotation, 2.0f);
    EXPECT_EQ(particles[0].color, ColorRGBA32(0, 0, 0, 0)) << "colour untouched";
    // The box encloses positions after the move and takes no account of particle size, so a single
    // particle gives a box of one point.
    EXPECT_EQ(info.bounds.min, Vector3f(4, -10, 0));
    EXPECT_EQ(info.bounds.max, Vector3f(4, -10, 0));
    // sizeGrow 1 over a 3 s life: 0.1 grows to 0.8.
    EXPECT_FLOAT_EQ(info.maxGrownParticleSize, 0.8f);

    // Stopped: nothing ages or moves, the box stays as the emitter left it.
    animator->m_StopSimulation = true;
    // An empty box has its minimum above its maximum, which the last check of this step uses to
    // see that nothing was added to it.
    info.bounds.SetEmpty();
    animator->Update(particles, info, 1.0f);
    EXPECT_FLOAT_EQ(particles[0].energy, 1.0f);
    EXPECT_EQ(particles[0].position, Vector3f(4, -10, 0));
    EXPECT_GT(info.bounds.min.x, info.bounds.max.x);

    // A stored damping of 2 loads as 1.
    {
        animator->m_Damping = 2.0f;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*animator, image, 0);
        // A value other than 2 and 1 is set before reading, so the 1 checked below can come only
        // from the load.
        animator->m_Damping = 0.5f;
        ReadObjectFromMemory(*animator, image, 0);
        EXPECT_EQ(animator->m_Damping, 1.0f);
    }
}

TEST_F(LegacyAnimatorTest, OneShotAutodestructBurstsOnceAndDestroysTheObjectAfterTheLastParticle)
{
    Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", true);
    const int id = go.GetInstanceID();
    EllipsoidParticleEmitter* emitter = Get<EllipsoidParticleEmitter>(go);
    emitter->m_OneShot = true;
    // Equal minimum and maximum values take the randomness out: the burst is 100 particles, and
    // each lives 0.5, or about five steps of 0.1.
    emitter->m_MinEmission = emitter->m_MaxEmission = 100.0f;
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 0.5f;
    ParticleAnimator* animator = Get<ParticleAnimator>(go);
    animator->SetAutodestruct(true);
    EXPECT_EQ(animator->GetAutodestructState(), ParticleAnimator::kAutodestructArmed);

    int bursts = 0, previous = 0, frame = 0;
    // The object is looked up by its ID on each pass before the raw emitter pointer is used again.
    // The limit of 40 lets a missing destruction fail the checks below instead of looping forever.
    for (; frame < 40 && FindObjectInInstanceIDMap(id) != nullptr; ++frame)
    {
        Frame(0.1);
        const int count = emitter->GetParticleCount();
        // Counts only a rise from an empty emitter to the full 100, so particles that stay alive
        // over several frames are one burst, and a second emission would raise the count to 2.
        if (count == 100 && previous == 0)
            ++bursts;
        if (frame == 0)
        {
            EXPECT_EQ(animator->GetAutodestructState(), ParticleAnimator::kAutodestructSeenParticles);
        }
        previous = count;
        m_Calls->Update(-1);
    }
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    // Burst in frame 0, dead after frame 5, destroyed in the frame after.
    EXPECT_LE(frame, 8);
}

TEST_F(LegacyAnimatorTest, AnArmedAnimatorDestroysOnlyAfterEmissionWasOnAndWentOff)
{
    // (emission on for one step first, destroyed)
    const std::vector<std::pair<bool, bool>> cases = {{true, true}, {false, false}};
    for (const auto& [emitFirst, destroyed] : cases)
    {
        Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", true);
        const int id = go.GetInstanceID();
        EllipsoidParticleEmitter* emitter = Get<EllipsoidParticleEmitter>(go);
        // No particles can appear, so the outcome depends on the emission switch alone.
        emitter->m_MinEmission = emitter->m_MaxEmission = 0.0f;
        Get<ParticleAnimator>(go)->SetAutodestruct(true);
        // Switching off before the first frame means the armed animator never meets an emitter
        // that is on; the object must then survive every later frame.
        if (!emitFirst)
            emitter->SetEmit(false);
        Frame(0.1);
        m_Calls->Update(-1);
        ASSERT_NE(FindObjectInInstanceIDMap(id), nullptr) << "emission still on";
        emitter->SetEmit(false);
        for (int frame = 0; frame < 3; ++frame)
        {
            Frame(0.1);
            m_Calls->Update(-1);
        }
        // Compares the outcome with the table in both directions, so an object destroyed too
        // eagerly fails as well as one left behind.
        EXPECT_EQ(FindObjectInInstanceIDMap(id) == nullptr, destroyed) << emitFirst;
    }
}

TEST_F(LegacyAnimatorTest, AutodestructReadsAndScriptSetsRearm)
{
    Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", true);
    ParticleAnimator* animator = Get<ParticleAnimator>(go);
    EllipsoidParticleEmitter* emitter = Get<EllipsoidParticleEmitter>(go);
    animator->SetAutodestruct(true);
    // An emission of 10 over a step of 0.5 is enough for particles to appear, which moves the
    // state on from armed.
    emitter->m_MinEmission = emitter->m_MaxEmission = 10.0f;
    Frame(0.5);
    ASSERT_EQ(animator->GetAutodestructState(), ParticleAnimator::kAutodestructSeenParticles);
    // Reading true keeps the state; setting true re-arms.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*animator, image, 0);
    // The image holds the same true value that is already set, so loading it must not discard the
    // particles seen so far. The setter below is given true as well but starts the wait again.
    ReadObjectFromMemory(*animator, image, 0);
    EXPECT_EQ(animator->GetAutodestructState(), ParticleAnimator::kAutodestructSeenParticles);
    animator->SetAutodestruct(true);
    EXPECT_EQ(animator->GetAutodestructState(), ParticleAnimator::kAutodestructArmed);
    animator->SetAutodestruct(false);
    EXPECT_FALSE(animator->GetAutodestruct());
}
} // namespace
