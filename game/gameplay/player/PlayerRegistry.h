#pragma once
// The players of a run keyed by a small id. Id 0 is the main player:
// registering it makes it the Player class's current player, and a separate
// list keeps every main player in registration order. The game controller
// spawns the player through it, forms replace themselves through it, a gear
// item can park a player and give it back, and the run's end unregisters it.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Player;
struct GearItem;
using PlayerList = mrt::corlib::List<Player*>;

// A map from id to object that enumerates in the order the ids were added; a
// removed id leaves no hole.
struct IdTable : mrt::Object
{
    mrt::ArrayOf<int32_t>* ids;
    mrt::ArrayOf<mrt::Object*>* values;
    int32_t count;

    static IdTable* New();
    int32_t get_Count() const { return count; }
    int32_t IdAt(int32_t index) { return ids->Items()[index]; }
    mrt::Object* ValueAt(int32_t index) { return values->Items()[index]; }
    // The index of the id, or -1.
    int32_t IndexOf(int32_t id);
    bool TryGetValue(int32_t id, mrt::Object*& value);
    // Overwrites the id's value, or appends the id.
    void set_Item(int32_t id, mrt::Object* value);
    void SetAt(int32_t index, mrt::Object* value) { values->Items()[index] = value; }
    bool Remove(int32_t id);
};

struct PlayerRegistryStatics
{
    IdTable* players;     // id -> Player
    IdTable* parked;      // id -> GearItem standing in for the player
    PlayerList* mainPlayers;
    IdTable* assigned;    // id -> list of GearItem given to that player
};

struct PlayerRegistry : mrt::Object
{
    // The id that stands for no player.
    static constexpr int32_t kNoId = -1;

    static PlayerRegistryStatics& Statics();
    static void StaticConstructor();

    // An instance of the prefab from the object pool, registered under the
    // id; null (and nothing registered) without a pool.
    static Player* Spawn(Player* prefab, int32_t id, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation);
    static void Register(Player* player, int32_t id);
    static Player* Get(int32_t id);
    // The first id holding the player; kNoId when it is not registered.
    static int32_t GetId(Player* player);
    static bool IsCurrentPlayer(mrt::Object* object);
    // All players (a new list), or the main players' list itself.
    static PlayerList* GetPlayers(bool all);
    static void ReplacePlayer(Player* oldPlayer, Player* newPlayer);
    // A form's prefab from the pool at the pose, put in the old player's place.
    static Player* ReplaceWith(Player* oldPlayer, Player* prefab, QuarnEngine::Vector3 position,
                               QuarnEngine::Quaternion rotation);
    static void Park(Player* player, GearItem* item);
    static void Unpark(GearItem* item, Player* player);
    // Records the item for the registered player that owns the component
    // (the first Player on its object or above it); nothing when no
    // registered player owns it.
    static void AssignItem(QuarnEngine::Component* component, GearItem* item);
    // The items recorded for the id (a list owned by the registry), or null.
    static mrt::corlib::List<GearItem*>* GetAssignedItems(int32_t id);
    // Takes the player out; its assigned items are forgotten.
    static void Unregister(int32_t id);
};
} // namespace Game
