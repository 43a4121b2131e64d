/*
 * Compares, converts, formats, joins and splits strings one byte at a time, keeping no state
 * between calls. The functions that return a string build a new one and leave their input alone.
 * FormatString collects its arguments for FormatStringV, which formats into a fixed stack buffer.
 * The float and version parsers walk a pointer forward and keep what they have read when a
 * character does not fit, without reporting an error.
 */
#include "core/utility/StringUtility.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
inline unsigned char FoldASCII(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}

bool BeginsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix needs no length check: its terminating zero differs from the
    // prefix character there and ends the comparison.
    while (*prefix != '\0')
    {
        if (*text != *prefix)
            return false;
        ++text;
        ++prefix;
    }
    return true;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    // Testing only x for the end is enough: if y ends first, its zero differs from *x and stops
    // the loop.
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return (int)*x - (int)*y;
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    while (*x != 0 && FoldASCII(*x) == FoldASCII(*y))
    {
        ++x;
        ++y;
    }
    return (int)FoldASCII(*x) - (int)FoldASCII(*y);
}

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + ('a' - 'A'));
    return result;
}

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - ('a' - 'A'));
    return result;
}

int64_t StringToInt(const char* text)
{
    return (int64_t)atol(text);
}

std::string IntToString(int value)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

float ParseSimpleFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (IsDigit(*p))
    {
        // Digits add up in double and are narrowed to float once at the end: "-12.5" goes 1, 12,
        // then 12 + 5 * 0.1, and the sign is applied last.
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (IsDigit(*p))
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }
    // The sign and the point count as read: "+1.5x" gives 4, while "abc" gives 0 along with the
    // value 0.
    if (consumed != nullptr)
        *consumed = (int)(p - text);
    float result = (float)value;
    return negative ? -result : result;
}

static int HexDigitValue(char c)
{
    // Digits, then upper-case, then lower-case letters; no validation.
    if (c < ':')
        return c - '0';
    // 'A' is 65, so 65 - 55 gives 10; below, 'a' is 97 and 97 - 87 gives 10 as well.
    if (c <= 'Z')
        return c - 55;
    return c - 87;
}

size_t HexStringToBytes(const char* text, size_t byteCount, uint8_t* out)
{
    size_t converted = 0;
    if (text != nullptr)
    {
        const char* p = text;
        // p[1] is read only when p[0] is not the end. An odd last digit is left out: "1a2" with
        // byteCount 2 converts 0x1a, and the second byte becomes 0.
        while (converted < byteCount && p[0] != '\0' && p[1] != '\0')
        {
            out[converted++] = (uint8_t)(HexDigitValue(p[0]) * 16 + HexDigitValue(p[1]));
            p += 2;
        }
    }
    for (size_t i = converted; i < byteCount; ++i)
        out[i] = 0;
    return converted;
}

std::string BytesToHexString(const void* bytes, size_t byteCount)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    std::string result(byteCount * 2, '0');
    for (size_t i = 0; i < byteCount; ++i)
    {
        result[2 * i] = kDigits[b[i] >> 4];
        result[2 * i + 1] = kDigits[b[i] & 15];
    }
    return result;
}

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    // The result is the length the full text needs, so a value of size or more means that the text
    // was cut.
    return vsnprintf(buffer, size, format, args);
}

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[10240];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    // For a cut text, written is larger than what the buffer holds, so the string is taken up to
    // the terminating zero and not by that count.
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string ConcatStrings(const char* a, const char* b)
{
    std::string result;
    size_t la = strlen(a), lb = strlen(b);
    result.reserve(la + lb);
    result.append(a, la);
    result.append(b, lb);
    return result;
}

std::string AppendCString(const std::string& text, const char* suffix)
{
    std::string result(text);
    result += suffix;
    return result;
}

std::string JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second)
{
    std::string result(first);
    if (!first.empty() && !second.empty())
        result += separator;
    result += second;
    return result;
}

std::string TrimCharacters(std::string_view text, std::string_view characters)
{
    size_t begin = text.find_first_not_of(characters);
    // Handles empty text and text made only of trimmed characters; past this point the search from
    // the back must find something too, and end is not below begin.
    if (begin == std::string_view::npos)
        return std::string();
    size_t end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

void SplitString(std::string_view text, char separator, std::vector<std::string>& out, int maximumParts)
{
    size_t position = 0;
    int remaining = maximumParts;
    // Only stored pieces count down, and the value 1 leaves the rest unsplit. A limit of 0 starts
    // below 1 and so never stops the loop. "a,,b,c" with a limit of 2 gives "a" and ",b,c".
    while (remaining != 1)
    {
        size_t found = text.find(separator, position);
        if (found == std::string_view::npos)
            break;
        if (found > position)
        {
            out.emplace_back(text.substr(position, found - position));
            --remaining;
        }
        position = found + 1;
    }
    // After a trailing separator position equals the size, so no empty last piece is added.
    if (position < text.size())
        out.emplace_back(text.substr(position));
}

// Higher parts sit in higher bits, so results can be compared as plain unsigned numbers, with the
// letters ranking d, a, b, f, p. "12.0.4f10" gives 0x12048010.
uint32_t ParseVersionString(const char* version)
{
    // Layout, high to low nibble: major tens, major units, minor, patch,
    // release letter code, build hundreds, tens, units. A text that ends (or
    // stops matching) early keeps the parts read so far and the letter 'r'.
    const uint32_t kReleaseCode = 0x8000;
    if (version == nullptr || version[0] == '\0')
        return 0;
    const char* p = version;
    if (!IsDigit(p[0]))
        return 0;
    uint32_t major = (uint32_t)(p[0] - '0');
    ++p;
    if (IsDigit(p[0]))
    {
        // Multiplying by 16 keeps each decimal digit in its own nibble: "12" becomes 0x12, not 12.
        major = major * 16 + (uint32_t)(p[0] - '0');
        ++p;
    }
    uint32_t result = major << 24;

    if (p[0] != '.' || !IsDigit(p[1]))
        return result | kReleaseCode;
    result |= (uint32_t)(p[1] - '0') << 20;
    p += 2;

    if (p[0] != '.' || !IsDigit(p[1]))
        return result | kReleaseCode;
    result |= (uint32_t)(p[1] - '0') << 16;
    p += 2;

    uint32_t letter;
    switch (p[0])
    {
        case 'a': case 'A': letter = 0x4000; break;
        case 'b': case 'B': letter = 0x6000; break;
        case 'd': case 'D': letter = 0x2000; break;
        case 'f': case 'F': case 'r': case 'R': letter = 0x8000; break;
        case 'p': case 'P': letter = 0xA000; break;
        default:
            // Any other letter is taken with code 0 and the build digits after it are still read:
            // "5.1.3x2" gives 0x05130002.
            if ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))
                letter = 0;
            else
                return result | kReleaseCode;
            break;
    }
    result |= letter;
    ++p;

    uint32_t build = 0;
    // Stopping at three digits keeps build within the low 12 bits, clear of the letter code.
    for (int digits = 0; digits < 3 && IsDigit(p[0]); ++digits, ++p)
        build = build * 16 + (uint32_t)(p[0] - '0');
    return result | build;
}
