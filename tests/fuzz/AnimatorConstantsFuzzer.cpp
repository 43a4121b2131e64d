/*
 * Hooks the animator constants entry into libFuzzer, which runs set-up once before the first
 * input.
 */
#include "AnimatorConstantsFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    AnimatorConstantsFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AnimatorConstantsFuzzOne(data, size);
}
