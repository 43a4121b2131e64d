// The scene fixture (fresh registry, log capture) for fonts.
#include "tests/scene/SceneTestSupport.cpp"
