// The legacy emitter's frame step under a virtual clock: reserve, rate,
// remainder and cap, one-shot bursts, the emitter list and the emission
// operations.
#include "LegacyParticleTestSupport.h"
#include <cstring>
#include <vector>

using namespace particletest;

namespace
{
class LegacyEmitterTest : public LegacyParticleTest
{
protected:
    EllipsoidParticleEmitter* MakeEllipsoid(bool animator, float minEmission, float maxEmission, float energy)
    {
        Quarn::GameObject& go = MakeEffect("EllipsoidParticleEmitter", animator);
        EllipsoidParticleEmitter* emitter = Get<EllipsoidParticleEmitter>(go);
        emitter->m_MinEmission = minEmission;
        emitter->m_MaxEmission = maxEmission;
        emitter->m_MinEnergy = emitter->m_MaxEnergy = energy;
        return emitter;
    }
};

TEST_F(LegacyEmitterTest, ContinuousEmissionReservesFromRateAndLifeAndStopsAtTheCapacity)
{
    // 0.5 per second living 3 s: 1.5 + 0.99999994 truncated reserves 2.
    EllipsoidParticleEmitter* emitter = MakeEllipsoid(false, 0.5f, 0.5f, 3.0f);
    std::vector<int> counts;
    for (int frame = 0; frame < 100; ++frame)
    {
        Frame(0.1);
        counts.push_back(emitter->GetParticleCount());
    }
    EXPECT_EQ(emitter->GetParticleCapacity(), 2u);
    // The remainder carries 0.05 a frame: the first particle after about 2 s.
    EXPECT_EQ(counts[17], 0);
    EXPECT_EQ(counts[21], 1);
    // Without an animator nothing dies: it fills its capacity and stops.
    EXPECT_EQ(counts[45], 2);
    EXPECT_EQ(counts.back(), 2);

    // The cap: 20000 per second living 1 s reserves 16251 and holds 16250.
    EllipsoidParticleEmitter* dense = MakeEllipsoid(false, 20000.0f, 20000.0f, 1.0f);
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.3);
    EXPECT_EQ(dense->GetParticleCapacity(), 16251u);
    EXPECT_EQ(dense->GetParticleCount(), 16250);

    // No rate at all: nothing reserved, nothing emitted.
    EllipsoidParticleEmitter* idle = MakeEllipsoid(false, 10.0f, 10.0f, 0.0f);
    Frame(0.1);
    EXPECT_EQ(idle->GetParticleCount(), 0);
    EXPECT_EQ(idle->GetParticleCapacity(), 0u);
}

TEST_F(LegacyEmitterTest, OneShotBurstWaitsUntilTheLastParticleHasDied)
{
    EllipsoidParticleEmitter* emitter = MakeEllipsoid(true, 100.0f, 100.0f, 1.0f);
    emitter->m_OneShot = true;
    std::vector<int> counts;
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame(0.1);
        counts.push_back(emitter->GetParticleCount());
    }
    // Bursts of 100, each followed by exactly one frame that ends empty.
    EXPECT_EQ(counts[0], 100);
    int bursts = 1, emptyFrames = 0;
    for (size_t i = 1; i < counts.size(); ++i)
    {
        ASSERT_TRUE(counts[i] == 100 || counts[i] == 0) << i;
        if (counts[i] == 0)
        {
            ++emptyFrames;
            ASSERT_LT(i + 1, counts.size());
            EXPECT_EQ(counts[i + 1], 100) << "the burst follows the first empty frame";
        }
        if (counts[i] == 100 && counts[i - 1] == 0)
            ++bursts;
    }
    EXPECT_EQ(emptyFrames, 2);
    EXPECT_EQ(bursts, 3);
    // The particles of a burst live their second.
    EXPECT_GE(std::find(counts.begin(), counts.end(), 0) - counts.begin(), 10);
}

TEST_F(LegacyEmitterTest, TinyFramesAndInactiveOrDisabledEmittersLeaveParticlesUntouched)
{
    EllipsoidParticleEmitter* emitter = MakeEllipsoid(true, 10.0f, 10.0f, 3.0f);
    emitter->m_RndVelocity = Vector3f(1, 1, 1);
    Frame(0.5);
    ASSERT_GT(emitter->GetParticleCount(), 0);
    const std::vector<LegacyParticle> before(emitter->GetParticles().begin(), emitter->GetParticles().end());
    auto unchanged = [&] {
        return emitter->GetParticles().size() == before.size() &&
               std::memcmp(emitter->GetParticles().data(), before.data(), before.size() * sizeof(LegacyParticle)) == 0;
    };

    Frame(0.00005);
    EXPECT_TRUE(unchanged()) << "a frame below 0.0001 s skips the walk";

    emitter->SetEnabled(false);
    Frame(0.1);
    EXPECT_TRUE(unchanged()) << "disabled";
    emitter->SetEnabled(true);

    // Deactivation leaves the list and clears has-emitted; activation joins again.
    Quarn::GameObject& go = emitter->GetGameObject();
    go.SetActive(false);
    EXPECT_FALSE(emitter->IsInEmitterList());
    EXPECT_FALSE(emitter->GetFrameInfo().hasEmitted);
    Frame(0.1);
    EXPECT_TRUE(unchanged()) << "inactive";
    go.SetActive(true);
    EXPECT_TRUE(emitter->IsInEmitterList());
    Frame(0.1);
    EXPECT_FALSE(unchanged());
}

