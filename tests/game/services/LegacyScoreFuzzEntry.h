#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the text of an older high-score file, read into a table as
// a load reads it. The entries must come out best first with finite scores.
// Answers 0.
int LegacyScoreFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the managed runtime with the game's classes.
void LegacyScoreFuzzInitialize();
