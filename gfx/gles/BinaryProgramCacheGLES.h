#pragma once
#include <string>

// The folder of the binary program cache: "/QuarnShaderCache/" under the
// application's caches folder, one file per program.

// Decides whether the cache can be used on this context and, when it can,
// sets its folder and creates it. False when the renderer is known to
// mishandle program binaries, when the context has no program-binary entry
// points or formats, or when the caches folder is not known or the cache
// folder cannot be made.
bool InitBinaryProgramCache();
// The folder set by the last successful InitBinaryProgramCache; empty before.
const std::string& GetBinaryProgramCacheFolder();

#include "gfx/device/LabelledAllocator.h"
#include <cstddef>
#include <cstdint>

// The file of one program inside the cache folder: 33 characters made only
// from a digest of the five stage sources and the context's renderer and
// version strings, so a later run on the same driver finds the same file and
// no outside text ever becomes part of a path. Empty when the cache has no
// folder.
std::string GetBinaryProgramCachePath(const std::string* const sources, int sourceCount);

// The largest cache file that is read; a larger one is a miss.
constexpr uint64_t kMaxBinaryProgramFileSize = 64u * 1024u * 1024u;

// A cache file: the 4 bytes "QPB1", the driver's 4-byte format word, the
// binary's length (4 bytes) and the SHA-1 of the format word and the binary
// (20 bytes), the numbers in this machine's byte order, then the binary.
// Whatever a torn write or a damaged disk left is found before any of it
// reaches the driver.
constexpr size_t kBinaryProgramFileHeaderSize = 32;
// The bytes of the cache file of a format word and a binary.
std::string BinaryProgramFileContents(uint32_t format, const uint8_t* binary, size_t size);
// Checks a cache file's bytes and takes out its format word and binary.
// False when the bytes are not such a file whole: another magic, a length
// other than what follows the header (or none), a digest that does not
// match.
bool ParseBinaryProgramFile(const uint8_t* bytes, size_t size, uint32_t& format, LabelledVector<uint8_t>& binary);

// Reads and checks a cache file. False (a miss, with the binary empty) when
// the file is missing, larger than kMaxBinaryProgramFileSize, cannot be read
// whole, or is not a whole cache file.
bool ReadBinaryProgramFile(const std::string& path, uint32_t& format, LabelledVector<uint8_t>& binary);

// Writes the format word and the binary as a cache file, to a temporary file
// next to the cache file, and renames it into place, so no partial file is
// ever seen under the cache name. False with the reason when it could not be
// written; the file in place is then kept as it was.
bool WriteBinaryProgramFile(const std::string& path, uint32_t format, const LabelledVector<uint8_t>& binary,
                            std::string* error);
