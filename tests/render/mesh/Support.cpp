// The scene fixtures (fresh registry, log capture, probe components with a
// message dispatch table) shared with the other test programs.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/SceneGraphTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
