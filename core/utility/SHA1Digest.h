#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-1 of a byte buffer.
void ComputeSHA1(const void* data, size_t length, uint8_t (&digest)[20]);
// The SHA-1 digest as 40 lower-case hex digits, for file and folder names.
std::string ComputeSHA1Text(const void* data, size_t length);
