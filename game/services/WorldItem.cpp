#include "game/services/WorldItem.h"
#include "game/GameLiterals.h"

namespace Game
{
WorldItemStatics& WorldItem::Statics() { return *mrt::StaticFields<WorldItemStatics>(mrt::GetClass<WorldItem>()); }

MRT_CLASS(WorldItem, Item, GameLiterals::kImage, "", "WorldItem")
{
    c.StaticField("Current", &WorldItemStatics::Current);
    c.Method<&WorldItem::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&WorldItem::get_Current>("get_Current", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
