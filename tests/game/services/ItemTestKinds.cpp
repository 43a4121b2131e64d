// The registrations of the item tests' kinds.
#include "ItemTestSupport.h"

namespace servicetest
{
namespace
{
// The script name in a registration can differ from the C++ one: DoLoadContent answers to
// LoadContent, while DoReportScore keeps its prefix.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(BrokenItem, Item, "Game.dll", "", "BrokenItem")
{
    c.Method<&BrokenItem::Constructor>(".ctor", kCtor);
    c.Method<&BrokenItem::DoLoadContent>("LoadContent", kOverride);
}

MRT_CLASS(LateItem, Item, "Game.dll", "", "LateItem")
{
    // Pending is the only instance field the test kinds add. It holds the callback from
    // DoLoadContent until the test answers it.
    c.Field("Pending", &LateItem::Pending);
    c.Method<&LateItem::Constructor>(".ctor", kCtor);
    c.Method<&LateItem::DoLoadContent>("LoadContent", kOverride);
}

MRT_CLASS(CountingGoal, Goal, "Game.dll", "", "CountingGoal")
{
    c.Method<&CountingGoal::Constructor>(".ctor", kCtor);
    c.Method<&CountingGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&CountingGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&CountingGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&CountingGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&CountingGoal::DoSaveProgress>("SaveProgress", kOverride);
}

// No constructor is registered because CountedStock declares none. Its counter is static, so
// ItemTest::SetUp resets it for each test rather than for each object.
MRT_CLASS(CountedStock, StockItem, "Game.dll", "", "CountedStock")
{
    c.Method<&CountedStock::DoCanUse>("CanUse", kOverride);
    c.Method<&CountedStock::DoApply>("Apply", kOverride);
}

MRT_CLASS(KeptAnalytics, AnalyticsLogger, "Game.dll", "", "KeptAnalytics")
{
    // The five overloads share the name LogEvent and differ in their parameter count: 1, 3, 5, 7
    // and 9, an event name plus none to four key and value pairs.
    c.Method<&KeptAnalytics::LogEvent0>("LogEvent", kOverride);
    c.Method<&KeptAnalytics::LogEvent1>("LogEvent", kOverride);
    c.Method<&KeptAnalytics::LogEvent2>("LogEvent", kOverride);
    c.Method<&KeptAnalytics::LogEvent3>("LogEvent", kOverride);
    c.Method<&KeptAnalytics::LogEvent4>("LogEvent", kOverride);
}

MRT_CLASS(KeptSocialService, SimulatedSocialService, "Game.dll", "", "KeptSocialService")
{
    c.Method<&KeptSocialService::Constructor>(".ctor", kCtor);
    c.Method<&KeptSocialService::DoReportScore>("DoReportScore", kOverride);
}
} // namespace servicetest
