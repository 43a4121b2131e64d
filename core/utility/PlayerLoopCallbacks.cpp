/*
 * Owns the one callback table and hands it out by reference, so callers write its slots directly.
 */
#include "core/utility/PlayerLoopCallbacks.h"

namespace
{
PlayerLoopCallbacks g_Callbacks;
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return g_Callbacks;
}
