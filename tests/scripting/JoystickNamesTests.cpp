/*
 * Checks that a native list of joystick names becomes a managed string array of the same length
 * and order, whose element class comes from the scripting manager's common classes, an entry the
 * test swaps and finally puts back.
 */
#include "ScriptingTestSupport.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"
#include "playerservices/EngineServices.h"

namespace
{
using JoystickNamesTest = stt::ScriptingTest;

TEST_F(JoystickNamesTest, NamesBecomeAManagedStringArrayInOrder)
{
    CommonScriptingClasses& common = GetScriptingManager()->GetCommonClasses();
    const ScriptingClassPtr previous = common.systemString;
    common.systemString = nullptr;
    EXPECT_EQ(GetJoystickNames({"pad"}), nullptr) << "no string class resolved";

    common.systemString = mrt::GetClass<mrt::String>();
    ScriptingArrayPtr names = GetJoystickNames({"[basic,wired] joystick 1 by ", "Zürich pad"});
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(names))->elementClass, common.systemString);
    ASSERT_EQ(ScriptingArrayGetLength(names), 2u);
    EXPECT_EQ(ScriptingStringToCpp(static_cast<ScriptingStringPtr>(ScriptingArrayGetRef(names, 0))),
              "[basic,wired] joystick 1 by ");
    EXPECT_EQ(ScriptingStringToCpp(static_cast<ScriptingStringPtr>(ScriptingArrayGetRef(names, 1))), "Zürich pad");

    // An empty list still gives an array, of length 0, so null stays reserved for a string class
    // that was not resolved.
    ScriptingArrayPtr none = GetJoystickNames({});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayGetLength(none), 0u);
    common.systemString = previous;
}
}  // namespace
