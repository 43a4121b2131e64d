#pragma once
#include <cstdint>
#include <string>

// A 128-bit identifier as four 32-bit words.
struct GUID
{
    uint32_t data[4];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

// 32 lower-case hex digits: for each word, its eight nibbles least
// significant first (0x12345678 is written 87654321).
std::string GUIDToString(const GUID& guid);
// A new random identifier (a version-4 UUID's 16 bytes, in order).
// Returns false when the system gives no random bytes; guid is then zero.
bool GenerateGUID(GUID& guid);
