#pragma once
#include "platform/enlighten/GeoCore.h"
#include <cstdint>

// The kit's precomputed objects. Each is a header copied as it was stored,
// followed by data blocks; what the blocks hold is fixed by this layer.
//
// Every core header (system, probe set, cube map) starts with:
//   +0  the object's GUID (16 bytes)
//   +16 int32 environment resolution
//   +20 uint32 signature kCoreSignature
// A core without the signature was not made for this solver and is refused
// (the update manager creates nothing from it).
//
// RadSystemCore (48-byte header): +24 output width, +28 output height,
//   +32 albedo width, +36 albedo height (int32 each), +40 8 bytes zero.
//   Block 0: one record per output texel, row after row: position (3 floats)
//   and normal (3 floats). A zero normal marks a texel no chart covers.
//   Blocks 1 and 2: the kit's bounce data; this solver has no bounces and the
//   readers do not keep them.
// RadProbeSetCore (128-byte header): +24 int32 probe count.
//   Block 0: probe positions, 3 floats each. Blocks 1 to 4: interpolation and
//   visibility data, kept and unused.
// RadCubeMapCore (48-byte header): +24 int32 face resolution.
//   Blocks 0 and 1: sampling data, kept and unused.
// InputWorkspace (16-byte header: the system GUID). Blocks 0 to 5: the input
//   sampling points and their clusters; this solver lights output texels
//   directly and uses none of them.
// TextureAlbedoWorkspaceMaterialData (16-byte header: the system GUID).
//   Block 0: int32 instance count n, then n instance GUIDs.
//   Block 1: int32 width, int32 height, then width x height uint16: for each
//   albedo texel the index of its instance in block 0, 0xFFFF for none.
// Visibility data is a plain byte block, kept and unused (no shadowing).
namespace Enlighten
{
enum : uint32_t { kCoreSignature = 0x31494751u }; // "QGI1"

// One data block: two words the kit keeps as they were stored, the length in
// bytes and the data (null when the length is 0 or less).
struct DataBlock
{
    uint16_t m_Word0;
    uint16_t m_Word1;
    int32_t m_Length;
    void* m_Data;
};

// Reads the common core fields of a header; false when the header is absent
// or lacks the signature.
bool ReadCoreHeader(const uint8_t* header, Geo::GeoGuid* guid, int32_t* environmentResolution);

struct RadSystemCore
{
    enum { kHeaderSize = 48, kBlockCount = 3 };
    uint8_t m_Header[kHeaderSize];
    DataBlock m_Blocks[kBlockCount];

    Geo::GeoGuid GetGuid() const;
    int32_t GetEnvironmentResolution() const;
    bool HasSignature() const;
    int32_t GetOutputWidth() const;
    int32_t GetOutputHeight() const;
};

struct InputWorkspace
{
    enum { kHeaderSize = 16, kBlockCount = 6 };
    uint8_t m_Header[kHeaderSize];
    DataBlock m_Blocks[kBlockCount];
};

struct TextureAlbedoWorkspaceMaterialData
{
    enum { kHeaderSize = 16, kBlockCount = 2 };
    uint8_t m_Header[kHeaderSize];
    DataBlock m_Blocks[kBlockCount];
};

struct RadProbeSetCore
{
    enum { kHeaderSize = 128, kBlockCount = 5 };
    uint8_t m_Header[kHeaderSize];
    DataBlock m_Blocks[kBlockCount];

    Geo::GeoGuid GetGuid() const;
    int32_t GetEnvironmentResolution() const;
    bool HasSignature() const;
    int32_t GetProbeCount() const;
};

struct RadCubeMapCore
{
    enum { kHeaderSize = 48, kBlockCount = 2 };
    uint8_t m_Header[kHeaderSize];
    DataBlock m_Blocks[kBlockCount];

    Geo::GeoGuid GetGuid() const;
    int32_t GetEnvironmentResolution() const;
    bool HasSignature() const;
    int32_t GetFaceResolution() const;
};

// Frees every block's data and then the object, through the kit's allocator.
// Null does nothing.
void FreeRadSystemCore(RadSystemCore* core);
void FreeInputWorkspace(InputWorkspace* workspace);
void FreeTextureAlbedoWorkspace(TextureAlbedoWorkspaceMaterialData* workspace);
void FreeRadProbeSetCore(RadProbeSetCore* core);
void FreeRadCubeMapCore(RadCubeMapCore* core);

// The albedo texture size of a system. False, with -1 x -1, for a null core or
// one without the signature.
bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t& width, int32_t& height);

// Bytes of scratch memory UpdateMaterialInAlbedoTextures needs for this
// workspace (0 for null or an empty instance table).
uint32_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* workspace);

// Writes one instance's colours into the albedo and emission textures
// (width x height texels of R, G, B, A bytes; either may be null): every texel
// whose instance is `instance` gets colour / scale per channel, clamped to
// [0, 1], as bytes (alpha 255). The mesh and material GUIDs must be the
// all-bits-set wildcard: this solver tells instances apart only. False when
// the workspace lacks its blocks, its texel map is not width x height, the
// scratch memory is null, a scale is not above 0 or nothing matched.
bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* workspace, uint8_t* albedo,
                                    uint8_t* emission, int32_t width, int32_t height, const Geo::GeoGuid& instance,
                                    const Geo::GeoGuid& mesh, const Geo::GeoGuid& material,
                                    const float emissiveScale[4], const float colour[4], void* scratch);
} // namespace Enlighten
