#pragma once
// What a player form carries and pulls: gear items in gear slots, and the
// passengers that follow it along the path it travelled. A slot holds at most
// one item: an instance spawned from the pool at the slot's pose and parented
// to it. Items rank by kind, may drop themselves after a lifetime, and leave
// a drop object behind when dropped, which may take back a parked player's
// registry id.
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/services/SoundAsset.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Player;

// A gear item: on the item prefab and on its spawned instance.
struct GearItem : QuarnEngine::MonoBehaviour
{
    // Bit kind mod 32 is tested against a slot's kinds; a higher kind
    // replaces a lower one.
    int32_t kind;
    mrt::String* id;
    // Spawned where the item is dropped.
    QuarnEngine::GameObject* dropPrefab;
    FlipbookAnimator* animator;
    // Above 0 the slot drops the item after that many seconds.
    float lifetime;
    bool forceReplace;
    // The drop object is the player that takes back the id parked with the
    // item.
    bool restoresPlayer;
    SoundAsset* pickupSound;
    SoundAsset* voice;
    SoundAsset* lossSound;
    QuarnEngine::GameObject* lossEffect;
    // A gift of this item is recorded for the player that owns the giver.
    bool AssignOnGift;

    void Constructor();
    // Spawns the item's drop object at the pose; for an item that restores a
    // player, the drop's player takes the parked id. Answers the drop.
    static QuarnEngine::GameObject* DropAt(GearItem* item, QuarnEngine::Transform* pose);
};

// A place for one gear item on a form or a passenger.
struct GearSlot : QuarnEngine::MonoBehaviour
{
    // A bit set of kinds.
    int32_t kindMask;
    GearItem* defaultItem;
    // Any accepted item may replace the current one.
    bool allowReplace;
    // The attached instance's game object is switched off.
    bool hideAttached;
    // Broadcast to a new instance when not empty.
    mrt::String* attachMessage;
    // Given to a new instance's animator when not empty.
    mrt::String* stateName;
    // The item prefab attached now, and its spawned instance.
    GearItem* item;
    GearItem* instance;

    GearItem* get_Instance() { return instance; }
    bool Accepts(GearItem* candidate);
    // Drops what the slot holds first.
    void Attach(GearItem* prefab);
    // Drops the item with its drop object.
    void Drop();
    // Back to the pool without a drop; the item prefab stays in item and is
    // returned.
    GearItem* Detach();
    // Back to the pool without a drop; the item is forgotten.
    void Discard();
    bool AttachDefault();
};

// A character that follows a form at `spacing` behind the previous one.
struct Passenger : QuarnEngine::MonoBehaviour
{
    mrt::String* id;
    // Receives the animation requests of the form it follows.
    FlipbookAnimator* animator;
    Player* formPrefab;
    QuarnEngine::GameObject* releasePrefab;
    float spacing;
    QuarnEngine::Transform* link;
    mrt::ArrayOf<GearSlot*>* gearSlots;

    void Constructor();
};
using PassengerList = mrt::corlib::List<Passenger*>;
} // namespace Game
