/*
 * Measures progress toward four sorts of goal: a count, a distance travelled, a height above the
 * slope and a time. Each keeps a running value for the current attempt and a best or stored value,
 * and compares the running or best value with Target after a change. Reaching it calls Complete,
 * which saves through the virtual table; otherwise the goal is marked seen and saved. IsCompleted
 * reads the save store and not the fields, so a change counts as completion only once it is saved.
 * The ToString methods choose between the remaining amount, the best so far and the plain
 * description.
 */
#include "game/services/GoalProgress.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/SaturatingSum.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/skier/PlayerSkierVariant.h"
#include "game/gameplay/slope/Slope.h"
#include "game/services/AppManager.h"
#include "game/services/MissionManager.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

namespace
{
// Without NewSlot a method takes over the base's place in the virtual table, which is how calls
// made through Goal arrive here.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// Progress fields are not serialized: their lasting value is in the save store, under the object
// name.
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

// The number is boxed because the formatter takes objects as its arguments.
mrt::String* Format(const char* format, mrt::String* description, int32_t number)
{
    return mrt::StringFormat2(mrt::StringNew(format), description, mrt::Box(mrt::GetClass<int32_t>(), &number));
}

// The choice of suffix depends on the number being exactly 1, so 0 takes the plural suffix just as
// 2 does.
mrt::String* FormatTime(const char* format, mrt::String* description, int32_t number)
{
    mrt::String* suffix = mrt::StringNew(number == 1 ? "" : L::kGoalPluralSuffix);
    return mrt::StringFormat3(mrt::StringNew(format), description, mrt::Box(mrt::GetClass<int32_t>(), &number), suffix);
}

// The step after every change of progress: complete at the target, else mark
// the goal seen and save it.
void ProgressStep(Goal* goal, bool reached)
{
    // Complete marks and saves by itself, so the steps below are left out for a reached goal.
    if (reached)
    {
        goal->Complete();
        return;
    }
    goal->MarkSeen(false);
    goal->SaveProgress();
}
} // namespace

// False without a controller, before the start and after the end of a run, so callers can ask at
// any time, menus included.
bool IsRunUnderWay()
{
    GameController* controller = GameController::get_Instance();
    return Exists(controller) && controller->get_IsRunStarted() && !controller->get_IsRunOver();
}

// --- CountedGoal ---

void CountedGoal::Constructor()
{
    Goal::Constructor();
    Target = 1;
}

// With Target 5, Count 3 and n 4, Count and Best become 7 and the goal completes. In a goal that
// is not cumulative Best may be ahead: with Best 4 and Count going from 0 to 1, Best stays 4 and 4
// is what gets saved.
void CountedGoal::AddProgress(int32_t n)
{
    // Once the target is reached further events are dropped, so neither the effect nor the
    // completion runs again.
    if (Count >= Target)
        return;
    // A saturating sum stops at the limit of the type; a plain one could wrap to a negative count
    // and lose a reached target.
    Count = SaturatingAdd(Count, n);
    Best = std::max(Count, Best);
    if (MissionManager* missions = MissionManager::get_Instance(); Exists(missions))
        missions->PlayProgressEffect();
    ProgressStep(this, Count >= Target);
}

// Goes through the virtual table, so a kind that overrides ResetCount is reached from here too.
void CountedGoal::ResetCount()
{
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<CountedGoal>(), "ResetCount", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}

bool CountedGoal::DoIsCompleted() { return AppManager::GetInt(get_name()) >= Target; }

void CountedGoal::DoLoadProgress()
{
    // A count is never below 0: a stored one that is (a damaged save) counts
    // as none, so the remaining count (the target less the count) holds.
    Best = std::max(0, AppManager::GetInt(get_name()));
    // With 3 stored and a target of 5, a cumulative goal goes on from 3 and has 2 left; any other
    // starts again at 0 and keeps 3 as its best.
    Count = Cumulative ? Best : 0;
}

void CountedGoal::DoSaveProgress() { AppManager::SetInt(get_name(), Best); }

void CountedGoal::DoMigrateProgress(SaveData* store) { Checked(store)->MigrateInt(get_name()); }

mrt::String* CountedGoal::ToString()
{
    // A target below 2 has no useful number to show, since a single event completes it.
    if (IsCompleted() || Target < 2)
        return Description;
    // A goal counted per run shows what is left only during a run and after its first event. With
    // Target 5 and Count 2 the number is 3.
    if (Cumulative || (Count >= 1 && IsRunUnderWay()))
        return Format(L::kGoalRemainingCountFormat, Description, Target - Count);
    if (Best >= 2)
        return Format(L::kGoalBestCountFormat, Description, Best);
    return Description;
}

// --- DistanceGoal ---

void DistanceGoal::Constructor()
{
    Goal::Constructor();
    Target = 1.0f;
}

