// The frame harness, slope fixtures and probes of the world object tests,
// and the registration of the probe classes.
#include "WorldTestSupport.h"
#include "tests/game/gameplay/skier/SkierTestSupport.cpp"

namespace worldtest
{
MRT_CLASS(WorldProbe, mrt::Object, "GameTests.dll", "WorldTests", "WorldProbe")
{
    c.Method<&WorldProbe::OnCoin>("OnCoin");
    c.Method<&WorldProbe::OnBroken>("OnBroken");
    c.Method<&WorldProbe::OnTrigger>("OnTrigger");
    c.Method<&WorldProbe::OnPlayer>("OnPlayer");
    c.Method<&WorldProbe::OnPlayerObject>("OnPlayerObject");
    c.Method<&WorldProbe::OnValue>("OnValue");
    c.Method<&WorldProbe::OnCombo>("OnCombo");
}
} // namespace worldtest
