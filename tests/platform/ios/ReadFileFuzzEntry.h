#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the device layer's file reading (what the user defaults
// and the vendor identifier are read with). The low three bits of the first
// byte choose what stands under the path read, in a private folder, made
// afresh for the input and removed after it:
//   0, 5-7  a file holding the rest of the input;
//   1       an empty file;
//   2       a folder (holding a file with the rest);
//   3       nothing;
//   4       with the selector 4 itself, a sparse file 1 or 2 bytes (the next
//           byte's low bit) past the 16 MB bound a reader may set, the rest
//           of the input at its end; else as 0.
// A read that succeeds answers exactly the file's bytes; one that fails says
// why. Answers 0; a broken promise aborts.
int ReadFileFuzzOne(const uint8_t* data, size_t size);
