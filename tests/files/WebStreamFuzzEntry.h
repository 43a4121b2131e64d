#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte (bit 0 asks for a CRC check, the other
// bits pick the piece size) followed by a downloaded web stream. The header
// is parsed over up to 32 prefixes and the whole; a parsed stream's body
// goes through the matching memory file stream (LZMA or plain), with an LZMA
// dictionary of at most 64 KB (see LimitLzmaDictionary). The files land under
// "mem:/" and go with the stream. Answers 0.
int WebStreamFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, the file system, logging silenced.
void WebStreamFuzzInitialize();
