#pragma once
// Goal kinds that count what the player's own character does: touching
// surfaces, tricks, bounces, jumps, changes of form, mounts, gear, followers
// and boost tier. Each is a counted goal that listens to the player's events
// while enabled, filters their arguments by its settings and counts. A name
// setting passes when the form's name equals it, a tag setting when the form
// carries it; an empty setting passes every player.
#include "game/gameplay/slope/ContactInfo.h"
#include "game/services/GoalProgress.h"

namespace Game
{
struct ContactObject;
struct GearItem;
struct Skier;
struct SlopeCollider;
using GoalNames = mrt::ArrayOf<mrt::String*>;

// Combos of at least Unit tricks, counted in units; optionally only above
// the slope surface or after taking off from a collider of a given name.
struct ComboGoal : CountedGoal
{
    mrt::String* PlayerName;
    int32_t Unit;
    bool RequireAboveSurface;
    mrt::String* TakeOffSurface;
    mrt::String* LastTakeOffSurface;
    mrt::String* CurrentSurface;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnComboScored(Player* player, int32_t size);
    void OnTouchedDown(Player* player, ContactInfo contact);
    void OnTookOff(Player* player);
};

// Airborne hits on colliders of one name; with ResetOnTouchdown the hits
// must come within one flight.
struct BounceGoal : CountedGoal
{
    mrt::String* ObjectName;
    bool ResetOnTouchdown;
    mrt::String* PlayerName;
    int32_t MinLevel;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnAirHit(Player* player, ContactInfo contact);
    void OnTouchedDown(Player* player, ContactInfo contact);
};

// Riding the named mount wearing the three outfit pieces completes the goal
// at once.
struct MountOutfitGoal : CountedGoal
{
    mrt::String* FormName;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnFormReplaced(Player* oldForm, Player* newForm);
    void OnAttachmentEquipped(Player* player, GearItem* item);
    void CheckOutfit(Player* player);
};

// Taking a form whose followers carry exactly the listed names, in order.
struct FollowerLineupGoal : CountedGoal
{
    mrt::String* PlayerName;
    GoalNames* Names;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnFormTaken(Player* newForm);
};

// Switches into the crash form from a named form and/or into a form
// carrying every listed tag.
struct VariantSwitchGoal : CountedGoal
{
    mrt::String* OldName;
    GoalNames* NewTags;
    bool AnyMatch;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnSwitchedToVariant(Player* oldForm, Player* newForm);
};

// Standing up from a belly slide, optionally only into the air.
struct BellyslideExitGoal : CountedGoal
{
    bool RequireAirborne;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnStoodUp(Player* bellyslide, Player* newForm);
};

// Touches of contact objects, counted by each object's contact value.
struct InteractionGoal : CountedGoal
{
    mrt::String* TriggerName;
    mrt::String* PlayerName;
    int32_t MinLevel;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnInteracted(Player* player, Player* registered, ContactObject* trigger);
};

// Every boost request that leaves the tier at MinLevel or more.
struct LevelGoal : CountedGoal
{
    mrt::String* PlayerName;
    int32_t MinLevel;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnLevelRaised(Player* player, int32_t level);
};

// Jumps of the current player's own rig (not while sliding, pile-driving
// or crashed).
struct JumpGoal : CountedGoal
{
    mrt::String* PlayerName;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnJumped(Skier* skier);
};

// Rides on colliders of one name, counted when the player leaves them.
struct SurfaceRideGoal : CountedGoal
{
    mrt::String* SurfaceName;
    mrt::String* PlayerName;
    bool CountOnTakeOff;
    bool BreakOnLeave;
    int32_t MinLevel;
    SlopeCollider* CurrentSurface;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnTouchedDown(Player* player, ContactInfo contact);
    void OnTookOff(Player* player);
};

// Reaching a boost tier as a named form, through form changes, gear or the
// run start; with Consecutive the count keeps only an unbroken series.
struct LevelFormGoal : CountedGoal
{
    // Flags: either or both.
    enum FormSources : int32_t
    {
        kSourceFormChanges = 1,
        kSourceAttachments = 2,
    };

    mrt::String* Name;
    int32_t MinLevel;
    FormSources Sources;
    bool AirOnly;
    bool Consecutive;
    bool Progressed;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnFormReplaced(Player* oldForm, Player* newForm);
    void OnPlayerSpawned(Player* player);
    void OnAttachmentEquipped(Player* player, GearItem* item);
    void OnDismounted(Player* mounted, Player* newForm);
    void DoResetCount();
};

// Switches into the pile-driving form, anywhere or above or below the
// slope surface.
struct PiledriveGoal : CountedGoal
{
    enum PiledrivePosition : int32_t
    {
        kPositionAny = 0,
        kPositionAboveSurface = 1,
        kPositionBelowSurface = 2,
    };

    PiledrivePosition Position;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnFormSwitched(Player* oldForm, Player* newForm);
};

// Snowballs that end (the snowball form announces an unroll only).
struct SnowballBreakGoal : CountedGoal
{
    mrt::String* PlayerName;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnBroken(Player* snowball, Player* newForm);
};

// Names carried by a named form, its gear and its followers: all of them
// at once, or one step per carrier of a listed name.
struct CarriedNamesGoal : CountedGoal
{
    enum CarriedMode : int32_t
    {
        kModeAllTags = 0,
        kModeListedNames = 1,
    };

    mrt::String* FormName;
    GoalNames* Names;
    CarriedMode Mode;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnFormReplaced(Player* oldForm, Player* newForm);
    void OnFormTaken(Player* newForm);
    void OnAttachmentEquipped(Player* player, GearItem* item);
    void OnPlayerSpawned(Player* player);
    void Check(Player* player);
};

// Forms taken in the listed order; the count is the position reached.
struct FormSequenceGoal : CountedGoal
{
    GoalNames* Names;
    bool GroundOnly;
    bool Progressed;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnPlayerSpawned(Player* player);
    void OnFormReplaced(Player* oldForm, Player* newForm);
    void OnDismounted(Player* mounted, Player* newForm);
    void DoResetCount();
    void DoLoadProgress();
};
} // namespace Game
