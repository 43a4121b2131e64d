// The frame harness, slope fixtures and event probes of the skier tests,
// which the chase tests run their skier, front and camera in.
#include "tests/game/gameplay/skier/SkierTestSupport.cpp"
