// The scene and manager fixtures for the settings and resource managers.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
