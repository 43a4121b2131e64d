// The frame harness of the script behaviour tests, which the skier tests run
// their slope, skiers and pool in, and the registration of the event probe.
#include "SkierTestSupport.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"

namespace playertest
{
void EventProbe::OnHitOnce(Player* player, ContactInfo contact) { OnHit(player, contact); }
MRT_CLASS(EventProbe, mrt::Object, "GameTests.dll", "SkierTests", "EventProbe")
{
    c.Method<&EventProbe::OnPlayer>("OnPlayer");
    c.Method<&EventProbe::OnHit>("OnHit");
    c.Method<&EventProbe::OnPair>("OnPair");
    c.Method<&EventProbe::OnValue>("OnValue");
}
} // namespace playertest

namespace skiertest
{
MRT_CLASS(SkierProbe, mrt::Object, "GameTests.dll", "SkierTests", "SkierProbe")
{
    c.Method<&SkierProbe::OnAnyJumped>("OnAnyJumped");
}
} // namespace skiertest
