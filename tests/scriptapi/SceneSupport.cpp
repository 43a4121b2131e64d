// The scene and manager fixtures the object-model API tests build on.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