// The handler is found by name and parameter count, so both must agree with its registration
// below. EndStreakOnFormChange must not change while the goal is enabled, or OnDisable would not
// undo what was done here.
void DistanceGoal::OnEnable()
{
    if (EndStreakOnFormChange)
        Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
}

void DistanceGoal::OnDisable()
{
    if (EndStreakOnFormChange)
        Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
}

// Tells whether movement in this frame counts. The existence test comes first because the later
// tests call methods on the player. PlayerTag is compared with the gear the player carries.
bool DistanceGoal::Holds(Player* player)
{
    if (!Exists(player) || !MatchesPlayerName(player, PlayerName) || !MatchesPlayer(player, PlayerTag))
        return false;
    if (RequireVariant && mrt::IsInstance(player, mrt::GetClass<PlayerSkierVariant>()) == nullptr)
        return false;
    MotionBody* body = player->get_MotionBody();
    const Vector3 p = player->get_transform()->get_position();
    bool condition = true;
    switch (Condition)
    {
    // A player without a motion body is neither grounded nor airborne, so both conditions fail.
    case kConditionGrounded:
        condition = Exists(body) && body->get_IsGrounded();
        break;
    case kConditionAirborne:
        condition = Exists(body) && !body->get_IsGrounded();
        break;
    case kConditionAboveSurface:
    case kConditionBelowSurface:
    {
        Slope* slope = Slope::GetSlope(0);
        condition = Exists(slope) &&
                    (Condition == kConditionAboveSurface ? slope->IsOnSection(p.x, p.y) : slope->IsUnderSection(p.x, p.y));
        break;
    }
    // kConditionAny and unlisted values leave the condition true, so just the filters and the
    // level decide.
    default:
        break;
    }
    return condition && player->get_Level() >= MinLevel;
}

// Adds up the path from frame to frame while Holds is true. For positions 10, 12 and 15 along one
// axis, the first frame only records 10, the second brings Total to 2 and the third to 5. The
// distance is three-dimensional, so rising and falling count as well.
void DistanceGoal::Update()
{
    Player* player = Player::get_Current();
    if (!Holds(player))
    {
        EndStreak();
        return;
    }
    const Vector3 p = player->get_transform()->get_position();
    // The first frame after a break has no earlier position to measure from. Without this step the
    // ground covered while the condition failed would be added in one jump.
    if (!Tracking)
    {
        LastPosition = p;
        Tracking = true;
        return;
    }
    Total += Vector3::Distance(LastPosition, p);
    LastPosition = p;
    if (Total >= Target)
    {
        Best = Target;
        Complete();
        // Returning here avoids a second mark and save after Complete.
        return;
    }
    MarkSeen(false);
    SaveProgress();
}

// Tracking stops in every mode, but only a streak loses its total: with Best 40 and Total 55, Best
// becomes 55 and Total 0. In the other modes Total stays and grows again once the condition holds.
void DistanceGoal::EndStreak()
{
    Tracking = false;
    if (Mode != kModeStreak)
        return;
    Best = std::max(Best, Total);
    Total = 0.0f;
}

bool DistanceGoal::DoIsCompleted() { return AppManager::GetFloat(get_name()) >= Target; }

void DistanceGoal::DoLoadProgress()
{
    Best = AppManager::GetFloat(get_name());
    // Only the mode that spans all runs continues from the stored distance; the others begin at 0
    // and keep it as the best.
    Total = Mode == kModeAllRuns ? Best : 0.0f;
    // The old position is no longer valid after a load, so the next frame must record a new one
    // before it measures.
    Tracking = false;
}

// The larger value is saved, so a new attempt at 10 does not overwrite a best of 55.
void DistanceGoal::DoSaveProgress() { AppManager::SetFloat(get_name(), std::max(Total, Best)); }

void DistanceGoal::DoMigrateProgress(SaveData* store) { Checked(store)->MigrateFloat(get_name()); }

mrt::String* DistanceGoal::ToString()
{
    if (IsCompleted() || Target <= 1.0f)
        return Description;
    // A streak that has not begun has no remaining distance worth showing and falls through to the
    // best one. Rounding up keeps the number above 0 while anything is left: Target 100 and Total
    // 40.25 show 60.
    if (Mode != kModeStreak || Total > 0.0f)
        return Format(L::kGoalRemainingDistanceFormat, Description, QE::Mathf::CeilToInt(Target - Total));
    // Rounding down never claims more than was reached: 55.7 shows as 55.
    if (Best > 0.0f)
        return Format(L::kGoalBestDistanceFormat, Description, QE::Mathf::FloorToInt(Best));
    return Description;
}

// --- HeightGoal ---

void HeightGoal::Constructor()
{
    Goal::Constructor();
    Target = 1.0f;
}

