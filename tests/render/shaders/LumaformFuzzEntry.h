#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then shader text or a shader's stored
// form. The selector modulo 3 picks the renderer (0 Metal, 1 OpenGL ES 2
// accepting "gles ", 2 OpenGL ES 3 accepting "gles " and "gles3 "); divided
// by 3, modulo 3, what is done: 0 parse the text and walk the tree; 1 set
// the text on a shader asset (parse, build, post-load); 2 read the bytes as
// a shader asset's stored form and load it. Answers 0.
int LumaformFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzReadingProcess).
void LumaformFuzzInitialize();
