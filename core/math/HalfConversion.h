#pragma once
#include <cstdint>
#include <cstring>

// Float to half-float conversion by table lookup, TRUNCATING toward zero.
//
// This is the math library's converter. It is deliberately different from the
// rounding converter of the texture blitter (blit:: namespace): 65520.0 gives
// 0x7BFF here and 0x7C00 there. Keep the two apart; do not "fix" one into the
// other.
namespace math
{
// One table instance per user, zero-initialised (built false) and built on
// first use. A table reachable from several threads must be built before it is
// shared: nothing here locks.
struct HalfConversionTables
{
    uint16_t base[256];  // half bit pattern (without sign) per float exponent byte
    uint8_t shift[256];  // right shift of the 23-bit mantissa per exponent byte
    bool built;
};

void BuildHalfConversionTables(HalfConversionTables& tables);

// Converts with already built tables: truncates toward zero, flushes values
// below the smallest half denormal to signed zero, sends values too large to
// signed infinity and keeps the top ten mantissa bits of infinities and NaNs.
inline uint16_t FloatToHalfBuilt(const HalfConversionTables& tables, float value)
{
    uint32_t f;
    std::memcpy(&f, &value, sizeof(f));
    const uint32_t e = (f >> 23) & 0xFF;
    return static_cast<uint16_t>(tables.base[e] | ((f >> 16) & 0x8000) | ((f & 0x7FFFFF) >> tables.shift[e]));
}

// Builds the tables on first use, then converts.
inline uint16_t FloatToHalf(HalfConversionTables& tables, float value)
{
    if (!tables.built)
        BuildHalfConversionTables(tables);
    return FloatToHalfBuilt(tables, value);
}

// Exact half-to-single conversion: signed zeros, denormals, infinities and
// NaNs (payload kept) convert to the same value, nothing is flushed.
float HalfToFloat(uint16_t half);
} // namespace math
