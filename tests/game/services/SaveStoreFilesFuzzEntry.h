#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the save store's handling of the files it finds. The
// first byte chooses what stands under the local copy of "a.sav" (bits 0-2)
// and under its fall-back (bits 3-5): the previous version beside it, or
// with bit 6 set the backup folder's copy. Each is one of: nothing, a file
// of its bytes (0, 1 and 7 below stand for shapes 0, 1 and 7), an empty file,
// a folder, a sparse file past the store's size bound, a link to a file of
// its bytes, a dangling link, a file of its bytes:
//   0 nothing  1 file  2 empty  3 folder  4 too large  5 link  6 dangling
//   7 file
// The second byte splits the rest into the two copies' bytes. The store's
// folders lie in a private folder, made afresh for the input and removed
// after it. A read answers the local copy when it is a readable file, else
// the fall-back when that is, else nothing; the listing holds the store
// files that are files; with bit 7 set, the copy read is set aside and the
// next read answers the next copy. Answers 0; a broken promise aborts.
int SaveStoreFilesFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the managed runtime with the game's classes.
void SaveStoreFilesFuzzInitialize();
