#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the text of a frame-times file. With bit 0 of the first
// byte set, the rest is written to a file in a private folder and read from
// there (the file is removed after the input); else the rest is parsed as it
// is. An accepted list holds at least one time, each above 0 and at most the
// longest frame; a refused one says why. Answers 0; a broken promise aborts.
int FrameTimesFuzzOne(const uint8_t* data, size_t size);
