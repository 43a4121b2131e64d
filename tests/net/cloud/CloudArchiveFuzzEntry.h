#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the first two bytes (little-endian) give the length of
// the archived "e" file that follows, the rest is the "s" file; the block is
// loaded from them (with a small read buffer, so lines span reads), and a
// loaded block must save and load again to the same events and session
// header. The whole input is also read as response header text, with and
// without an error text. Answers 0.
int CloudArchiveFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory labels and the file system.
void CloudArchiveFuzzInitialize();
