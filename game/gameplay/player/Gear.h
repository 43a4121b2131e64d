#pragma once
// What a player form carries and pulls: gear items in gear slots, and the
// passengers that follow it along the path it travelled. The player's core
// reads the item id and kind, the slot's instance and the passenger's id and
// spacing; equipping, dropping and handing gear over come with the gear.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Player;

// A gear item: on the item prefab and on its spawned instance.
struct GearItem : QuarnEngine::MonoBehaviour
{
    int32_t kind;
    mrt::String* id;

    void Constructor();
};

// A place for one gear item on a form or a passenger.
struct GearSlot : QuarnEngine::MonoBehaviour
{
    // The spawned item, or null when the slot is empty.
    GearItem* instance;

    GearItem* get_Instance() { return instance; }
};

// A character that follows a form at `spacing` behind the previous one.
struct Passenger : QuarnEngine::MonoBehaviour
{
    mrt::String* id;
    Player* formPrefab;
    QuarnEngine::GameObject* releasePrefab;
    float spacing;
    QuarnEngine::Transform* link;
    mrt::ArrayOf<GearSlot*>* gearSlots;

    void Constructor();
};
using PassengerList = mrt::corlib::List<Passenger*>;
} // namespace Game
