// The frame harness of the script behaviour tests, which the controller
// tests run their scene in, and the registration of the test kinds.
#include "ControllerTestSupport.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"

namespace
{
// Virtual without a flag for a new slot, for methods that stand in for one of the base class.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

namespace playertest
{
void EventProbe::OnHitOnce(Player* player, ContactInfo contact) { OnHit(player, contact); }
// Makes the probe's handler findable by its name, which is how a delegate is bound to it.
MRT_CLASS(EventProbe, mrt::Object, "GameTests.dll", "ControllerTests", "EventProbe")
{
    c.Method<&EventProbe::OnPlayer>("OnPlayer");
}
} // namespace playertest

namespace controllertest
{
// Bind looks up "OnState" by name with one parameter, so the name here and the one passed to Bind
// have to match.
MRT_CLASS(StateProbe, mrt::Object, "GameTests.dll", "ControllerTests", "StateProbe")
{
    c.Method<&StateProbe::OnState>("OnState");
}

// The five overloads share one name and differ in their number of parameters: 1, 3, 5, 7 and 9, a
// name plus up to four key and value pairs.
MRT_CLASS(RunReports, AnalyticsLogger, "GameTests.dll", "ControllerTests", "RunReports")
{
    c.Method<&RunReports::LogEvent0>("LogEvent", kOverride);
    c.Method<&RunReports::LogEvent1>("LogEvent", kOverride);
    c.Method<&RunReports::LogEvent2>("LogEvent", kOverride);
    c.Method<&RunReports::LogEvent3>("LogEvent", kOverride);
    c.Method<&RunReports::LogEvent4>("LogEvent", kOverride);
}

MRT_CLASS(SentScores, SimulatedSocialService, "GameTests.dll", "ControllerTests", "SentScores")
{
    c.Method<&SentScores::Constructor>(".ctor", kCtor);
    c.Method<&SentScores::DoReportScore>("DoReportScore", kOverride);
}

// The Do prefix exists just on the C++ side. The registered names are those of the goal's own
// methods, so calls made on a Goal arrive here.
MRT_CLASS(DoneGoal, Goal, "GameTests.dll", "ControllerTests", "DoneGoal")
{
    c.Method<&DoneGoal::Constructor>(".ctor", kCtor);
    c.Method<&DoneGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&DoneGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&DoneGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&DoneGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&DoneGoal::DoSaveProgress>("SaveProgress", kOverride);
}
} // namespace controllertest

#include "TitleMenuSupport.h"
namespace controllertest
{
MRT_CLASS(ClickProbe, mrt::Object, "GameTests.dll", "ControllerTests", "ClickProbe")
{
    c.Method<&ClickProbe::OnClick>("OnClick");
}
} // namespace controllertest
