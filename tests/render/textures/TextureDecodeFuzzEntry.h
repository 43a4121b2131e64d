#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a header of 11 bytes, then the compressed data.
//   0     the format (an index into a list of compressed and other formats)
//   1, 2  image width and height (signed bytes)
//   3, 4  destination width and height (0 to 255)
//   5-8   a rectangle x, y, width, height (signed bytes)
//   9     bit 0: pass no data pointer; bit 1: the mip-level entry
//   10    how many data bytes to cut from the end
// The image is decoded with DecompressNativeTextureFormat into a destination
// of exactly the given size, and the rectangle read with
// DecompressImageBlockRect and GetImagePixels32. Answers 0.
int TextureDecodeFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzProcess).
void TextureDecodeFuzzInitialize();
