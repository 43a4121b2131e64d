// The scene and script frame harness that the behaviour message tests run
// their state machine behaviours in.
#include "tests/scripting/ScriptingTestSupport.cpp"
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scripting/behaviour/BehaviourTestSupport.cpp"
