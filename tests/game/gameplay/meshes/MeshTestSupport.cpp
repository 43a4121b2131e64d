// The frame harness of the script behaviour tests, which the procedural mesh
// tests build their meshes in.
#include "tests/scripting/ScriptingTestSupport.cpp"
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scripting/behaviour/BehaviourTestSupport.cpp"
