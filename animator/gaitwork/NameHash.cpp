/*
 * Computes the CRC-32 of whole names in one pass, and of transform paths in a register carried
 * from one component to the next.
 */
#include "animator/gaitwork/NameHash.h"
#include "core/utility/Hashing.h"
#include <cstring>

namespace gaitwork
{
uint32_t NameHash(const char* bytes, size_t count)
{
    return CRCDone(CRCFeed(CRCBegin(), bytes, count));
}

uint32_t NameHash(const char* name)
{
    if (name == nullptr)
        return 0;
    return NameHash(name, std::strlen(name));
}

uint32_t AppendPathHash(uint32_t previous, const char* name)
{
    uint32_t reg = CRCBegin();
    if (previous != kEmptyPathRegister)
    {
        static const char kSeparator = '/';
        reg = CRCFeed(previous, &kSeparator, 1);
    }
    // A null name still leaves its separator in the register when the path is not empty.
    if (name != nullptr)
        reg = CRCFeed(reg, name, std::strlen(name));
    return reg;
}
} // namespace gaitwork