void HeightGoal::Update()
{
    // Current is cleared first so that each early return below leaves it at 0, and the text then
    // shows no height from an earlier jump.
    Current = 0.0f;
    Player* player = Player::get_Current();
    if (!Exists(player) || !MatchesPlayerName(player, PlayerName))
        return;
    MotionBody* body = player->get_MotionBody();
    // Only a body that reports ground contact ends the measurement; a player without a body is
    // still measured.
    if (Exists(body) && body->get_IsGrounded())
        return;
    Slope* slope = Slope::GetSlope(0);
    const Vector3 p = player->get_transform()->get_position();
    float surface = 0.0f;
    if (!Exists(slope) || !slope->TryGetSurfaceHeight(p.x, surface))
        return;
    // Height is taken from the surface directly below and not from zero: a player at 12.5 over a
    // surface at 4 is 8.5 high. Under the surface the value is negative.
    Current = p.y - surface;
    // The store is written only for a new best, so the way down from a jump causes no saves.
    if (Current > Best)
    {
        Best = Current;
        ProgressStep(this, Best >= Target);
    }
}

bool HeightGoal::DoIsCompleted() { return AppManager::GetFloat(get_name()) >= Target; }
void HeightGoal::DoLoadProgress() { Best = AppManager::GetFloat(get_name()); }
void HeightGoal::DoSaveProgress() { AppManager::SetFloat(get_name(), Best); }
void HeightGoal::DoMigrateProgress(SaveData* store) { Checked(store)->MigrateFloat(get_name()); }

mrt::String* HeightGoal::ToString()
{
    if (IsCompleted())
        return Description;
    // Below a height of 1 the best is shown instead. With Target 10 and Current 3.5 the remaining
    // 6.5 is shown as 7.
    if (Current >= 1.0f)
        return Format(L::kGoalRemainingDistanceFormat, Description, QE::Mathf::CeilToInt(Target - Current));
    if (Best >= 1.0f)
        return Format(L::kGoalBestHeightFormat, Description, QE::Mathf::FloorToInt(Best));
    return Description;
}

// --- TimedGoal ---

void TimedGoal::Constructor()
{
    Goal::Constructor();
    Target = 10.0f;
}

// The kinds of this abstract class decide when time counts and pass it in seconds. Each call that
// does not reach the target saves, so the store follows Total.
void TimedGoal::AddTime(float seconds)
{
    Total += seconds;
    if (Total >= Target)
    {
        Stored = Target;
        Complete();
        return;
    }
    MarkSeen(false);
    SaveProgress();
}

bool TimedGoal::DoIsCompleted() { return AppManager::GetFloat(get_name()) >= Target; }

void TimedGoal::DoLoadProgress()
{
    Stored = AppManager::GetFloat(get_name());
    // A cumulative goal goes on from the stored time; any other starts at 0 and keeps the stored
    // time for its text.
    Total = Cumulative ? Stored : 0.0f;
}

void TimedGoal::DoSaveProgress() { AppManager::SetFloat(get_name(), Total); }
void TimedGoal::DoMigrateProgress(SaveData* store) { Checked(store)->MigrateFloat(get_name()); }

mrt::String* TimedGoal::ToString()
{
    if (IsCompleted())
        return Description;
    if (Cumulative || IsRunUnderWay())
    {
        const int32_t n = QE::Mathf::CeilToInt(Target - Total);
        // Shows the plain description until the rounded number drops below the target. With Target
        // 10, a Total of 0.25 still rounds up to 10, while 1.25 leaves 8.75 and shows 9.
        if (float(n) >= Target)
            return Description;
        return FormatTime(L::kGoalRemainingTimeFormat, Description, n);
    }
    // Reached between runs by a goal that is not cumulative. A stored 7.9 shows as 7, and a value
    // below 1 shows as 0.
    if (Stored > 0.0f)
        return FormatTime(L::kGoalStoredTimeFormat, Description, QE::Mathf::FloorToInt(Stored));
    return Description;
}

MRT_CLASS(CountedGoal, Goal, GameLiterals::kImage, "", "CountedGoal")
{
    // Abstract, because the events that call AddProgress come from the kinds.
    c.Abstract();
    c.Field("Cumulative", &CountedGoal::Cumulative);
    c.Field("Target", &CountedGoal::Target);
    c.Field("Count", &CountedGoal::Count, kState);
    c.Field("Best", &CountedGoal::Best, kState);
    c.Method<&CountedGoal::Constructor>(".ctor", kCtor);
    c.Method<&CountedGoal::AddProgress>("AddProgress");
    c.Method<&CountedGoal::get_Count>("get_Count", kCtor);
    // ResetCount gets a slot of its own since Goal has no such method; the name must match the
    // look-up in CountedGoal::ResetCount.
    c.Method<&CountedGoal::DoResetCount>("ResetCount", kNewVirtual);
    c.Method<&CountedGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&CountedGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&CountedGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&CountedGoal::DoSaveProgress>("SaveProgress", kOverride);
    c.Method<&CountedGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&CountedGoal::ToString>("ToString", kOverride);
}

