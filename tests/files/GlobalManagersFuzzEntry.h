#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then the bytes of the file that holds the
// global managers ("mainData"), read from "mem:/" as start-up reads it: with
// bit 0 of the selector clear the settings managers are preloaded (start-up
// without graphics), with it set every global manager is loaded, created
// from code when missing, and checked. Every manager and object the file
// brought is destroyed and the file closed afterwards. Answers 0.
int GlobalManagersFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzSceneProcess).
void GlobalManagersFuzzInitialize();
