/*
 * Holds one atomic function pointer that starts null; a query calls whichever source was installed
 * last.
 */
#include "core/utility/PlatformFontNames.h"
#include <atomic>

namespace
{
std::atomic<PlatformFallbackFontNamesSource> g_Source{nullptr};
}

void SetPlatformFallbackFontNamesSource(PlatformFallbackFontNamesSource source)
{
    g_Source.store(source, std::memory_order_release);
}

const char* const* QueryPlatformFallbackFontNames()
{
    // Loaded once, so the null test and the call see the same pointer.
    PlatformFallbackFontNamesSource source = g_Source.load(std::memory_order_acquire);
    return source != nullptr ? source() : nullptr;
}
