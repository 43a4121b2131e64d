// The scene test fixture (fresh registry, log capture) for objects that are
// serialized here.
#include "tests/scene/SceneTestSupport.cpp"
