#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: sound-file bytes. The first byte picks the suggested type
// and the opening mode; the rest is detected, opened from memory as a sample
// and as a stream (and as raw PCM), and played for a few blocks. Answers 0.
int AudioDecodeFuzzOne(const uint8_t* data, size_t size);
