#pragma once
#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321) of a byte buffer. Always true.
bool ComputeMD5(const void* data, size_t length, uint8_t (&digest)[16]);