MRT_ENUM(DistanceGoal::DistanceMode, GameLiterals::kImage, "", "DistanceMode")
{
    c.Value("Streak", DistanceGoal::kModeStreak).Value("Run", DistanceGoal::kModeRun).Value("AllRuns", DistanceGoal::kModeAllRuns);
}
MRT_ENUM(DistanceGoal::DistanceCondition, GameLiterals::kImage, "", "DistanceCondition")
{
    c.Value("Any", DistanceGoal::kConditionAny)
        .Value("Grounded", DistanceGoal::kConditionGrounded)
        .Value("Airborne", DistanceGoal::kConditionAirborne)
        .Value("AboveSurface", DistanceGoal::kConditionAboveSurface)
        .Value("BelowSurface", DistanceGoal::kConditionBelowSurface);
}
// Unlike the counted and timed goals this class is concrete, so its fields alone describe a
// mission. Those without kState are its settings.
MRT_CLASS(DistanceGoal, Goal, GameLiterals::kImage, "", "DistanceGoal")
{
    c.Field("Mode", &DistanceGoal::Mode);
    c.Field("Target", &DistanceGoal::Target);
    c.Field("Condition", &DistanceGoal::Condition);
    c.Field("PlayerName", &DistanceGoal::PlayerName);
    c.Field("PlayerTag", &DistanceGoal::PlayerTag);
    c.Field("RequireVariant", &DistanceGoal::RequireVariant);
    c.Field("EndStreakOnFormChange", &DistanceGoal::EndStreakOnFormChange);
    c.Field("MinLevel", &DistanceGoal::MinLevel);
    c.Field("Total", &DistanceGoal::Total, kState);
    c.Field("Best", &DistanceGoal::Best, kState);
    c.Field("LastPosition", &DistanceGoal::LastPosition, kState);
    c.Field("Tracking", &DistanceGoal::Tracking, kState);
    c.Method<&DistanceGoal::Constructor>(".ctor", kCtor);
    c.Method<&DistanceGoal::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&DistanceGoal::OnDisable>("OnDisable", mrt::kMethodFamily);
    c.Method<&DistanceGoal::Update>("Update", mrt::kMethodPrivate);
    c.Method<&DistanceGoal::EndStreak>("EndStreak");
    c.Method<&DistanceGoal::ResetRun>("ResetRun");
    // Listen finds the handler by this name, so a rename must also be made in OnEnable and
    // OnDisable.
    c.Method<&DistanceGoal::OnFormReplaced>("OnFormReplaced", mrt::kMethodPrivate);
    c.Method<&DistanceGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&DistanceGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&DistanceGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&DistanceGoal::DoSaveProgress>("SaveProgress", kOverride);
    c.Method<&DistanceGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&DistanceGoal::ToString>("ToString", kOverride);
}

MRT_CLASS(HeightGoal, Goal, GameLiterals::kImage, "", "HeightGoal")
{
    c.Field("Target", &HeightGoal::Target);
    c.Field("PlayerName", &HeightGoal::PlayerName);
    c.Field("Best", &HeightGoal::Best, kState);
    c.Field("Current", &HeightGoal::Current, kState);
    c.Method<&HeightGoal::Constructor>(".ctor", kCtor);
    c.Method<&HeightGoal::Update>("Update", mrt::kMethodPrivate);
    c.Method<&HeightGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&HeightGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&HeightGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&HeightGoal::DoSaveProgress>("SaveProgress", kOverride);
    c.Method<&HeightGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&HeightGoal::ToString>("ToString", kOverride);
}

MRT_CLASS(TimedGoal, Goal, GameLiterals::kImage, "", "TimedGoal")
{
    // Abstract like CountedGoal: it has no Update of its own, and time advances only through
    // AddTime.
    c.Abstract();
    c.Field("Cumulative", &TimedGoal::Cumulative);
    c.Field("Target", &TimedGoal::Target);
    c.Field("Total", &TimedGoal::Total, kState);
    c.Field("Stored", &TimedGoal::Stored, kState);
    c.Method<&TimedGoal::Constructor>(".ctor", kCtor);
    c.Method<&TimedGoal::AddTime>("AddTime");
    c.Method<&TimedGoal::ResetRun>("ResetRun");
    c.Method<&TimedGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&TimedGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&TimedGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&TimedGoal::DoSaveProgress>("SaveProgress", kOverride);
    c.Method<&TimedGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&TimedGoal::ToString>("ToString", kOverride);
}
} // namespace Game
