#pragma once
// The rank screen: the player's rank with its title, badge, one pip per goal
// the rank needs, the next rank's reward and the row of rank-unlocked items.
// After a run it plays the progress sequence: each completed goal flies from
// the goals panel into the next free pip, full pips raise the rank with an
// effect, the screen refreshes and new goals slide into the goals panel; at
// the end the controller's dialog is armed, and a tap on it closes the
// screen. States: 0 closed, 1 waiting, 2 a goal flying, 3 a pip filled, 4 the
// rank-up effect, 5 refreshed, 6 a new goal sliding in, 7 finished.
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct GoalRow;
struct Item;
struct PanelHolder;
struct SoundAsset;

// One pip of the rank's row: on once a goal filled it.
struct RankPip : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* onObject;
    QuarnEngine::GameObject* offObject;
    QuarnEngine::GameObject* effectPrefab;
    bool isOn;

    void SetOn(bool on);
    bool get_IsOn() { return isOn; }
    // The on or the off object by the stored flag.
    void Refresh();
    void PlayEffect();
};

// One item that a rank unlocks: locked or unlocked, with an owned mark while
// the unlocked item is new.
struct RankItemRow : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* unlockedObject;
    QuarnEngine::GameObject* lockedObject;
    QuarnEngine::GameObject* ownedObject;
    bool isUnlocked;
    Item* item;

    void SetUnlocked(bool on);
    void SetOwned(bool on);
    // The unlocked or the locked object by the stored flag.
    void Refresh();
    Item* get_Item() { return item; }
    void set_Item(Item* value) { item = value; }
};

using RankPipList = mrt::corlib::List<RankPip*>;
using RankItemRowList = mrt::corlib::List<RankItemRow*>;

struct RankScreen;
struct RankScreenStatics
{
    RankScreen* Instance;
};

struct RankScreen : QuarnEngine::MonoBehaviour
{
    enum : int32_t
    {
        kClosed = 0,
        kShowing = 1,
        kFlying = 2,
        kPipFilled = 3,
        kRankingUp = 4,
        kRefreshed = 5,
        kAddingGoal = 6,
        kFinished = 7,
    };

    // Settings.
    QuarnEngine::Vector3 panelCentre;
    QuarnEngine::Vector3 panelLeft;
    QuarnEngine::Transform* badgeAnchor;
    ShadowText* titleLabel;
    QuarnEngine::GameObject* pipRowObject;
    RankPip* pipPrefab;
    QuarnEngine::Transform* pipAnchor;
    float pipSpacing;
    QuarnEngine::Transform* rewardAnchor;
    QuarnEngine::Transform* itemsAnchor;
    QuarnEngine::Vector3 itemSpacing;
    float firstWait;
    float flyDuration;
    SoundAsset* flySound;
    float pipWait;
    float settleWait;
    QuarnEngine::GameObject* rankUpEffectPrefab;
    PanelHolder* allDonePrefab;
    MenuPanel* panel;
    // Run-time state.
    int32_t state;
    float stateTime;
    GoalRow* flyingRow;
    RankPip* targetPip;
    bool hasCompletedGoals;
    bool resultsPending;
    QuarnEngine::GameObject* badge;
    RankPipList* pips;
    RankItemRowList* itemRows;
    QuarnEngine::GameObject* reward;
    QuarnEngine::GameObject* rewardPrefab;
    QuarnEngine::GameObject* rankUpEffect;
    PanelHolder* allDonePopup;

    static RankScreenStatics& Statics();
    static RankScreen* get_Instance() { return Statics().Instance; }
    static void set_Instance(RankScreen* value) { Statics().Instance = value; }
    void Constructor();
    void Awake() { set_Instance(this); }
    void Start() { BuildItemRows(); }
    void Update();
    bool get_IsOpen() { return state != kClosed; }
    bool get_ResultsPending() { return resultsPending; }
    void ResetState() { state = kClosed; }
    // Completed goals wait when the mission manager counts any.
    void UpdatePending();
    // Lays out, shows and refreshes the screen and starts the sequence;
    // nothing while it is open.
    void Open();
    // Only while waiting or finished: saves, hides the panel and the goals
    // and closes; pending results outside the menu let the popups come next.
    void Close();

    // Where the panel and the goals panel go, or the all-done popup when
    // every goal of the game is done.
    void Layout();
    void RefreshTitle();
    void RefreshPips();
    void RefreshReward();
    void RefreshItems();
    void RefreshAll();
    // Once, at start: a row for each rank-unlocked item of the fixed group.
    void BuildItemRows();
    // The row's goal flies into the first free pip. False (nothing happens)
    // when every pip is on.
    bool FlyGoal(GoalRow* row);
    void TryRankUp();
    void AfterGoals();
    void SetState(int32_t next);
};
} // namespace Game
