// The scene test fixture (fresh registry, log capture) for the GI textures.
#include "tests/scene/SceneTestSupport.cpp"
