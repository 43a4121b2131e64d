#include "ParticleSystemFuzzEntry.h"
// The scene entry's load, awake and clean-up (the particle tests get them
// from the legacy effects entry).
#include "tests/serialize/SceneFuzzEntry.cpp"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ParticleSystemFuzzOne(data, size);
}
