#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then bytes that reach the disk cache.
// The low two bits of the selector pick the reader:
//   0, 1  a downloaded web stream fed to a decompressor, into memory (0) or
//         into the disk cache (1); bit 2 asks for a CRC check; the higher
//         bits pick the piece size the download arrives in (0: all at once,
//         which takes the direct path for plain streams); the LZMA
//         dictionary is held to 64 KB (see LimitLzmaDictionary);
//   2     a cached bundle's "__info" (the bytes after the selector) next to
//         one data file: read with its names, then found by the cache's
//         index walk;
//   3     the cache root's "__info", read when the cache opens its folder.
// The cache lives under "mem:/" with a fixed clock and is set up anew for
// each input. Answers 0.
int WebCacheFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, the file system, logging silenced.
void WebCacheFuzzInitialize();
