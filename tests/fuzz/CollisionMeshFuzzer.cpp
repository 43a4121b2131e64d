/*
 * Lets libFuzzer drive the collision mesh entry, whose return value goes back to it unchanged.
 */
#include "CollisionMeshFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CollisionMeshFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CollisionMeshFuzzOne(data, size);
}
