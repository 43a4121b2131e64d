// The scene fixtures (fresh registry, log capture, game objects with a
// message dispatch table) the physics tests build on.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/SceneGraphTestSupport.cpp"
