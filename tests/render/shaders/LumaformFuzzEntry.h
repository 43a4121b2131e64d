#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then shader text. The selector picks the
// renderer the text is parsed for (0 Metal, 1 OpenGL ES 2 accepting "gles ",
// 2 OpenGL ES 3 accepting "gles " and "gles3 "); the tree, when the text
// parsed, is walked and released. Answers 0.
int LumaformFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzProcess).
void LumaformFuzzInitialize();
