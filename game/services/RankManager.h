#pragma once
// The scene singleton that turns the number of claimed goals into the
// player's rank. Each rank needs a number of claimed goals; the goals claimed
// beyond the needs of all lower ranks count towards the current one, and the
// last rank is never left. The rank gates items and goals, picks a reward
// tier, is stored in the save store for other screens, and is announced
// through a static event.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct SoundAsset;

// One rank: its title, the claimed goals needed to leave it, and what the
// rank screens show for it.
struct Rank : mrt::Object
{
    mrt::String* Title;
    int32_t GoalsNeeded;
    QuarnEngine::GameObject* SmallBadge;
    QuarnEngine::GameObject* Emblem;
    SoundAsset* Sound;

    void Constructor() { GoalsNeeded = 3; }
};

// A reward tier: from which rank on it applies, the value the gameplay
// copies, and the model the rank screen shows.
struct RankReward : mrt::Object
{
    int32_t MinRank;
    int32_t Value;
    QuarnEngine::GameObject* Prefab;
};

// The rank-changed event: no arguments.
struct RankChangedHandler : mrt::MulticastDelegate
{
    void Invoke();
};

struct RankManager;
struct RankManagerStatics
{
    RankManager* Instance;
    RankChangedHandler* RankChanged;
};

struct RankManager : QuarnEngine::MonoBehaviour
{
    // Settings.
    mrt::ArrayOf<Game::Rank*>* Ranks;
    mrt::ArrayOf<RankReward*>* Rewards;
    // Stored with the manager for the rank screens; the rank logic does not
    // read it.
    mrt::ArrayOf<RankReward*>* ExtraRewards;
    // The bonus amounts (Value) a rank-up credits, by rank; read by the
    // rank-up screen only.
    mrt::ArrayOf<RankReward*>* BonusRewards;

    // Derived by every update, stored with the settings.
    int32_t Rank;
    RankReward* CurrentReward;
    int32_t GoalsAtRank;
    // Run-time: the missing mission manager was reported.
    bool missionsMissingReported;

    static RankManagerStatics& Statics();
    static RankManager* get_Instance() { return Statics().Instance; }
    // The rank manager's rank; the manager must exist.
    static int32_t CurrentRank();
    static void add_RankChanged(RankChangedHandler* handler);
    static void remove_RankChanged(RankChangedHandler* handler);

    void Constructor() { Rank = 1; }
    void Awake();
    int32_t get_Rank() { return Rank; }
    int32_t get_GoalsAtRank() { return GoalsAtRank; }
    void set_GoalsAtRank(int32_t value) { GoalsAtRank = value; }
    // The record of the current rank; none when the rank list has no entry
    // for it (an empty list).
    Game::Rank* get_CurrentRankInfo();
    RankReward* get_CurrentReward() { return CurrentReward; }
    // Recomputes rank, goals at rank and reward tier from the mission
    // manager's claimed count, stores the rank and raises the event.
    void UpdateRank();

    // The last rank whose bonus was credited, kept in the save store. A
    // store from before the mark was kept counts the rank it stored as
    // paid (a fresh store: rank 1, which has no rank-up).
    static int32_t get_PaidRank();
    // Credits once every rank above the paid mark up to the rank its bonus
    // amount, and moves the mark up to the rank; answers the amount
    // credited. A rank reached in a session that ended before its rank-up
    // sequence paid is paid by the next session's start.
    int32_t PayRanksUpTo(int32_t rank);
    // The bonus amount of one rank (its first bonus record's value; 0
    // without one).
    int32_t BonusOf(int32_t rank);
};
} // namespace Game
