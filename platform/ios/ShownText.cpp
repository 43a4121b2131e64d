#include "platform/ios/ShownText.h"
#include <cstdint>

namespace ios
{
namespace
{
// The length of the UTF-8 sequence of one character at p[i] (1 for ASCII),
// or 0 when none starts there (a stray continuation byte, a sequence cut
// short, overlong, of a surrogate or beyond U+10FFFF). *point is the
// character.
size_t SequenceAt(const unsigned char* p, size_t n, size_t i, uint32_t* point)
{
    const unsigned char c = p[i];
    size_t length = 0;
    if (c < 0x80)
        return *point = c, 1;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2, *point = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3, *point = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4, *point = c & 0x07;
    else
        return 0;
    if (n - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
        *point = (*point << 6) | (p[i + k] & 0x3F);
    }
    if ((length == 3 && (*point < 0x800 || (*point >= 0xD800 && *point <= 0xDFFF))) ||
        (length == 4 && (*point < 0x10000 || *point > 0x10FFFF)))
        return 0;
    return length;
}
} // namespace

bool IsUtf8Text(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    uint32_t point = 0;
    for (size_t i = 0; i < text.size();)
    {
        const size_t length = SequenceAt(p, text.size(), i, &point);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ShownText(std::string_view text, bool utf8, size_t limit)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t shownLength = text.size();
    if (text.size() > limit)
    {
        shownLength = limit;
        // The cut goes before a character's continuation bytes.
        while (utf8 && shownLength > 0 && (static_cast<unsigned char>(text[shownLength]) & 0xC0) == 0x80)
            --shownLength;
    }
    std::string shown;
    shown.reserve(shownLength + 24);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < shownLength;)
    {
        const unsigned char c = p[i];
        // A whole character of a UTF-8 text passes, but for the C1 controls
        // (U+0080 to U+009F, which terminals may take for escapes); a byte
        // of no whole character shows as \xNN like a control byte.
        uint32_t point = 0;
        const size_t length = utf8 && c > 0x7F ? SequenceAt(p, shownLength, i, &point) : 0;
        if (length > 1 && point >= 0xA0)
        {
            shown.append(text.data() + i, length);
            i += length;
            continue;
        }
        if (c < 0x20 || c > 0x7E)
        {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
        else
            shown += char(c);
        ++i;
    }
    if (shownLength < text.size())
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}
}
