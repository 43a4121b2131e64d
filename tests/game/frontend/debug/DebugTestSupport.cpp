// The frame harness of the script behaviour tests, which the developer tools
// run their components in.
#include "tests/scripting/ScriptingTestSupport.cpp"
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scripting/behaviour/BehaviourTestSupport.cpp"
