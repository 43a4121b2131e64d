#include "platform/ios/ShownText.h"

namespace ios
{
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
