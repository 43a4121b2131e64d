/*
 * Runs the legacy score entry under libFuzzer; state made in set-up outlives single inputs.
 */
#include "LegacyScoreFuzzEntry.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LegacyScoreFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LegacyScoreFuzzOne(data, size);
}
