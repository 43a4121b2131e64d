/*
 * Keeps players under integer ids, so that a player object can be swapped while its id stays the
 * same. Four static tables share those ids: the registered players, the items that stand in for
 * parked players, the list of main players, and the gear items assigned per id. Id 0 is the main
 * player's id, so adding or removing under it also updates the main list. Parking moves an id out
 * of the player table and unparking brings it back, while assigned items stay with the id until it
 * is unregistered. The tables are small parallel arrays searched from the front.
 */
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include <algorithm>
#include <string>

namespace Game
{
using QuarnEngine::Object;

namespace
{
// Must stay above zero, because growth doubles the current length and twice zero would never make
// room.
constexpr int64_t kInitialCapacity = 4;

std::string NameOf(Object* object)
{
    // Tested before the name is read, so the error messages can be built for a missing object too.
    if (!QuarnEngine::Object::op_Implicit(object))
        return "null";
    return ToUtf8(object->get_name());
}

// Fixed text, the first object's name, a second fixed text and the second
// object's name.
void LogPairError(const char* first, Object* a, const char* second, Object* b)
{
    // The joined string is a temporary that lives until the end of this full expression, so its
    // c_str pointer stays valid while StringNew reads it.
    QuarnEngine::Debug::LogError(mrt::StringNew((first + NameOf(a) + second + NameOf(b)).c_str()));
}

// The cast is unchecked, so pass only values that are engine objects. Entries of the assigned
// table are lists and must not come here.
bool SamePlayer(mrt::Object* a, Player* b)
{
    return QuarnEngine::Object::CompareObjects(static_cast<Object*>(a), b);
}
} // namespace

// ---------------------------------------------------------------------------
// IdTable

IdTable* IdTable::New()
{
    auto* table = static_cast<IdTable*>(mrt::ObjectNew(mrt::GetClass<IdTable>()));
    // Both arrays start at the same length and grow together, which lets set_Item check only the
    // ids array for room.
    table->ids = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), kInitialCapacity);
    table->values = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), kInitialCapacity);
    return table;
}

// Linear search over the used part; slots from count upward are ignored. Returns -1 when the id is
// absent.
int32_t IdTable::IndexOf(int32_t id)
{
    for (int32_t i = 0; i < count; ++i)
        if (ids->Items()[i] == id)
            return i;
    return -1;
}

// A miss writes null to value. A stored null gives the same value, so only the returned flag tells
// the two apart.
bool IdTable::TryGetValue(int32_t id, mrt::Object*& value)
{
    const int32_t index = IndexOf(id);
    value = index >= 0 ? values->Items()[index] : nullptr;
    return index >= 0;
}

// Overwrites the value in place when the id exists, so ids stay unique and an entry keeps its
// position. A new id goes to the end.
void IdTable::set_Item(int32_t id, mrt::Object* value)
{
    const int32_t index = IndexOf(id);
    if (index >= 0)
    {
        values->Items()[index] = value;
        return;
    }
    // Full arrays are replaced by ones of twice the length: with four entries stored, adding a
    // fifth id copies them into arrays of eight and writes the new entry at index 4.
    if (count == int32_t(ids->Length()))
    {
        auto* grownIds = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 2 * ids->Length());
        auto* grownValues = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 2 * values->Length());
        std::copy(ids->Items(), ids->Items() + count, grownIds->Items());
        std::copy(values->Items(), values->Items() + count, grownValues->Items());
        ids = grownIds;
        values = grownValues;
    }
    ids->Items()[count] = id;
    values->Items()[count] = value;
    ++count;
}

