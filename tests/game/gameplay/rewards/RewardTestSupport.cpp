// The world harness, and the registration of the recording skier form.
#include "RewardTestSupport.h"
#include "tests/game/gameplay/world/WorldTestSupport.cpp"

namespace rewardtest
{
MRT_CLASS(RecordingSkier, PlayerSkier, "GameTests.dll", "RewardTests", "RecordingSkier")
{
    c.Method<&RecordingSkier::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RecordingSkier::BoostUp>("BoostUp", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace rewardtest
