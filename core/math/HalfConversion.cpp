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
} // namespace math
