#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, a little-endian u16 image size, the bytes
// of a resource image (a ".resS" file, cut to what the input holds), then
// the stored bytes of one value read with the image active. The selector's
// bit 0 picks the byte-swapped reader, bits 1-2 the value (an animation
// curve, a byte array, a float array, a streamed resource); bit 3 reads with
// no image active. The image is loaded from a file under "mem:/" as a
// serialized file's images are. A read curve is evaluated across its keys;
// a streamed resource's source is resolved. Answers 0.
int ResourceImageFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, the file system, logging silenced.
void ResourceImageFuzzInitialize();
