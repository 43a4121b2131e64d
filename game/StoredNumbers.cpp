// The bound of the numbers this game's scripts store. Every stored number of
// the game is a distance or height in metres, a time in seconds, a speed, a
// count, a score step or a colour, and none comes near a million: a float
// past it holds no better than a tenth, and a count of a million things is no
// frame's. A stored number past it is damage of its file, named with the
// object and the field, and the field keeps its default. So is a stored
// reference that names no object in a field marked as one its script needs.
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "scripting/ScriptFieldSerialization.h"

namespace Game
{
namespace
{
constexpr double kMaxStoredNumber = 1e6;

[[maybe_unused]] const bool g_Stated = [] {
    SetMaxStoredScriptNumber(kMaxStoredNumber);
    SetNeededReferenceAttribute(mrt::Attr<NeededReference>());
    return true;
}();
} // namespace

MRT_CLASS(NeededReference, mrt::corlib::Attribute, GameLiterals::kImage, "", "NeededReference") {}
} // namespace Game
