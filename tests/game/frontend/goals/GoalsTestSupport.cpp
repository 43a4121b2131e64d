// The frame harness of the script behaviour tests, which the goal displays
// run their components in, and the registration of the tests' goal kind.
#include "GoalsTestSupport.h"
#include "tests/scripting/ScriptingTestSupport.cpp"
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scripting/behaviour/BehaviourTestSupport.cpp"

namespace goalstest
{
namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
} // namespace

MRT_CLASS(ShownGoal, Goal, "Game.dll", "", "ShownGoal")
{
    c.Field("done", &ShownGoal::done);
    c.Method<&ShownGoal::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShownGoal::DoToString>("ToString", kOverride);
    c.Method<&ShownGoal::DoIsCompleted>("IsCompleted", kOverride);
    c.Method<&ShownGoal::DoMigrateProgress>("MigrateProgress", kOverride);
    c.Method<&ShownGoal::DoFillProgress>("FillProgress", kOverride);
    c.Method<&ShownGoal::DoLoadProgress>("LoadProgress", kOverride);
    c.Method<&ShownGoal::DoSaveProgress>("SaveProgress", kOverride);
}
} // namespace goalstest
