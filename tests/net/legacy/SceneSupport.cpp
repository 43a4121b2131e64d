// The scene fixtures, built once for this test program.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scene/SceneGraphTestSupport.cpp"
