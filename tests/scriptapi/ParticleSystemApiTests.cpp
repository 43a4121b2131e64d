// QuarnEngine.ParticleSystem: the emission switch, the start speed and the
// start lifetime, each after the running particle update has finished.
#include "CoreApiTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "particles/ParticleSystem.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace QE = QuarnEngine;

namespace
{
class ParticleSystemApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        // The class set-up comes before the first system is created.
        ParticleSystem::InitializeClass();
        Quarn::GameObject& go = CreateGameObjectWithComponents("ps", "Transform", "ParticleSystem", nullptr);
        m_System = static_cast<::ParticleSystem*>(go.QueryComponentByClass(ClassID::ParticleSystem));
        ASSERT_NE(m_System, nullptr);
        // At a rate of 100 per second, each update of 0.1 s in the tests brings about ten new
        // particles, enough to see a difference.
        m_System->GetEmissionModule().rate.scalar = 100.0f;
        m_System->Play(false);
        // The frame-wide update works on the list of active systems, so the system has to be on it
        // for the waiting test.
        m_System->AddToActiveList();
        m_Wrapper = WrapperOf<QE::ParticleSystem>(m_System);
        ASSERT_NE(m_Wrapper, nullptr);
    }
    void TearDown() override
    {
        // Any running update must finish before the scheduler that runs it is destroyed, and both
        // must be over before the base class tears down the objects.
        ParticleSystem::SyncJobs();
        DestroyJobScheduler();
        CoreApiTest::TearDown();
    }
    ::ParticleSystem* m_System = nullptr;
    QE::ParticleSystem* m_Wrapper = nullptr;
};

TEST_F(ParticleSystemApiTest, StartValuesAreTheCurvesScalars)
{
    EXPECT_EQ(m_Wrapper->klass, mrt::GetClass<QE::ParticleSystem>());
    MinMaxCurve& speed = m_System->GetInitialModule().startSpeed;
    // The curve mode is set to show that the getter returns the scalar whatever the mode is.
    speed.minMaxState = kMinMaxCurve;
    speed.scalar = 2.0f;
    EXPECT_EQ(m_Wrapper->get_startSpeed(), 2.0f);
    // Stored as given, without the clamp of loading.
    for (float value : {0.0f, -1.0f, 3.5f})
    {
        // Cleared in each round, so that the flag found set afterwards comes from this call and
        // not from an earlier one.
        m_System->GetRunState().proceduralInvalidated = false;
        m_Wrapper->set_startLifetime(value);
        EXPECT_EQ(m_System->GetInitialModule().startLifetime.scalar, value);
        EXPECT_EQ(m_Wrapper->get_startLifetime(), value);
        EXPECT_TRUE(m_System->GetRunState().proceduralInvalidated);
    }
}

// Switching emission off stops new particles at the next update; the live
// ones go on living.
TEST_F(ParticleSystemApiTest, DisablingEmissionKeepsTheLiveParticles)
{
    m_System->Update(false, false, 0, 0.1f);
    const int alive = m_System->GetParticleCount();
    ASSERT_GT(alive, 0);
    m_Wrapper->set_enableEmission(false);
    EXPECT_FALSE(m_System->GetEmissionModule().enabled);
    EXPECT_TRUE(m_System->GetRunState().proceduralInvalidated);
    m_System->Update(false, false, 0, 0.1f);
    // An equal count means both that nothing was emitted and that no particle died, so their
    // lifetime has to be longer than the two steps.
    EXPECT_EQ(m_System->GetParticleCount(), alive);
    m_Wrapper->set_enableEmission(true);
    m_System->Update(false, false, 0, 0.1f);
    EXPECT_GT(m_System->GetParticleCount(), alive);
}

// Each member finishes a running frame update before it acts.
TEST_F(ParticleSystemApiTest, EveryMemberWaitsForTheRunningUpdate)
{
    // Created only in this test, as it is the one that needs an update running in the background.
    CreateJobScheduler(2);
    const std::function<void()> calls[] = {
        [&] { m_Wrapper->get_startSpeed(); }, [&] { m_Wrapper->get_startLifetime(); },
        [&] { m_Wrapper->set_startLifetime(4.0f); }, [&] { m_Wrapper->set_enableEmission(true); }};
    for (const auto& call : calls)
    {
        AdvanceFrame(*m_Time, 0.05);
        ParticleSystem::BeginUpdateAll();
        // Without an update in flight, the check after the call would pass and prove nothing.
        ASSERT_TRUE(GetActiveParticleSystems().updateInFlight);
        call();
        EXPECT_FALSE(GetActiveParticleSystems().updateInFlight);
        // Closes the frame's begin and end pair even though the member has already waited for the
        // jobs.
        ParticleSystem::EndUpdateAll();
    }
}

// A destroyed system raises NullReferenceException with an empty message.
TEST_F(ParticleSystemApiTest, DeadSystemsRaiseNullReference)
{
    // The wrapper outlives the engine object. From here on m_System points to a destroyed system,
    // so only the wrapper is used.
    DestroyObjectWithChecks(&m_System->GetGameObject(), false);
    const std::pair<std::string, std::string> nullReference("NullReferenceException", "");
    EXPECT_EQ(sat::Raised([&] { m_Wrapper->get_startSpeed(); }), nullReference);
    EXPECT_EQ(sat::Raised([&] { m_Wrapper->get_startLifetime(); }), nullReference);
    EXPECT_EQ(sat::Raised([&] { m_Wrapper->set_startLifetime(1.0f); }), nullReference);
    EXPECT_EQ(sat::Raised([&] { m_Wrapper->set_enableEmission(false); }), nullReference);
}
} // namespace
