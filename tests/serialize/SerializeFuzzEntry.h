#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a stored type tree (form and byte order picked by the
// first byte) followed by object data, read through the type-tree reader,
// the safe read and the streamed reads. Answers 0.
int SerializeFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzz entry (memory, logging silenced, converters).
void SerializeFuzzInitialize();
