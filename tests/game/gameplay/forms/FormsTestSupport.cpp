// The frame harness of the skier tests (slope, pool, event probe), shared by
// the tests of the other forms.
#include "tests/game/gameplay/skier/SkierTestSupport.cpp"
