#pragma once
// The class library's random generator as compiled code sees it.
#include "platform/runtime/MrtCorlib.h"

namespace mrt::corlib
{
struct ArgumentOutOfRangeException : ArgumentException {};

// System.Random: the subtractive generator of Knuth (The Art of Computer
// Programming, vol. 2, 3.6), in the form the class library uses.
//
// Seeding (seed s): mj = 161803398 - |s| (|int.MinValue| taken as
// int.MaxValue); SeedArray[55] = mj; then for i = 1..54 the entry (21 i) mod 55
// gets mk, starting from mk = 1, with mk = mj - mk (plus 2^31 - 1 when
// negative) and mj the entry just written. Four passes then replace each entry
// i = 1..55 by SeedArray[i] - SeedArray[1 + (i + 30) mod 55], plus 2^31 - 1
// when negative. inext = 0, inextp = 21.
//
// Each sample advances both indices (1..55, wrapping), takes
// SeedArray[inext] - SeedArray[inextp], maps 2^31 - 1 to 2^31 - 2 and
// negative values up by 2^31 - 1, stores it at inext and returns it: a value
// in [0, 2^31 - 2]. Next() is a sample; NextDouble() a sample / (2^31 - 1);
// NextBytes fills each byte with a sample mod 256. The parameterless
// constructor seeds from the millisecond tick count.
struct Random : Object
{
    int32_t inext;                // +16
    int32_t inextp;               // +20
    ArrayOf<int32_t>* SeedArray;  // +24, 56 entries

    void Constructor();
    void ConstructorSeed(int32_t seed);
    int32_t Next();
    int32_t NextMax(int32_t maxValue);
    int32_t NextRange(int32_t minValue, int32_t maxValue);
    double NextDouble();
    void NextBytes(ArrayOf<uint8_t>* buffer);
    double Sample();

    int32_t InternalSample();
    double GetSampleForLargeRange();
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Random, inext) == 16 && offsetof(Random, inextp) == 20 && offsetof(Random, SeedArray) == 24);
#pragma GCC diagnostic pop
} // namespace mrt::corlib
