// Registers the game library's code with the runtime's implicit null checks.
// The bounds come from the link (ManagedCode.ld); a program linked without it
// leaves them undefined, and its null references crash as plain pointers do.
#include "platform/runtime/MrtNullGuard.h"

extern "C" char __quarn_game_text_start[] __attribute__((weak));
extern "C" char __quarn_game_text_end[] __attribute__((weak));

namespace Game
{
namespace
{
[[maybe_unused]] const bool g_Registered = [] {
    mrt::RegisterManagedCode(__quarn_game_text_start, __quarn_game_text_end);
    return true;
}();
} // namespace
} // namespace Game
