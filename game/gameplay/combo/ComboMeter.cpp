#include "game/gameplay/combo/ComboMeter.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/services/RankManager.h"

namespace Game
{
ComboMeterStatics& ComboMeter::Statics() { return *mrt::StaticFields<ComboMeterStatics>(mrt::GetClass<ComboMeter>()); }

void ComboMeter::RefreshFromRank()
{
    Multiplier = 0;
    MaxMultiplier = Checked(Checked(RankManager::get_Instance())->get_CurrentReward())->Value;
}

MRT_CLASS(ComboMeter, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ComboMeter")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("Multiplier", &ComboMeter::Multiplier, kState);
    c.Field("MaxMultiplier", &ComboMeter::MaxMultiplier, kState);
    c.StaticField("Instance", &ComboMeterStatics::Instance);
    c.Method<&ComboMeter::Constructor>(".ctor", kGetter);
    c.Method<&ComboMeter::get_Instance>("get_Instance", kGetter);
    c.Method<&ComboMeter::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ComboMeter::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ComboMeter::get_Multiplier>("get_Multiplier", kGetter);
    c.Method<&ComboMeter::get_MaxMultiplier>("get_MaxMultiplier", kGetter);
    c.Method<&ComboMeter::RefreshFromRank>("RefreshFromRank");
}
} // namespace Game
