// The scene, manager and scripting-API fixtures the managed GUI tests build on.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scriptapi/ScriptApiTestSupport.cpp"
#include "tests/scriptapi/CoreApiTestSupport.cpp"
