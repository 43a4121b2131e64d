#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then the bytes of a path file, read into
// nodes as the game reads them. A whole number of nodes is read whole, in
// order; any other length is refused with the class library's exception.
// With bit 0 of the selector set, a path of two nodes or more is built from
// what was read (straight lines with bit 1 set, else the curve its node count
// chooses), closed with bit 2, and points are taken along it. Answers 0; a
// broken promise aborts.
int SplineFileFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the managed runtime with the game's classes.
void SplineFileFuzzInitialize();
