#include "game/gameplay/player/Gear.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
void GearItem::Constructor() { id = mrt::StringNew(""); }

void Passenger::Constructor()
{
    id = mrt::StringNew("");
    spacing = 2.0f;
}

MRT_CLASS(GearItem, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GearItem")
{
    c.Field("kind", &GearItem::kind);
    c.Field("id", &GearItem::id);
    c.Method<&GearItem::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(GearSlot, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GearSlot")
{
    c.Field("instance", &GearSlot::instance, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&GearSlot::get_Instance>("get_Instance");
}

MRT_CLASS(Passenger, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Passenger")
{
    c.Field("id", &Passenger::id);
    c.Field("formPrefab", &Passenger::formPrefab);
    c.Field("releasePrefab", &Passenger::releasePrefab);
    c.Field("spacing", &Passenger::spacing);
    c.Field("link", &Passenger::link);
    c.Field("gearSlots", &Passenger::gearSlots);
    c.Method<&Passenger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
MRT_LIST_INSTANCE(Game::Passenger*)
} // namespace Game
