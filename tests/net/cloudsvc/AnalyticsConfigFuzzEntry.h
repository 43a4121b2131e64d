#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the text as a downloaded remote configuration, applied
// over the defaults, and as the analytics client's stored values, loaded,
// written back and loaded again (the second writing must equal the first).
// Answers 0.
int AnalyticsConfigFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the managed runtime with the API's classes.
void AnalyticsConfigFuzzInitialize();
