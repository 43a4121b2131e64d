#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the binary program cache's file reader, up to the point
// where the binary would go to the driver. The low two bits of the first
// byte choose:
//   0, 3  the rest is a cache file as it lies on disk;
//   1     the rest after three bytes is a driver's binary, written as a
//         cache file; then the byte at the position the first two give (of
//         the whole file) is changed by the third as a mask;
//   2     the same, then the file is cut at that position.
// The file lies in a private folder and is removed after the input. A file
// the reader takes is exactly one the writer writes for what it answers, and
// any change to a written file is refused. Answers 0; a broken promise
// aborts.
int BinaryProgramFileFuzzOne(const uint8_t* data, size_t size);
