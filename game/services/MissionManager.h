#pragma once
// The scene singleton that decides which goals are active. It picks goals
// from three sources in a fixed order of preference (the goal lists of the
// selected items, its own pool, the goal lists of the other items), keeps
// them as live instances under itself, counts the goals the player has
// claimed and turns claims into rank progress. It owns the goals panel, the
// goal-done banner and the progress effect, and offers debug operations that
// complete goals at once.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
struct Goal;
struct GoalsPanel;
struct ItemGroup;
struct NoticeBanner;
struct MissionManager;
using GoalList = mrt::corlib::List<Goal*>;

struct MissionManagerStatics
{
    MissionManager* Instance;
};

struct MissionManager : QuarnEngine::MonoBehaviour
{
    // Settings.
    mrt::ArrayOf<Goal*>* GoalPool;
    int32_t ActiveGoalCount;
    int32_t GoalsPerItem;
    int32_t GoalLimit;
    QuarnEngine::ParticleEmitter* EffectPrefab;
    float EffectDuration;
    GoalsPanel* PanelPrefab;
    NoticeBanner* BannerPrefab;
    bool LimitGoals;

    // Run-time state.
    GoalList* Goals;
    GoalsPanel* Panel;
    NoticeBanner* Banner;
    QuarnEngine::ParticleEmitter* Effect;
    bool PanelShown;
    int32_t ClaimedCount;
    int32_t GoalFlags;

    static MissionManagerStatics& Statics();
    static MissionManager* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Registers the singleton and makes the panel, the banner and the effect.
    void Awake();

    GoalList* get_Goals() { return Goals; }
    int32_t CountCompleted();
    int32_t get_ClaimedCount() { return ClaimedCount; }
    int32_t get_GoalFlags() { return GoalFlags; }
    bool get_LimitGoals() { return LimitGoals; }
    bool get_PanelShown() { return PanelShown; }
    // A live goal carries the name of its prefab: true when one has the name.
    bool IsGoalActive(Goal* goal);
    // No goal is left to offer: the limit is on and reached.
    bool get_Finished() { return LimitGoals && ClaimedCount >= GoalLimit; }
    bool get_AllDone() { return get_Finished(); }

    void ShowPanel(bool show);
    // Fills the list up to the target, from the three sources in order.
    void RefreshGoals();
    void AddGoalsFrom(mrt::ArrayOf<Goal*>* goals, int32_t budget, int32_t target, bool ignoreAvailability);
    void AddGoalsFromOtherItems(ItemGroup* group, int32_t target);
    // The flags of the main placer's rules, slope 0's templates and the
    // selected items; 0 without a game controller.
    void ComputeGoalFlags();
    // Drops goals claimed elsewhere, recounts, updates the rank and refills.
    void CheckGoals();
    // ClaimedCount = the completed goals among all prefabs; a goal listed in
    // several places (one name, one stored progress) counts once.
    void RecountCompleted();
    void ClaimGoal(Goal* goal);
    void AdvanceLevel();
    // Emission at the current player, restarted for EffectDuration seconds.
    void PlayProgressEffect();
    void StopEffect();
    // A finished goal: the banner announces it during a run, and an
    // analytics event names it. Needs the game controller.
    void ShowGoalDone(Goal* goal);
    // Every live goal reloads its progress (the per-run part starts again).
    void ReloadGoals();
    // A goal bought with a goal-slot item is owed from the purchase (written
    // with the spent coins) until the shop's sequence completes it; a launch
    // completes the goal a session left owed. True when it completed one.
    static void OweGoal(Goal* goal);
    static void ClearOwedGoal();
    bool CompleteOwedGoal();

    // Debug operations.
    void RemoveUncompletedGoals();
    void CompleteAll();
    void CompleteAllAndAdvance();
    void CompleteRankGoals();

private:
    template<class F>
    void ForEachGoalPrefab(F&& visit);
    void RemoveGoalAt(int32_t index, bool destroy);
};
} // namespace Game
