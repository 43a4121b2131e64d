// System.Random: the subtractive generator described in MrtCorlib.h.
#include "platform/runtime/MrtRandom.h"
#include <chrono>
#include <climits>

namespace mrt::corlib
{
namespace
{
// The modulus of the generator: a negative difference gets kMBig added, and the largest sample is
// kMBig - 1.
constexpr int32_t kMBig = INT32_MAX;
constexpr int32_t kMSeed = 161803398;

// Subtraction with the wrap-around of the class library's unchecked 32-bit
// arithmetic: a seed above 161803398 makes the start value negative, and the
// sums of the seeding passes then leave the 32-bit range.
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Keeps the low 32 bits of a millisecond count, so the result wraps and may be negative;
// ConstructorSeed accepts both.
int32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int32_t>(
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}
} // namespace

void Random::Constructor() { ConstructorSeed(TickCount()); }

void Random::ConstructorSeed(int32_t seed)
{
    SeedArray = ArrayNewOf<int32_t>(GetClass<int32_t>(), 56);
    int32_t* a = SeedArray->Items();
    // A seed and its negative give the same sequence: 5 and -5 both start from 161803393.
    // INT32_MIN has no positive counterpart, so INT32_MAX takes its place.
    const int32_t subtraction = seed == INT32_MIN ? INT32_MAX : (seed < 0 ? -seed : seed);
    int32_t mj = Sub(kMSeed, subtraction);
    a[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i < 55; ++i)
    {
        // 21 and 55 share no factor, so i = 1 to 54 reaches each slot from 1 to 54 once: 21, 42, 8
        // and so on. Slot 55 already holds the start value and slot 0 stays unused.
        const int ii = (21 * i) % 55;
        a[ii] = mk;
        mk = Sub(mj, mk);
        if (mk < 0)
            mk += kMBig;
        mj = a[ii];
    }
    for (int k = 1; k < 5; ++k)
    {
        for (int i = 1; i < 56; ++i)
        {
            // The passes work in place, so the order counts: i = 1 reads slot 32, while i = 25
            // reads slot 1, which this pass has already changed.
            a[i] = Sub(a[i], a[1 + (i + 30) % 55]);
            if (a[i] < 0)
                a[i] += kMBig;
        }
    }
    // Both cursors advance before use, so the first draw is a[1] - a[22].
    inext = 0;
    inextp = 21;
}

int32_t Random::InternalSample()
{
    if (SeedArray == nullptr)
        ConstructorSeed(TickCount());
    int32_t* a = SeedArray->Items();
    int32_t next = inext + 1;
    int32_t nextp = inextp + 1;
    if (next >= 56)
        next = 1;
    if (nextp >= 56)
        nextp = 1;
    int32_t value = Sub(a[next], a[nextp]);
    // Keeps kMBig itself from being returned, so that Sample stays below 1.0.
    if (value == kMBig)
        --value;
    if (value < 0)
        value += kMBig;
    a[next] = value;
    inext = next;
    inextp = nextp;
    return value;
}

double Random::Sample() { return InternalSample() * (1.0 / kMBig); }

// Takes two draws, the second only for the sign. The sum runs from 0 to 4294967292 and is divided
// by 4294967293, so the result stays below 1.
double Random::GetSampleForLargeRange()
{
    int32_t result = InternalSample();
    if (InternalSample() % 2 == 0)
        result = -result;
    double d = result;
    d += INT32_MAX - 1;
    d /= 2.0 * static_cast<uint32_t>(INT32_MAX) - 1;
    return d;
}

int32_t Random::Next() { return InternalSample(); }

int32_t Random::NextMax(int32_t maxValue)
{
    if (maxValue < 0)
        RaiseFromName(GetCorlib(), "System", "ArgumentOutOfRangeException",
                      "'maxValue' must be greater than zero.\nParameter name: maxValue");
    return static_cast<int32_t>(Sample() * maxValue);
}

int32_t Random::NextRange(int32_t minValue, int32_t maxValue)
{
    if (minValue > maxValue)
        RaiseFromName(GetCorlib(), "System", "ArgumentOutOfRangeException",
                      "'minValue' cannot be greater than maxValue.\nParameter name: minValue");
    // Widened first: INT32_MIN to INT32_MAX spans 4294967295, which no int32_t holds. Equal bounds
    // give range 0 and return minValue.
    const int64_t range = static_cast<int64_t>(maxValue) - minValue;
    if (range <= INT32_MAX)
        return static_cast<int32_t>(Sample() * static_cast<double>(range)) + minValue;
    return static_cast<int32_t>(static_cast<int64_t>(GetSampleForLargeRange() * static_cast<double>(range)) + minValue);
}

double Random::NextDouble() { return Sample(); }

void Random::NextBytes(ArrayOf<uint8_t>* buffer)
{
    if (buffer == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: buffer");
    uint8_t* bytes = buffer->Items();
    for (int32_t i = 0; i < buffer->Length(); ++i)
        bytes[i] = static_cast<uint8_t>(InternalSample() % 256);
}
} // namespace mrt::corlib
