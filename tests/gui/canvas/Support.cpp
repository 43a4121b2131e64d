// The scene fixture the canvas tests build on.
#include "tests/scene/SceneTestSupport.cpp"
