// The scene fixture (fresh registry, log capture) for the text tests.
#include "tests/scene/SceneTestSupport.cpp"
