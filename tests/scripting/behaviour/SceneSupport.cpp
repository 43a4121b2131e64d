// The scene and manager fixtures of the script behaviour tests.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
