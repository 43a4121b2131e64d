#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then the bytes of an image file (PNG,
// JPEG or anything else). The bytes are loaded into a texture whose earlier
// state the selector picks (bits 0-1: none, RGB24 512 x 512 without mip maps,
// ARGB32 with mip maps, DXT5; bit 2 asks for compression, bit 3 for a
// non-readable result); every byte of the result is visited. Then, when the
// header gives a small enough image, the decoders write it straight into a
// buffer of the format bits 4-6 pick. Answers 0.
int ImageFileFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, logging silenced, the classes.
void ImageFileFuzzInitialize();
