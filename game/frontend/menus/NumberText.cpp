#include "game/frontend/menus/NumberText.h"
#include "platform/runtime/Mrt.h"

namespace Game
{
mrt::String* WholeNumberText(int64_t value)
{
    // What the runtime's "0" format writes for a whole number (a minus sign
    // and the decimal digits), written here into a buffer on the stack: the
    // score's text is set every frame.
    char16_t text[24];
    int start = 24;
    uint64_t magnitude = value < 0 ? 0ull - uint64_t(value) : uint64_t(value);
    do
    {
        text[--start] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        text[--start] = u'-';
    return mrt::StringNewUtf16(text + start, 24 - start);
}
} // namespace Game
