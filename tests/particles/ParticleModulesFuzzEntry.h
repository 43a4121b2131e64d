#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One fuzz input: a selector byte, then the stored form of one particle
// module (bits 0-1: the initial, shape or emission module, or a curve and a
// gradient) read by one reader (bits 2-3: streamed, swapped streamed, safe
// read of the native or the swapped data). The values read then drive the
// module: curve evaluation and ranges, emission counts, start values and
// shape placement into a small buffer, the shape's bounds.
int ParticleModulesFuzzOne(const uint8_t* data, size_t size);
// The stored form of the module of the selector's low bits (with some values
// off their defaults), in the byte order of bit 2.
std::string ParticleModulesWriteSeed(int module, bool swapped);
