#pragma once
#include "platform/enlighten/EnlightenData.h"
#include "platform/enlighten/GeoCore.h"
#include <cstdint>

// The container the kit's precomputed objects are stored in, little-endian:
//   uint32 magic kDataFileMagic
//   uint32 kind (kDataKind...)
//   the object's header, as many bytes as its kind has
//   its blocks in order, each: uint16, uint16, int32 length, length bytes
//   (no bytes when the length is 0 or less)
// A reader keeps the blocks the selection mask asks for (their words and
// length go into the object, their data into an allocation of exactly
// length bytes) and skips the others without reading their data.
//
// Block selection masks, per block in file order (0: always kept):
//   input workspace  0, 1, 2, 4, 8, 16
//   system core      0, 1, 2
//   albedo workspace 0, 1
//   probe-set core   1, 8, 2, 4, 16
namespace Enlighten
{
enum : uint32_t
{
    kDataFileMagic = 0xAD105174u,
    kDataKindInputWorkspace = 15,
    kDataKindRadSystemCore = 32,
    kDataKindAlbedoWorkspace = 3,
    kDataKindRadProbeSetCore = 27,
};

// Each answers a new object in the kit's memory, or null when the magic or
// kind differ, a read fails, memory runs out or the stream is no longer ok.
// Block data is read in bounded pieces: a length beyond the end of the data
// fails once the data runs out, having allocated no more than was there.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t blockMask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t blockMask);
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspace(Geo::IGeoStream& stream, uint32_t blockMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t blockMask);

// Writes one container with every block given; false when a write fails.
bool WriteDataFile(Geo::IGeoStream& stream, uint32_t kind, const uint8_t* header, size_t headerSize,
                   const DataBlock* blocks, int blockCount);
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core);
bool WriteTextureAlbedoWorkspace(Geo::IGeoStream& stream, const TextureAlbedoWorkspaceMaterialData& workspace);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core);
} // namespace Enlighten
