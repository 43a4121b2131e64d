// The scene and manager fixtures, and the managed runtime start-up of the
// scripting API tests, that these tests build on.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scriptapi/ScriptApiTestSupport.cpp"
