#include "core/utility/GlobalCallbacks.h"

namespace
{
// Zero-filled before any static initialiser registers into it.
GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    return s_GlobalCallbacks;
}
