/*
 * Forwards libFuzzer's set-up and input calls to the Texture3D and cubemap entry, keeping its
 * result.
 */
#include "Texture3DCubemapFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Texture3DCubemapFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Texture3DCubemapFuzzOne(data, size);
}
