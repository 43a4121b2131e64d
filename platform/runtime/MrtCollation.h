#pragma once
// The core library's culture-aware text comparison (String.Compare without a
// culture argument): the root collation order of the Unicode collation
// algorithm, so that "10" sorts before "9", case and accents order after the
// letters themselves, and a missing text sorts before every text, the empty
// one included. Ordinal comparisons stay with their callers.
#include "platform/runtime/Mrt.h"

namespace mrt
{
namespace corlib
{
// Negative, zero or positive as a orders before, with or after b.
int32_t StringCompare(String* a, String* b);
} // namespace corlib
} // namespace mrt
