#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then bytes. Bit 0 of the selector picks
// the reader:
//   0  the bytes are a font file stored in a dynamic font: its faces are
//      loaded through FreeType from memory (the font size and rendering mode
//      come from the selector's other bits) and a few glyphs rendered;
//   1  the bytes are UTF-16 text (little-endian pairs) with rich-text tags:
//      the glyphs of its first characters are cached in a dynamic DejaVu
//      font with the sizes and styles of the tags (on a device that checks
//      the texel uploads), then the tags are parsed and checked and the text
//      laid out with them (bit 1: with a width limit that wraps).
// Answers 0.
int TextFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzSceneProcess).
void TextFuzzInitialize();
