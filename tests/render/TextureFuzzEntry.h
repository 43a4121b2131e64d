#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then the stored bytes of a Texture2D.
// Selector bit 0 reads them byte-swapped, bit 1 through the type-tree matched
// reader (with the tree of the class itself). After the read every byte of
// the texture's image data is visited by the sizes the texture reports.
// Answers 0.
int TextureFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, logging silenced, the classes.
void TextureFuzzInitialize();
