#pragma once
#include <cstdint>

// One texture-combiner word split into its parts. Sources are indexed as
// written in the shader language: 0 the first operand, 1 the second, 2 the
// lerp factor or the multiply-add multiplier (kind and modifiers 0 for the
// operations that take two operands).
struct CombinerWordParts
{
    int sources[3];     // source kind: 0 previous, 1 texture, 2 constant, 3 primary colour
    int modifiers[3];   // 0 colour, 1 alpha, 2 one minus colour, 3 one minus alpha
    int operation;      // 0 first source, 1 multiply, 2 add, 4 subtract, 5 lerp, 8 multiply-add
    int scale;          // 1, 2 or 4 for words the parser builds
};

// Word layout, from the least significant bit:
//   bits 0-1 second source, bits 2-7 its modifiers;
//   bits 8-15 the operation when bit 15 is clear; with bit 15 set a
//   three-operand operation: bits 8-9 the third source, bits 11-12 its
//   modifiers (as bits 1-2, bit 0 always set), multiply-add when bit 13 or 14
//   is set, else lerp;
//   bits 16-17 first source, bits 18-23 its modifiers;
//   bits 24-31 scale.
CombinerWordParts UnpackCombinerWord(uint32_t word);
