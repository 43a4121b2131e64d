#include "game/gameplay/triggers/PlayerProximityTrigger.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace
{
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
}

MRT_CLASS(PlayerProximityTrigger, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PlayerProximityTrigger")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrAbstract);
    c.Field("Radius", &PlayerProximityTrigger::Radius);
    c.Field("RadiusSquared", &PlayerProximityTrigger::RadiusSquared, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Field("IsInside", &PlayerProximityTrigger::IsInside, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Method<&PlayerProximityTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PlayerProximityTrigger::Awake>("Awake", kEngineCallback);
    c.Method<&PlayerProximityTrigger::OnEnable>("OnEnable", kEngineCallback);
}
} // namespace Game
