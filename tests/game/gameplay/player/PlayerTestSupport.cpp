// The frame harness of the script behaviour tests, which the player tests
// run their slope, players and pool in.
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
