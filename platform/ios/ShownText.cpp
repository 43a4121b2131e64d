#include "platform/ios/ShownText.h"
#include <cstdint>

namespace ios
{
bool IsUtf8Text(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = p[i];
        size_t length = 0;
        uint32_t point = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, point = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, point = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, point = c & 0x07;
        else
            return false;
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (p[i + k] & 0x3F);
        }
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
            (length == 4 && (point < 0x10000 || point > 0x10FFFF)))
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
    for (size_t i = 0; i < shownLength; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || (!utf8 && c > 0x7F))
        {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
        else
            shown += char(c);
    }
    if (shownLength < text.size())
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}
}
