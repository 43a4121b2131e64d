#pragma once
// The world item: the world in force is the one that woke last. The world's
// own set-up comes with world and character selection.
#include "game/services/Item.h"

namespace Game
{
struct WorldItem;
struct WorldItemStatics
{
    WorldItem* Current;
};

struct WorldItem : Item
{
    static WorldItemStatics& Statics();
    static WorldItem* get_Current() { return Statics().Current; }
    void Constructor() { Item::Constructor(); }
};
} // namespace Game
