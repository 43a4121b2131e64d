#include "core/math/Random.h"
#include <ctime>

Xorshift128 GlobalRandom;

Xorshift128* GetGlobalRandom()
{
    return &GlobalRandom;
}

void SeedGlobalRandomFromTime()
{
    GlobalRandom.Seed(static_cast<uint32_t>(std::time(nullptr)));
}

namespace
{
// Runs before main: the generator is ready before the engine starts.
struct SeedGlobalRandomAtStartup
{
    SeedGlobalRandomAtStartup() { SeedGlobalRandomFromTime(); }
} s_SeedGlobalRandomAtStartup;
} // namespace
