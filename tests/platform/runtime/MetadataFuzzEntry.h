#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the bytes of the managed runtime's metadata file, checked
// as start-up checks it (from a file in a data folder of the fuzzer's own).
// Answers 0.
int MetadataFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the data folder, removed at exit.
void MetadataFuzzInitialize();
