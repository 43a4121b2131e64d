#include "core/math/HalfConversion.h"

namespace math
{
void BuildHalfConversionTables(HalfConversionTables& tables)
{
    for (int b = 0; b < 256; ++b)
    {
        const int e = b - 127;
        if (e < -24)
        {
            // Below the smallest half denormal: signed zero.
            tables.base[b] = 0;
            tables.shift[b] = 24;
        }
        else if (e < -14)
        {
            // Half denormals.
            tables.base[b] = static_cast<uint16_t>(0x0400 >> (-e - 14));
            tables.shift[b] = static_cast<uint8_t>(-e - 1);
        }
        else if (e <= 15)
        {
            // Normal halves.
            tables.base[b] = static_cast<uint16_t>((e + 15) << 10);
            tables.shift[b] = 13;
        }
        else if (e < 128)
        {
            // Too large: infinity.
            tables.base[b] = 0x7C00;
            tables.shift[b] = 24;
        }
        else
        {
            // Infinity and NaN: the top ten mantissa bits are kept.
            tables.base[b] = 0x7C00;
            tables.shift[b] = 13;
        }
    }
    tables.built = true;
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000 | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // A denormal half is a normal float: shift the mantissa up to its
        // leading one and lower the exponent by the shift.
        uint32_t e = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3FF) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace math
