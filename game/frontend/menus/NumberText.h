#pragma once
// The one whole-number format of every number the interface shows.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace Game
{
mrt::String* WholeNumberText(int64_t value);
} // namespace Game
