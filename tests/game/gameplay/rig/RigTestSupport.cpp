// The frame harness of the script behaviour tests, which the motion body
// tests run their slope and bodies in.
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
