#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for DeviceProfile::Load: the rest after the first byte is
// the profile file's text; the first byte picks what stands at the path (a
// file of those bytes, one made sparse past the profile bound with the bytes
// at its end, a folder, a FIFO or nothing). Answers 0; a broken promise (a
// load that passes what is not a regular file within the bound, a refusal
// without a reason, a loaded screen no drawable holds) aborts.
int DeviceProfileFuzzOne(const uint8_t* data, size_t size);
