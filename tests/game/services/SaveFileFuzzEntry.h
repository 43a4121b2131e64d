#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the stored bytes of a save file of the store "fuzz", parsed
// as a load parses them. Answers 0.
int SaveFileFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the managed runtime with the game's classes.
void SaveFileFuzzInitialize();
// The store name the fuzz inputs are scrambled with.
inline constexpr const char* kSaveFuzzStoreName = "fuzz";
