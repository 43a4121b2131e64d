// The frame harness of the script behaviour tests, which the sprite and
// flipbook tests run their objects in.
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
