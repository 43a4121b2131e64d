#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then bytes read by one of the procedural
// readers. Selector & 3: 0 a package pushed (twice) into the kit's linker,
// linked and opened, then packed for a material of its first graph; 1 linked
// data opened by the kit; 2 the stored bytes of a ProceduralMaterial, whose
// inputs are then set; 3 the stored bytes of a ProceduralTexture, whose
// pixels are then uploaded and read. For 2 and 3, bit 2 reads byte-swapped
// and bit 3 through the type-tree matched reader. Answers 0.
int ProceduralFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, logging silenced, the classes, a
// recording device and a procedural system.
void ProceduralFuzzInitialize();
