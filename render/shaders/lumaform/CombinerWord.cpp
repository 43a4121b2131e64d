/*
 * Splits a packed texture-combiner word into operands, modifiers, operation and scale, with bit 15
 * choosing between the two-operand and three-operand layouts.
 */
#include "render/shaders/lumaform/CombinerWord.h"

CombinerWordParts UnpackCombinerWord(uint32_t word)
{
    CombinerWordParts parts = {};
    parts.sources[1] = static_cast<int>(word & 3u);
    parts.modifiers[1] = static_cast<int>((word >> 2) & 0x3Fu);
    parts.sources[0] = static_cast<int>((word >> 16) & 3u);
    parts.modifiers[0] = static_cast<int>((word >> 18) & 0x3Fu);
    parts.scale = static_cast<int>(word >> 24);
    if ((word & 0x8000u) == 0)
    {
        parts.operation = static_cast<int>((word >> 8) & 0xFFu);
        return parts;
    }
    parts.sources[2] = static_cast<int>((word >> 8) & 3u);
    // Two stored bits plus a fixed low bit: 0x8800 has 1 in bits 11-12, giving (1 << 1) | 1 = 3.
    parts.modifiers[2] = static_cast<int>(((word >> 11) & 3u) << 1) | 1;
    parts.operation = (word & 0x6000u) != 0 ? 8 : 5;
    return parts;
}
