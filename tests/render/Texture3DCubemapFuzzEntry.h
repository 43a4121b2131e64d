#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then the stored bytes of a Texture3D
// (selector bit 2 clear) or a Cubemap (bit 2 set). Bit 0 reads them
// byte-swapped, bit 1 through the type-tree matched reader. The texture is
// then given its after-load call, its mip chain rebuilt and uploaded to a
// device that reads every byte it is handed, and read back. Answers 0.
int Texture3DCubemapFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, logging silenced, the classes.
void Texture3DCubemapFuzzInitialize();
