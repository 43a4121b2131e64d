// The scene, manager and scripting-API fixtures shared with the other test
// programs.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scriptapi/ScriptApiTestSupport.cpp"
#include "tests/scriptapi/CoreApiTestSupport.cpp"
