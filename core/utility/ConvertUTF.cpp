/*
 * Converts text between UTF-8 and UTF-16 in both directions and checks UTF-8 for legality. The two
 * pointer-advancing converters decode one character at a time into a 32-bit value and test the
 * room left before storing it, so neither writes part of a character. The whole-text wrappers run
 * them in lenient mode on buffers the caller has sized for the worst case. The UTF-8 reader and
 * the validator share the same length and legality helpers.
 */
#include "core/utility/ConvertUTF.h"

namespace
{
const uint32_t kReplacementChar = 0xFFFD;
const uint32_t kMaxBMP = 0xFFFF;
const uint32_t kMaxUTF16 = 0x10FFFF;
const uint32_t kSurrogateHighStart = 0xD800;
const uint32_t kSurrogateHighEnd = 0xDBFF;
const uint32_t kSurrogateLowStart = 0xDC00;
const uint32_t kSurrogateLowEnd = 0xDFFF;
const int kHalfShift = 10;
const uint32_t kHalfBase = 0x10000;
const uint32_t kHalfMask = 0x3FF;

// Continuation bytes that follow each lead byte (5 and 6 byte forms included
// so that their length is known; they never pass the legality check).
int TrailingBytesForUTF8(UTF8 lead)
{
    // Stray continuation bytes 0x80 to 0xBF also land here: they count as one-byte sequences,
    // which IsLegalUTF8 then rejects.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Subtracted after summing the shifted bytes of a sequence of each length.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
// Lead-byte marker bits, indexed by the total number of bytes in the sequence, so index 1 (ASCII)
// adds nothing.
const UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    const UTF8 lead = source[0];
    if (length > 1)
    {
        const UTF8 second = source[1];
        // These second bytes are continuation bytes but lead to a bad value: 0xE0 0x9F would start
        // an overlong form, 0xED 0xA0 a surrogate, 0xF0 0x8F an overlong form again and 0xF4 0x90
        // a value above 0x10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F))
            return false;
    }
    return !((lead >= 0x80 && lead < 0xC2) || lead > 0xF4);
}
} // namespace

ConversionResult ConvertUTF8ToUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, bool lenient)
{
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extraBytes = TrailingBytesForUTF8(*source);
        // Must come before the legality check, which would otherwise read past sourceEnd. With
        // three bytes wanted and two left, extraBytes is 2 and the test 2 >= 2 stops the loop.
        if (extraBytes >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extraBytes + 1))
        {
            result = kSourceIllegal;
            break;
        }
        // The marker bits are summed along with the payload and taken off in one subtraction: 0xE2
        // 0x82 0xAC sums to 0xE412C, and less 0xE2080 that is 0x20AC.
        uint32_t value = 0;
        for (int i = 0; i <= extraBytes; ++i)
        {
            if (i > 0)
                value <<= 6;
            value += source[i];
        }
        value -= kOffsetsFromUTF8[extraBytes];

        const bool surrogate = value >= kSurrogateHighStart && value <= kSurrogateLowEnd;
        if ((surrogate || value > kMaxUTF16) && !lenient)
        {
            result = kSourceIllegal;
            break;
        }
        const int units = (value > kMaxBMP && value <= kMaxUTF16) ? 2 : 1;
        // Checked for one-unit characters too: a caller's target may be
        // smaller than one unit per source byte.
        if (targetEnd - target < units)
        {
            result = kTargetExhausted;
            break;
        }
        if (units == 2)
        {
            // 0x1F600 becomes 0xF600, whose upper ten bits give 0xD83D and lower ten bits 0xDE00.
            value -= kHalfBase;
            *target++ = static_cast<UTF16>((value >> kHalfShift) + kSurrogateHighStart);
            *target++ = static_cast<UTF16>((value & kHalfMask) + kSurrogateLowStart);
        }
        else
            *target++ = static_cast<UTF16>(surrogate || value > kMaxUTF16 ? kReplacementChar : value);
        source += extraBytes + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16ToUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, bool lenient)
{
    ConversionResult result = kConversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        // Reading moves source on before the outcome is known, so every stop goes back to this
        // position, and a pair that does not fit is retried whole.
        const UTF16* characterStart = source;
        uint32_t value = *source++;
        if (value >= kSurrogateHighStart && value <= kSurrogateHighEnd)
        {
            if (source < sourceEnd)
            {
                const uint32_t low = *source;
                if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
                {
                    // 0xD83D 0xDE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
                    value = ((value - kSurrogateHighStart) << kHalfShift) + (low - kSurrogateLowStart) + kHalfBase;
                    ++source;
                }
                else if (!lenient)
                {
                    source = characterStart;
                    result = kSourceIllegal;
                    break;
                }
            }
        }
        else if (!lenient && value >= kSurrogateLowStart && value <= kSurrogateLowEnd)
        {
            source = characterStart;
            result = kSourceIllegal;
            break;
        }

        const int bytes = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes)
        {
            source = characterStart;
            result = kTargetExhausted;
            break;
        }
        // The bytes are written last to first, because each step takes the low six bits: 0x20AC
        // yields 0xAC, 0x82, then 0xE2. target already stands past the character.
        target += bytes;
        UTF8* out = target;
        for (int i = bytes; i > 1; --i)
        {
            *--out = static_cast<UTF8>((value | 0x80) & 0xBF);
            value >>= 6;
        }
        *--out = static_cast<UTF8>(value | kFirstByteMark[bytes]);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* utf8, size_t byteCount, UTF16* utf16, size_t* unitCount)
{
    const UTF8* source = reinterpret_cast<const UTF8*>(utf8);
    UTF16* target = utf16;
    // byteCount units are always enough, since no sequence yields more units than it has bytes;
    // four bytes make two units.
    const ConversionResult result = ConvertUTF8ToUTF16(&source, source + byteCount, &target, utf16 + byteCount, true);
    if (result == kSourceIllegal)
    {
        *unitCount = 0;
        return false;
    }
    *unitCount = static_cast<size_t>(target - utf16);
    return true;
}

bool UTF16ToUTF8(const UTF16* utf16, size_t unitCount, char* utf8, size_t* byteCount)
{
    const UTF16* source = utf16;
    UTF8* start = reinterpret_cast<UTF8*>(utf8);
    UTF8* target = start;
    // A lone unit takes at most three bytes and a pair four, so the target cannot run out.
    const ConversionResult result = ConvertUTF16ToUTF8(&source, source + unitCount, &target, start + unitCount * 4, true);
    if (result == kSourceIllegal)
    {
        *byteCount = 0;
        return false;
    }
    *byteCount = static_cast<size_t>(target - start);
    return true;
}

// Unlike UTF8ToUTF16, this refuses a character cut off at the end. Empty input is valid.
bool IsValidUTF8(const char* utf8, size_t byteCount)
{
    const UTF8* source = reinterpret_cast<const UTF8*>(utf8);
    const UTF8* end = source + byteCount;
    while (source < end)
    {
        const int extraBytes = TrailingBytesForUTF8(*source);
        if (extraBytes >= end - source || !IsLegalUTF8(source, extraBytes + 1))
            return false;
        source += extraBytes + 1;
    }
    return true;
}