TEST_F(LegacyEmitterTest, TheWalkVisitsEmittersInJoinOrderAndSurvivesAnEmitterLeaving)
{
    EllipsoidParticleEmitter* a = MakeEllipsoid(false, 10.0f, 10.0f, 3.0f);
    EllipsoidParticleEmitter* b = MakeEllipsoid(false, 10.0f, 10.0f, 3.0f);
    LegacyEmitterList& list = GetLegacyEmitterList();
    ASSERT_EQ(list.Begin()->GetOwner(), a);
    ASSERT_EQ(list.Begin()->GetNext()->GetOwner(), b);
    // a leaves and joins again: it now comes last.
    a->UpdateManagerState(false);
    a->UpdateManagerState(true);
    EXPECT_EQ(list.Begin()->GetOwner(), b);

    // Clearing a one-shot emitter on load; a cleared array keeps its capacity.
    Frame(0.5);
    const size_t capacity = b->GetParticleCapacity();
    b->ClearParticles();
    EXPECT_EQ(b->GetParticleCount(), 0);
    EXPECT_EQ(b->GetParticleCapacity(), capacity);
    EXPECT_TRUE(b->IsInEmitterList());

    // A destroyed emitter is no longer walked.
    DestroyObjectWithChecks(&b->GetGameObject(), false);
    EXPECT_EQ(list.Begin()->GetOwner(), a);
    EXPECT_EQ(list.Begin()->GetNext(), list.End());
    Frame(0.1);
}

TEST_F(LegacyEmitterTest, EmitAddsWithSaturationAtTheCapAndSetEmitResetsThePathOnlyOnAChange)
{
    EllipsoidParticleEmitter* emitter = MakeEllipsoid(false, 0.0f, 0.0f, 3.0f);
    emitter->Emit(16200, 0.0f);
    ASSERT_EQ(emitter->GetParticleCount(), 16200);
    emitter->Emit(100, 0.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 16250);
    // A count that would wrap the sum adds nothing past the cap either.
    emitter->Emit(0xFFFFFFF0u, 0.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 16250);
    emitter->ClearParticles();
    emitter->Emit(0xFFFFFFF0u, 0.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 16250);
    emitter->ClearParticles();
    emitter->EmitFromScript(-5);
    emitter->EmitFromScript(0);
    EXPECT_EQ(emitter->GetParticleCount(), 0);

    // The emitter moves while emission is on; setting it on again changes
    // nothing, switching off and on starts afresh at the new position.
    Transform* transform = emitter->GetGameObject().GetTransformPtr();
    emitter->m_MaxEmission = emitter->m_MinEmission = 10.0f;
    Frame(0.1);
    transform->SetPosition(Vector3f(5, 0, 0));
    Frame(0.1);
    EXPECT_EQ(emitter->GetPreviousPosition(), Vector3f(0, 0, 0));
    emitter->SetEmit(true);
    EXPECT_EQ(emitter->GetPreviousPosition(), Vector3f(0, 0, 0));
    transform->SetPosition(Vector3f(9, 0, 0));
    emitter->SetEmit(false);
    emitter->SetEmit(true);
    EXPECT_EQ(emitter->GetPreviousPosition(), Vector3f(9, 0, 0));
    EXPECT_EQ(emitter->GetCurrentPosition(), Vector3f(9, 0, 0));
}

TEST_F(LegacyEmitterTest, ScriptEmissionStartsAroundTheEmitterWithoutInheritedMotion)
{
    EllipsoidParticleEmitter* emitter = MakeEllipsoid(false, 0.0f, 0.0f, 3.0f);
    emitter->m_Ellipsoid = Vector3f(0, 0, 0);
    emitter->m_LocalVelocity = Vector3f(0, 10, 0);
    Transform* transform = emitter->GetGameObject().GetTransformPtr();
    Frame(0.1);
    transform->SetPosition(Vector3f(100, 0, 0));
    emitter->EmitFromScript(10);
    ASSERT_EQ(emitter->GetParticleCount(), 10);
    for (const LegacyParticle& p : emitter->GetParticles())
    {
        // On the current position, advanced along the start velocity by up
        // to one frame; the jump of 100 is not inherited.
        EXPECT_EQ(p.position.x, 100.0f);
        EXPECT_GE(p.position.y, 0.0f);
        EXPECT_LE(p.position.y, 1.0f);
        EXPECT_EQ(p.velocity, Vector3f(0, 10, 0));
        EXPECT_FLOAT_EQ(p.energy, 3.0f + 0.1f + 0.001f);
        EXPECT_EQ(p.color, ColorRGBA32(255, 255, 255, 255));
    }

    // In local space particles start around the transform's origin and the
    // world velocity is turned into the transform's space.
    emitter->ClearParticles();
    emitter->m_UseWorldSpace = false;
    emitter->m_LocalVelocity = Vector3f(0, 0, 0);
    emitter->m_WorldVelocity = Vector3f(1, 0, 0);
    transform->SetLocalEulerAngles(Vector3f(0, 90, 0));
    emitter->EmitFromScript(1);
    const LegacyParticle& p = emitter->GetParticles()[0];
    EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.velocity.z, 1.0f, 1e-5f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-5f);
}
} // namespace
