#pragma once
// Contextual hints: short banner messages shown when something particular
// happens in a run. Each hint is a prefab with one component of a kind below
// that listens to one or two game events. A hint is offered while the
// player's rank is at most its limit and its rest counter (a player
// preference under the hint object's name) is 0 or less; once shown it rests
// for a random number of closed runs. The hint manager instantiates the
// offered hints and shows their messages.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct ContactObject;
struct GearItem;
struct Item;
struct Notice;
struct Player;

struct Hint : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<Notice*>* Messages;
    int32_t CooldownMin;
    int32_t CooldownMax;
    int32_t MaxRank;
    // Set once the hint has shown its messages: a condition met again before
    // the instance is gone shows nothing more.
    bool Completed;

    void Constructor();
    // At rest (a stored counter above 0): no; else at any rank for a negative
    // limit, otherwise while the rank is at most the limit.
    bool IsAvailable();
    // Nothing while the view spawner is active; otherwise the messages in
    // order, a new rest and the instance removed.
    void Complete();
    // The rest counter: a random number of runs in [CooldownMin, CooldownMax].
    void StartCooldown();
    void CountDown();
    void ClearCooldown();
    int32_t GetStoredValue();
};

// The player wears enough of the named items.
struct WornItemsHint : Hint
{
    mrt::corlib::List<mrt::String*>* ItemNames;
    int32_t RequiredCount;
    mrt::String* PlayerName;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnGearPickedUp(Player* player, GearItem* item);
    void OnFormReplaced(Player* oldForm, Player* newForm);
    void Check(Player* form);
};

// A combo of at least MinCombo tricks.
struct ComboHint : Hint
{
    int32_t MinCombo;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnComboScored(Player* player, int32_t size);
};

// The named form is taken with between MinFollowers and MaxFollowers
// followers.
struct FollowerCountHint : Hint
{
    mrt::String* PlayerName;
    int32_t MinFollowers;
    int32_t MaxFollowers;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnFormTaken(Player* player);
};

// The player switched to the skier's crash form.
struct VariantHint : Hint
{
    void Constructor() { Hint::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnSwitchedToVariant(Player* oldForm, Player* newForm);
};

// The boost level rose from at least MinLevel.
struct LevelUpHint : Hint
{
    int32_t MinLevel;

    void Constructor() { Hint::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnLevelRaised(Player* player, int32_t level);
};

// The named object is touched again: the first SkipCount contacts never
// complete, each later one with the probability 1 - Chance.
struct TriggerHint : Hint
{
    mrt::String* TriggerName;
    float Chance;
    bool IgnoreSpecialForms;
    int32_t SkipCount;
    int32_t Contacts;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnInteracted(Player* player, Player* registered, ContactObject* trigger);
};

// A run starts (with the sound off, when asked): the hint completes Delay
// seconds later unless the run is closed first.
struct SoundOffHint : Hint
{
    float Delay;
    Item* RequiredItem;
    bool OnlyWhenSilent;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnStateChanged(int32_t state);
    void CompleteLater() { Complete(); }
};

// The named form replaced another, on the ground or in the air as asked.
struct FormHint : Hint
{
    mrt::String* FormName;
    bool RequireGrounded;
    bool RequireAirborne;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnFormReplaced(Player* oldForm, Player* newForm);
};

// The named snowball form unrolled.
struct SnowballHint : Hint
{
    mrt::String* FormName;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnBroken(Player* snowball, Player* newForm);
};

// The player switched to the belly-slide form.
struct BellyslideHint : Hint
{
    void Constructor() { Hint::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnFormSwitched(Player* oldForm, Player* newForm);
};

// The named mount's ride counted down its last jump.
struct MountHint : Hint
{
    mrt::String* MountName;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnCountdownEnded(Player* mounted);
};
} // namespace Game
