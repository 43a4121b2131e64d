/*
 * Makes the test goal and the event recorder known to the managed runtime, so that tests can add
 * them to objects and virtual calls from game code reach their C++ methods.
 */
#include "AfterRunTestSupport.h"

namespace menutest
{
namespace
{
constexpr uint16_t kReviewGoalOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
}

MRT_CLASS(ReviewGoal, Goal, "Game.dll", "", "ReviewGoal")
{
    c.Field("done", &ReviewGoal::done);
    c.Method<&ReviewGoal::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ReviewGoal::DoToString>("ToString", kReviewGoalOverride);
    c.Method<&ReviewGoal::DoIsCompleted>("IsCompleted", kReviewGoalOverride);
    c.Method<&ReviewGoal::DoMigrateProgress>("MigrateProgress", kReviewGoalOverride);
    c.Method<&ReviewGoal::DoFillProgress>("FillProgress", kReviewGoalOverride);
    c.Method<&ReviewGoal::DoLoadProgress>("LoadProgress", kReviewGoalOverride);
    c.Method<&ReviewGoal::DoSaveProgress>("SaveProgress", kReviewGoalOverride);
}
MRT_CLASS(EventLog, AnalyticsLogger, "GameTests.dll", "MenuTests", "EventLog")
{
    // The five overloads share one managed name and differ by parameter count: 1, 3, 5, 7 and 9, a
    // name plus two texts per pair. The C++ names differ so that each member pointer is
    // unambiguous.
    c.Method<&EventLog::LogEvent0>("LogEvent", kReviewGoalOverride);
    c.Method<&EventLog::LogEvent1>("LogEvent", kReviewGoalOverride);
    c.Method<&EventLog::LogEvent2>("LogEvent", kReviewGoalOverride);
    c.Method<&EventLog::LogEvent3>("LogEvent", kReviewGoalOverride);
    c.Method<&EventLog::LogEvent4>("LogEvent", kReviewGoalOverride);
}
} // namespace menutest
