/*
 * Connects the procedural entry to libFuzzer, with set-up done before any input arrives.
 */
#include "ProceduralFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProceduralFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ProceduralFuzzOne(data, size);
}
