// The scene test fixture (fresh registry, log capture) for the render
// classes serialized here.
#include "tests/scene/SceneTestSupport.cpp"
