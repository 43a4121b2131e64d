// The scene fixture the canvas tests build on, and the managed runtime.
#include "tests/scene/SceneTestSupport.cpp"
// The managed runtime start-up of the scripting API tests.
#include "tests/scriptapi/ScriptApiTestSupport.cpp"
