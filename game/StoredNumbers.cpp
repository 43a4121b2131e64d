// The bound of the numbers this game's scripts store. Every stored number of
// the game is a distance or height in metres, a time in seconds, a speed, a
// count, a score step or a colour, and none comes near a million: a float
// past it holds no better than a tenth, and a count of a million things is no
// frame's. A stored number past it is damage of its file, named with the
// object and the field, and the field keeps its default.
#include "scripting/ScriptFieldSerialization.h"

namespace Game
{
namespace
{
constexpr double kMaxStoredNumber = 1e6;

[[maybe_unused]] const bool g_Stated = [] {
    SetMaxStoredScriptNumber(kMaxStoredNumber);
    return true;
}();
} // namespace
} // namespace Game
