// The scene test fixture (fresh registry, log capture) for the loading tests.
#include "tests/scene/SceneTestSupport.cpp"
