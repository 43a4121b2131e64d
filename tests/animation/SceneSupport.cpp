// The scene fixtures (fresh registry, log capture, manager table) for the
// legacy animation.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