bool IdTable::Remove(int32_t id)
{
    const int32_t index = IndexOf(id);
    if (index < 0)
        return false;
    // Closes the gap and keeps the order. With ids 0, 5, 7, removing 5 moves 7 to index 1 and
    // count drops to 2. The ranges overlap, which std::copy permits because the destination begins
    // before the source.
    std::copy(ids->Items() + index + 1, ids->Items() + count, ids->Items() + index);
    std::copy(values->Items() + index + 1, values->Items() + count, values->Items() + index);
    --count;
    // Clears the vacated last slot, so the array no longer refers to an object that has left the
    // table.
    values->Items()[count] = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// PlayerRegistry

PlayerRegistryStatics& PlayerRegistry::Statics()
{
    mrt::Class* klass = mrt::GetClass<PlayerRegistry>();
    // Has the tables created before the fields are handed out.
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<PlayerRegistryStatics>(klass);
}

void PlayerRegistry::StaticConstructor()
{
    // Reads the fields directly, since Statics() would request the class constructor that is
    // already running.
    PlayerRegistryStatics& statics = *mrt::StaticFields<PlayerRegistryStatics>(mrt::GetClass<PlayerRegistry>());
    statics.players = IdTable::New();
    statics.parked = IdTable::New();
    statics.mainPlayers = NewList<Player>();
    statics.assigned = IdTable::New();
}

Player* PlayerRegistry::Spawn(Player* prefab, int32_t id, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation)
{
    if (ObjectPool::get_Instance() == nullptr)
    {
        QuarnEngine::Debug::LogError(mrt::StringNew(GameLiterals::kRegistryNoPool));
        return nullptr;
    }
    if (prefab == nullptr)
        mrt::RaiseNullReference();
    QuarnEngine::GameObject* instance = ObjectPool::Spawn(prefab->get_gameObject(), position, rotation);
    Player* player = instance != nullptr ? instance->GetComponent<Player>() : nullptr;
    Register(player, id);
    return player;
}

// An id already in use is rebound to the new player.
void PlayerRegistry::Register(Player* player, int32_t id)
{
    PlayerRegistryStatics& statics = Statics();
    statics.players->set_Item(id, player);
    if (id == 0)
    {
        ListAdd(statics.mainPlayers, player);
        Player::Statics().Current = player;
    }
}

Player* PlayerRegistry::Get(int32_t id)
{
    mrt::Object* value = nullptr;
    Statics().players->TryGetValue(id, value);
    return static_cast<Player*>(value);
}

// Reverse lookup by object comparison; the first match in table order wins, and kNoId means not
// registered.
int32_t PlayerRegistry::GetId(Player* player)
{
    IdTable* players = Statics().players;
    for (int32_t i = 0; i < players->get_Count(); ++i)
        if (SamePlayer(players->ValueAt(i), player))
            return players->IdAt(i);
    return kNoId;
}

bool PlayerRegistry::IsCurrentPlayer(mrt::Object* object)
{
    // Rejects managed objects that are not engine objects before the cast below. Null skips this
    // test and goes on to the comparison.
    if (object != nullptr && mrt::IsInstance(object, mrt::GetClass<QuarnEngine::Object>()) == nullptr)
        return false;
    return QuarnEngine::Object::CompareObjects(static_cast<QuarnEngine::Object*>(object), Player::Statics().Current);
}

// Without all, the caller gets the registry's own main list, so changing it changes the registry.
// With all, it gets a fresh list in table order that it may alter freely.
PlayerList* PlayerRegistry::GetPlayers(bool all)
{
    PlayerRegistryStatics& statics = Statics();
    if (!all)
        return statics.mainPlayers;
    PlayerList* list = NewList<Player>();
    for (int32_t i = 0; i < statics.players->get_Count(); ++i)
        ListAdd(list, static_cast<Player*>(statics.players->ValueAt(i)));
    return list;
}

// The new player takes over the old one's id and table position. A missing old player is logged,
// yet the main list and Current are still updated where they refer to it.
void PlayerRegistry::ReplacePlayer(Player* oldPlayer, Player* newPlayer)
{
    PlayerRegistryStatics& statics = Statics();
    bool found = false;
    for (int32_t i = 0; i < statics.players->get_Count() && !found; ++i)
        if (SamePlayer(statics.players->ValueAt(i), oldPlayer))
        {
            statics.players->SetAt(i, newPlayer);
            found = true;
        }
    if (!found)
        LogPairError(GameLiterals::kRegistryReplaceMissingA, oldPlayer, GameLiterals::kRegistryReplaceMissingB, newPlayer);
    PlayerList* mains = statics.mainPlayers;
    for (int32_t i = 0; i < ListCount(mains); ++i)
        if (SamePlayer(ListAt(mains, i), oldPlayer))
            mains->items->Items()[i] = newPlayer;
    // Current still holds the old player at this point, which is what the test relies on.
    if (IsCurrentPlayer(oldPlayer))
        Player::Statics().Current = newPlayer;
}

// Both early returns come before the registry is touched, so a null result caused by the prefab or
// the spawn leaves the old player registered. The old object is not despawned here.
Player* PlayerRegistry::ReplaceWith(Player* oldPlayer, Player* prefab, QuarnEngine::Vector3 position,
                                    QuarnEngine::Quaternion rotation)
{
    if (!QuarnEngine::Object::op_Implicit(prefab))
        return nullptr;
    QuarnEngine::GameObject* instance = ObjectPool::Spawn(prefab->get_gameObject(), position, rotation);
    if (instance == nullptr)
        return nullptr;
    Player* newPlayer = instance->GetComponent<Player>();
    ReplacePlayer(oldPlayer, newPlayer);
    return newPlayer;
}

// Stores the item under the player's id and takes the player out of the table. If the player had
// id 3, Get(3) then gives null until Unpark finds the same item and binds id 3 to the player it is
// given, which may be a different object.
void PlayerRegistry::Park(Player* player, GearItem* item)
{
    PlayerRegistryStatics& statics = Statics();
    for (int32_t i = 0; i < statics.players->get_Count(); ++i)
    {
        if (!SamePlayer(statics.players->ValueAt(i), player))
            continue;
        const int32_t id = statics.players->IdAt(i);
        statics.parked->set_Item(id, item);
        statics.players->Remove(id);
        if (id == 0)
        {
            const int32_t index = ListIndexOf(statics.mainPlayers, player);
            if (index >= 0)
                ListRemoveAt(statics.mainPlayers, index);
        }
        // Removal has shifted the later entries, so the scan must stop here and not go on with the
        // old index.
        return;
    }
    LogPairError(GameLiterals::kRegistryParkMissingA, player, GameLiterals::kRegistryParkMissingB, item);
}

void PlayerRegistry::Unpark(GearItem* item, Player* player)
{
    PlayerRegistryStatics& statics = Statics();
    for (int32_t i = 0; i < statics.parked->get_Count(); ++i)
    {
        if (!QuarnEngine::Object::CompareObjects(static_cast<QuarnEngine::Object*>(statics.parked->ValueAt(i)), item))
            continue;
        const int32_t id = statics.parked->IdAt(i);
        statics.players->set_Item(id, player);
        statics.parked->Remove(id);
        if (id == 0)
            ListAdd(statics.mainPlayers, player);
        return;
    }
    LogPairError(GameLiterals::kRegistryUnparkMissingA, item, GameLiterals::kRegistryUnparkMissingB, player);
}

void PlayerRegistry::AssignItem(QuarnEngine::Component* component, GearItem* item)
{
    if (!QuarnEngine::Object::op_Implicit(component))
        return;
    int32_t id = kNoId;
    // Climbs from the component towards the root until a registered player is found. A Player
    // component without an id does not end the climb, because GetId returns kNoId for it.
    for (QuarnEngine::Transform* t = component->get_transform(); id == kNoId && QuarnEngine::Object::op_Implicit(t);
         t = t->get_parent())
    {
        Player* owner = t->get_gameObject()->GetComponent<Player>();
        if (QuarnEngine::Object::op_Implicit(owner))
            id = GetId(owner);
    }
    if (id == kNoId)
        return;
    IdTable* assigned = Statics().assigned;
    mrt::Object* value = nullptr;
    // The list for an id is created with its first item, so GetAssignedItems returns null for an
    // id that never had one.
    if (!assigned->TryGetValue(id, value))
    {
        value = NewList<GearItem>();
        assigned->set_Item(id, value);
    }
    ListAdd(static_cast<mrt::corlib::List<GearItem*>*>(value), item);
}

// Hands out the stored list itself, not a copy.
mrt::corlib::List<GearItem*>* PlayerRegistry::GetAssignedItems(int32_t id)
{
    mrt::Object* value = nullptr;
    Statics().assigned->TryGetValue(id, value);
    return static_cast<mrt::corlib::List<GearItem*>*>(value);
}

void PlayerRegistry::Unregister(int32_t id)
{
    PlayerRegistryStatics& statics = Statics();
    // Runs before the player lookup, so the assigned items are dropped even when no player is
    // registered under the id, as while it is parked.
    statics.assigned->Remove(id);
    mrt::Object* value = nullptr;
    if (!statics.players->TryGetValue(id, value))
        return;
    // Fetched before the entry is removed, because the main list below is searched by object and
    // not by id.
    auto* player = static_cast<Player*>(value);
    if (QuarnEngine::Object::op_Implicit(player))
        ObjectPool::Despawn(player->get_gameObject());
    statics.players->Remove(id);
    if (id == 0)
    {
        const int32_t index = ListIndexOf(statics.mainPlayers, player);
        if (index >= 0)
            ListRemoveAt(statics.mainPlayers, index);
        Player::Statics().Current = nullptr;
    }
}

MRT_CLASS(IdTable, mrt::Object, GameLiterals::kImage, "", "IdTable")
{
    c.Field("ids", &IdTable::ids, mrt::kFieldPrivate);
    c.Field("values", &IdTable::values, mrt::kFieldPrivate);
    c.Field("count", &IdTable::count, mrt::kFieldPrivate);
    c.Method<&IdTable::New>("New");
    c.Method<&IdTable::get_Count>("get_Count");
}

MRT_CLASS(PlayerRegistry, mrt::Object, GameLiterals::kImage, "", "PlayerRegistry")
{
    c.StaticField("players", &PlayerRegistryStatics::players, mrt::kFieldPrivate);
    c.StaticField("parked", &PlayerRegistryStatics::parked, mrt::kFieldPrivate);
    c.StaticField("mainPlayers", &PlayerRegistryStatics::mainPlayers, mrt::kFieldPrivate);
    c.StaticField("assigned", &PlayerRegistryStatics::assigned, mrt::kFieldPrivate);
    c.StaticConstructor<&PlayerRegistry::StaticConstructor>();
    c.Method<&PlayerRegistry::Spawn>("Spawn");
    c.Method<&PlayerRegistry::Register>("Register");
    c.Method<&PlayerRegistry::Get>("Get");
    c.Method<&PlayerRegistry::GetId>("GetId");
    c.Method<&PlayerRegistry::IsCurrentPlayer>("IsCurrentPlayer");
    c.Method<&PlayerRegistry::GetPlayers>("GetPlayers");
    c.Method<&PlayerRegistry::ReplacePlayer>("ReplacePlayer");
    c.Method<&PlayerRegistry::ReplaceWith>("ReplaceWith");
    c.Method<&PlayerRegistry::Park>("Park");
    c.Method<&PlayerRegistry::Unpark>("Unpark");
    c.Method<&PlayerRegistry::AssignItem>("AssignItem");
    c.Method<&PlayerRegistry::GetAssignedItems>("GetAssignedItems");
    c.Method<&PlayerRegistry::Unregister>("Unregister");
}
} // namespace Game
