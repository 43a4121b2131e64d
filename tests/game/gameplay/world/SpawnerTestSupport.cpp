// The frame harness of the script behaviour tests, which the spawner tests
// run their slope, spawners and services in.
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
