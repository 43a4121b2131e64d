// The scene and manager fixtures (fresh registry, log capture, a time manager
// on a virtual clock) the audio tests build on.
#include "tests/scene/SceneTestSupport.cpp"
#include "tests/scene/ManagerTestSupport.cpp"
