#include "ParticleSystemTestSupport.h"
#include "particles/SizeModule.h"
#include <cmath>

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
