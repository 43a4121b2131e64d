/*
 * Binds the GI data entry to libFuzzer: one set-up, then a call per input.
 */
#include "GIDataFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GIDataFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return GIDataFuzzOne(data, size);
}
