#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/Hash128.h"

class Light;

// The lights that reach the GI kit and their change-detection hashes.

// The seal appended last to every light and environment hash.
enum { kGIHashSeal = 0x0C02BD48 };

// x * 1000 + 0.5, truncated toward zero: float noise below 1/1000 does not
// change a hash.
int32_t QuantizeGIValue(float value);

// One chained hashing step: the bytes hashed with the running pair as seeds.
inline void GIHashChain(const void* bytes, size_t count, uint64_t& h1, uint64_t& h2)
{
    SpookyHash128(bytes, count, &h1, &h2);
}

// The light manager's lights in list order that are not persistent, are
// enabled on an active game object, and whose lightmapping mode m has
// (mask & m) == m. Their world placement is brought up to date first.
void CollectGILights(int mask, dynamic_array<Light*>& lights);

// Type, the quantised world-to-light matrix (a directional light without its
// translation), range, spot angle, colour, intensity, bounce intensity and
// shadow type, chained and sealed.
Hash128 ComputeLightHash(const Light& light);
