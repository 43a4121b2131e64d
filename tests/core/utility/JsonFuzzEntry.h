#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: JSON text, read by the engine's JSON reader into a tree
// whose shape is checked (every object and list closed, no deeper than the
// limit, every member named). Answers 0.
int JsonFuzzOne(const uint8_t* data, size_t size);
