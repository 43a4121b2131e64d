#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then bytes. The low two bits of the
// selector pick the reader of the device host:
//   0  a PNG file, read from an unnamed in-memory file;
//   1  an XML property list; a parsed one is written and must read back;
//   2  a device profile (relative paths against "/base");
//   3  launch arguments, separated by zero bytes.
// With bit 2 of the selector set, the bytes are an input script instead;
// with bit 3, a vendor identifier file.
// Answers 0.
int PlatformFuzzOne(const uint8_t* data, size_t size);
