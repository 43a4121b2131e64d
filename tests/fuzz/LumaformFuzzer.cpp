/*
 * Passes libFuzzer's bytes straight to the Lumaform entry, which must cope with size 0.
 */
#include "LumaformFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LumaformFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LumaformFuzzOne(data, size);
}
