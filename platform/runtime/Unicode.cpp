// UTF-8 and UTF-16 conversion of strings.
#include "platform/runtime/Mrt.h"

namespace mrt
{
// Returns the number of bytes written and adds no terminator. The output isn't bounds-checked, so
// the caller must provide 3 bytes per unit, which covers the worst case.
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out)
{
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        // The test on i + 1 keeps a high surrogate at the very end from reading past the input.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // For D83D DE00 this is (0x3D << 10) + 0x200 + 0x10000 = 0x1F600. The extra step of i
            // consumes the low half.
            c = ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00) + 0x10000;
            ++i;
        }
        // Unpaired surrogates are encoded by themselves (3 bytes).
        if (c < 0x80)
            o[n++] = static_cast<unsigned char>(c);
        else if (c < 0x800)
        {
            // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
            o[n++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            o[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            o[n++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            o[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        else
        {
            // U+1F600 becomes F0 9F 98 80.
            o[n++] = static_cast<unsigned char>(0xF0 | (c >> 18));
            o[n++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            o[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return n;
}

// Malformed input doesn't fail but turns into U+FFFD. The caller must provide one unit per input
// byte; the return value is the number of units written.
size_t Utf8ToUtf16(const char* bytes, size_t length, char16_t* out)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0, n = 0;
    while (i < length)
    {
        const unsigned char lead = s[i];
        if (lead < 0x80)
        {
            out[n++] = lead;
            ++i;
            continue;
        }
        int extra;
        uint32_t value;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the first continuation byte
        // C0 and C1 are left out because they could start nothing but overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            value = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            value = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            if (lead == 0xED)
                high = 0x9F; // no encoded surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            value = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        }
        else
        {
            // A stray continuation byte or an illegal lead byte.
            out[n++] = 0xFFFD;
            ++i;
            continue;
        }
        // j runs ahead while i stays on the lead byte, so a failure knows how much was valid. For
        // E2 82 AC, value goes from 2 to 0x82 to 0x20AC.
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j)
        {
            if (j >= length)
            {
                ok = false;
                break;
            }
            const unsigned char c = s[j];
            const unsigned char lo = k == 0 ? low : 0x80;
            const unsigned char hi = k == 0 ? high : 0xBF;
            if (c < lo || c > hi)
            {
                ok = false;
                break;
            }
            value = (value << 6) | (c & 0x3F);
        }
        if (!ok)
        {
            // The maximal valid prefix becomes one replacement character; the
            // byte that broke the sequence is looked at again as a lead byte.
            out[n++] = 0xFFFD;
            // E2 82 41 gives one U+FFFD and then 'A'. ED A0 80, a lone surrogate as Utf16ToUtf8
            // writes it, gives three, because A0 is refused after ED and then both remaining bytes
            // are strays.
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        // The reverse of the pairing above: 0x1F600 leaves 0xF600, which splits into D83D and
        // DE00.
        if (value >= 0x10000)
        {
            value -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (value >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
        else
            out[n++] = static_cast<char16_t>(value);
        i = j;
    }
    return n;
}
} // namespace mrt
