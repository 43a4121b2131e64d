// The frame harness of the script behaviour tests, which the effect tests
// run their objects, audio and pool in.
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
