// The frame harness of the script behaviour tests, which the match-making
// client runs in.
#include "tests/scripting/ScriptingTestSupport.cpp"
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scripting/behaviour/BehaviourTestSupport.cpp"
