/*
 * Sets up an item with a name scale of 1 after running the base constructor, and registers its
 * type and fields.
 */
#include "game/services/ScoredItem.h"
#include "game/GameLiterals.h"

namespace Game
{
void ScoredItem::Constructor()
{
    Item::Constructor();
    NameScale = 1.0f;
}

MRT_CLASS(ScoredItem, Item, GameLiterals::kImage, "", "ScoredItem")
{
    c.Field("HighScoreKey", &ScoredItem::HighScoreKey);
    c.Field("NameScale", &ScoredItem::NameScale);
    c.Method<&ScoredItem::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
