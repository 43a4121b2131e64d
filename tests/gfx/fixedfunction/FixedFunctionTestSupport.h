#pragma once
#include "gfx/fixedfunction/FixedFunctionKey.h"
#include <cstdint>

// Combiner words as the shader parser builds them. A source is a kind
// (0 previous, 1 texture, 2 constant, 3 vertex colour) with a modifier
// (0 colour, 1 alpha, 2 one minus colour, 3 one minus alpha).
namespace ffwords
{
enum { kPrevious = 0, kTexture = 1, kConstant = 2, kPrimary = 3 };

constexpr uint32_t Source(int kind, int modifier = 0) { return static_cast<uint32_t>(kind | (modifier << 2)); }

// Operation 0 (first source alone), 1, 2, 4 or an unsupported code.
constexpr uint32_t Word(int operation, uint32_t first, uint32_t second = 0, int scale = 1)
{
    return static_cast<uint32_t>(scale) << 24 | first << 16 | static_cast<uint32_t>(operation) << 8 | second;
}
// first lerped against second by the alpha of factor (one minus it when oneMinus).
constexpr uint32_t Lerp(uint32_t first, uint32_t second, int factor, bool oneMinus = false, int scale = 1)
{
    return static_cast<uint32_t>(scale) << 24 | first << 16 | (0x80u | factor | (oneMinus ? 8u : 0u)) << 8 | second;
}
// first times the alpha of factor, plus second.
constexpr uint32_t MultiplyAdd(uint32_t first, int factor, uint32_t second, int scale = 1)
{
    return static_cast<uint32_t>(scale) << 24 | first << 16 | (0xA0u | factor) << 8 | second;
}

// The parser's defaults: colour = the texture, alpha = the texture's alpha.
constexpr uint32_t kDefaultColor = Word(0, Source(kTexture));
constexpr uint32_t kModulate = Word(1, Source(kTexture), Source(kPrevious));
}  // namespace ffwords
