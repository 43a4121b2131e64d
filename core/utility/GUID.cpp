/*
 * Makes random 128-bit identifiers from the kernel's random source and writes them as hex text,
 * reading each word from its lowest nibble upwards.
 */
#include "core/utility/GUID.h"
#include <cerrno>
#include <cstring>
#include <sys/random.h>

std::string GUIDToString(const GUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            text[8 * i + k] = kDigits[(guid.data[i] >> (4 * k)) & 15];
    return text;
}

bool GenerateGUID(GUID& guid)
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // runs until all 16 are filled.
        ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            memset(&guid, 0, sizeof(guid));
            return false;
        }
        filled += (size_t)got;
    }
    // Random UUID: version 4, variant 10xx.
    bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80);
    memcpy(&guid, bytes, sizeof(bytes));
    return true;
}
