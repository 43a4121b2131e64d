// The scene fixtures these tests build on.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
#include "tests/scene/SceneGraphTestSupport.cpp"
