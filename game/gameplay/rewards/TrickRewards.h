#pragma once
// The two reward rules with logic of their own. FlipReward counts the flips
// of a flight and awards them on landing (the multiplier rises by the number
// of flips, and the player is boosted by up to three levels); a form switch
// loses them. BoostCharge charges the current player's boost while it glides
// and raises its level each time a charge level's time is full.
#include "game/gameplay/rewards/RewardEntry.h"

namespace Game
{
struct Skier;

struct FlipEntry : mrt::Object
{
    // The mount name the entry is for.
    mrt::String* Key;
    // The text for 1, 2, ... flips.
    mrt::ArrayOf<mrt::String*>* Texts;
    mrt::String* ManyText;
    float PointsPerFlip;

    void Constructor();
};

// (the player, the flips rewarded)
using FlipsRewardedHandler = PlayerDelegate<32, Player*, int32_t>;
using FlipsLostHandler = PlayerDelegate<33, Player*>;

struct FlipRewardStatics
{
    FlipsRewardedHandler* FlipsRewarded;
    FlipsLostHandler* FlipsLost;
};

struct FlipReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<FlipEntry*>* MountEntries;
    FlipEntry* DefaultEntry;
    int32_t FlipCount;

    static FlipRewardStatics& Statics();
    void Constructor();
    void OnEnable() { Subscribe(true); }
    void OnDisable() { Subscribe(false); }
    void Subscribe(bool on);
    void OnFlipped(Player* player);
    void OnLanded(Player* player) { AwardFlips(player); }
    void OnTransformed(Player* oldForm, Player*) { AwardFlips(oldForm); }
    void OnSwitched(Player* oldForm, Player* newForm);
    // No flips: they are lost. Else the mount's entry (or the default) gives
    // the text, the award counts the flips as increment and points, and the
    // player is boosted by the flips (at most 3). The count starts again.
    void AwardFlips(Player* player);
};

struct ChargeLevel : mrt::Object
{
    float Time;
    mrt::String* Text;
    float Points;

    void Constructor();
};

struct ChargeEntry : mrt::Object
{
    mrt::String* Key;
    mrt::ArrayOf<ChargeLevel*>* Levels;

    void Constructor();
};

// (the player, its boost level before the rise)
using BoostLevelReachedHandler = PlayerDelegate<31, Player*, int32_t>;

struct BoostChargeStatics
{
    BoostLevelReachedHandler* LevelReached;
};

struct BoostCharge : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<ChargeEntry*>* Entries;
    ChargeEntry* DefaultEntry;
    float Grace;

    // Run-time state.
    float ChargeTime;
    float IdleTime;
    ChargeEntry* CurrentEntry;
    Player* TrackedPlayer;

    static BoostChargeStatics& Statics();
    void Constructor();
    void OnEnable() { Subscribe(true); }
    void OnDisable() { Subscribe(false); }
    void Subscribe(bool on);
    // Charges while the current player can charge; after the grace time
    // without charging the charge is lost.
    void Update();
    void ResetCharge(Player* player);
    void OnLanded(Player* player) { ResetCharge(player); }
    void OnSwitched(Player*, Player* newForm) { ResetCharge(newForm); }
    void OnDismounted(Player*, Player* newForm) { ResetCharge(newForm); }
    void OnTransformed(Player* oldForm, Player* newForm);
    void OnBumped(Player* player);
    void OnSkierJumped(Skier* rig);
};
} // namespace Game
