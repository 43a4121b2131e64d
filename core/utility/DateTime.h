#pragma once
#include <cstdint>

// A point in time as the file systems report it: seconds since 1970 in the
// upper 32 bits, the lower 32 bits zero, so values compare in time order.
// The all-zero value means "no time" (unknown, or the file could not be
// examined).
struct DateTime
{
    uint64_t value = 0;

    bool IsZero() const { return value == 0; }
    uint32_t Seconds() const { return uint32_t(value >> 32); }

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.value == b.value; }
    friend bool operator!=(const DateTime& a, const DateTime& b) { return a.value != b.value; }
    friend bool operator<(const DateTime& a, const DateTime& b) { return a.value < b.value; }
};
static_assert(sizeof(DateTime) == 8, "a file date is 8 bytes");

// Sets the value to zero (unknown).
inline void ClearFileDate(DateTime& date)
{
    date.value = 0;
}

// The file date of a time in seconds since 1970.
inline DateTime MakeFileDate(uint32_t secondsSince1970)
{
    DateTime date;
    date.value = uint64_t(secondsSince1970) << 32;
    return date;
}
