#pragma once
// The progress bases of the goal kinds. Each keeps one progress value in the
// save store under the goal object's name, completes the goal once the value
// reaches its target, and formats the goal's text from its progress:
// - CountedGoal counts events (used through its kinds);
// - DistanceGoal measures the distance travelled while its conditions hold,
//   in one stretch, within a run or over all runs;
// - HeightGoal keeps the greatest height above the slope surface;
// - TimedGoal adds up seconds (used through its kinds).
// Every step that does not complete the goal marks it seen and saves it.
#include "game/services/Goal.h"

namespace Game
{
struct CountedGoal : Goal
{
    bool Cumulative;
    int32_t Target;
    int32_t Count;
    int32_t Best;

    void Constructor();
    // One counted step of n; nothing at all once the count is at the target.
    void AddProgress(int32_t n);
    int32_t get_Count() const { return Count; }
    // Through the class's virtual table.
    void ResetCount();

    void DoResetCount() { Count = 0; }
    bool DoIsCompleted();
    void DoFillProgress() { Count = Best = Target; }
    void DoLoadProgress();
    void DoSaveProgress();
    void DoMigrateProgress(SaveData* store);
    mrt::String* ToString();
};

struct DistanceGoal : Goal
{
    // The stored enumerations: a value neither declares is damage of the
    // goal's file (its reader names it and keeps the default).
    enum DistanceMode : int32_t
    {
        kModeStreak = 0,
        kModeRun = 1,
        kModeAllRuns = 2,
    };
    enum DistanceCondition : int32_t
    {
        kConditionAny = 0,
        kConditionGrounded = 1,
        kConditionAirborne = 2,
        kConditionAboveSurface = 3,
        kConditionBelowSurface = 4,
    };

    DistanceMode Mode;
    float Target;
    DistanceCondition Condition;
    mrt::String* PlayerName;
    mrt::String* PlayerTag;
    bool RequireVariant;
    bool EndStreakOnFormChange;
    int32_t MinLevel;
    float Total;
    float Best;
    QuarnEngine::Vector3 LastPosition;
    bool Tracking;

    void Constructor();
    void OnEnable();
    void OnDisable();
    // Extends the stretch while every condition holds, else ends it.
    void Update();
    // Ends the stretch; in streak mode its length becomes the best when
    // longer and the total starts again from 0.
    void EndStreak();
    void ResetRun() { EndStreak(); }
    void OnFormReplaced(Player*, Player*) { EndStreak(); }
    bool Holds(Player* player);

    bool DoIsCompleted();
    void DoFillProgress() { Total = Target; }
    void DoLoadProgress();
    void DoSaveProgress();
    void DoMigrateProgress(SaveData* store);
    mrt::String* ToString();
};

struct HeightGoal : Goal
{
    float Target;
    mrt::String* PlayerName;
    float Best;
    float Current;

    void Constructor();
    void Update();

    bool DoIsCompleted();
    void DoFillProgress() { Best = Target; }
    void DoLoadProgress();
    void DoSaveProgress();
    void DoMigrateProgress(SaveData* store);
    mrt::String* ToString();
};

struct TimedGoal : Goal
{
    bool Cumulative;
    float Target;
    float Total;
    float Stored;

    void Constructor();
    void AddTime(float seconds);
    void ResetRun() { Total = 0.0f; }

    bool DoIsCompleted();
    void DoFillProgress() { Total = Target; }
    void DoLoadProgress();
    void DoSaveProgress();
    void DoMigrateProgress(SaveData* store);
    mrt::String* ToString();
};

// Whether a run is under way: started and not over.
bool IsRunUnderWay();
} // namespace Game
