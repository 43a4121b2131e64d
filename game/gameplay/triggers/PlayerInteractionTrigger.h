#pragma once
// A world object that acts on the player that reaches it: it turns the
// player into another form, gives an item, or is converted into something
// else. Its settings come in four records, one per reaction. The player forms
// ask it whether it takes a player now and have it perform the form switch.
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/player/PlayerEvents.h"
#include "game/gameplay/triggers/PlayerProximityTrigger.h"
#include "game/services/SoundAsset.h"

namespace Game
{
struct Player;
struct MotionBody;
struct Breakable;
struct PlayerInteractionTrigger;
// (the trigger, the player that used it)
using ConvertedHandler = PlayerDelegate<23, PlayerInteractionTrigger*, Player*>;
using InteractedHandler = PlayerDelegate<24, PlayerInteractionTrigger*, Player*>;
using PlayerList = mrt::corlib::List<Player*>;

// Turning the player into another form.
struct TransformConfig : mrt::Object
{
    // The form to become.
    Player* Prefab;
    float Cooldown;
    // Not zero: the new form faces along the slope with its up across this.
    QuarnEngine::Vector3 Direction;
    // Not zero: the new body's velocity, turned by the new rotation.
    QuarnEngine::Vector3 LaunchVelocity;
    bool UsePlayerPosition;
    bool UsePlayerRotation;
    // Applied to the new form when the old form had no boost tier.
    uint8_t BoostLevel;
    // Given to the new form.
    GearItem* Item;
    int32_t RandomItemCount;
    SoundAsset* Sound;
    // The player may use the trigger while protected.
    bool IgnoresProtection;
    // The forms a player may mount here, tried in order, and the sound the
    // mounted form plays.
    PlayerList* MountForms;
    SoundAsset* MountSound;

    void Constructor();
};

// An item given on contact.
struct ItemConfig : mrt::Object
{
    GearItem* Item;
};

// Converting the trigger into another object for the accepted forms.
struct ConvertConfig : mrt::Object
{
    QuarnEngine::GameObject* Prefab;
    mrt::ArrayOf<mrt::String*>* AcceptedForms;
    float Cooldown;
    // Copied to the converted object's component.
    float Setting1;
    float Setting2;
    SoundAsset* Sound;
    QuarnEngine::GameObject* Effect;

    void Constructor() { Cooldown = 1.0f; }
};

// The reaction when nothing else applies.
struct RefuseConfig : mrt::Object
{
    float Cooldown;
    QuarnEngine::GameObject* Effect;
    bool Deactivate;

    void Constructor() { Cooldown = 1.0f; }
};

// The component of a converted object that takes the conversion's two
// settings.
struct ConvertedObject : QuarnEngine::MonoBehaviour
{
    float Setting1;
    float Setting2;
};

struct PlayerInteractionTriggerStatics
{
    ConvertedHandler* Converted;
    InteractedHandler* Interacted;
};

struct PlayerInteractionTrigger : PlayerProximityTrigger
{
    mrt::String* Name;
    TransformConfig* Transformation;
    ItemConfig* ItemGift;
    ConvertConfig* Conversion;
    RefuseConfig* Refusal;
    // A used trigger is deactivated instead of going back to the pool.
    bool DeactivateWhenUsed;
    // Broken instead of going back to the pool when used.
    Game::Breakable* Breakable;

    // Run-time state: the trigger's own body, and when it was last enabled.
    MotionBody* Body;
    float LastUseTime;

    static PlayerInteractionTriggerStatics& Statics();
    void Constructor();
    void Awake();
    void OnEnable();
    MotionBody* get_Body() { return Body; }

    // Enabled, and the transformation's cooldown has passed since the
    // trigger was last enabled.
    bool CanTransform(Player* player);
    // Switches the player to the transformation's form at the chosen pose,
    // uses the trigger up, and gives the new form its sound and item. The
    // new form, or null when the switch made none.
    Player* Transform(Player* player, bool announce);
    // A used trigger is deactivated, broken, or goes back to the pool.
    void Consume();
    // Once the conversion's cooldown has passed: whether the player's form
    // is one of the accepted forms.
    bool IsConvertible(Player* player);
    // The first reaction that applies: the player switches form through the
    // trigger; (a disabled trigger stops here) the player takes the item
    // gift; the player carries the trigger along; the trigger is converted;
    // else the refusal. Any of the first four is announced as an
    // interaction; a conversion also as Converted.
    void OnPlayerEnter(Player* player, float reach);
};
} // namespace Game
