#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a sound-bank container. It is parsed, opened from memory
// as samples and as a stream, and every sub-sound that opens is played for a
// few blocks. Answers 0.
int AudioContainerFuzzOne(const uint8_t* data, size_t size);
