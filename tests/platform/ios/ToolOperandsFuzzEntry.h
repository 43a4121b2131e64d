#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the command-line readers of the tools. With bit 0 of
// the first byte clear, the rest are the words after the program name
// (separated by zero bytes), read as operands; the second byte gives the
// least number of operands (its low two bits) and the most (the next two, on
// top of the least). With bit 0 set, the rest is a whole number, read in C
// notation (bit 1 set) or base 10, within bounds the second byte picks.
// The usage texts go to standard output and standard error. Answers 0; a
// broken promise aborts.
int ToolOperandsFuzzOne(const uint8_t* data, size_t size);
