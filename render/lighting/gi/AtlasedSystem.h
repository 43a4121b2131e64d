#pragma once
#include "platform/enlighten/EnlightenUpdateManager.h"
#include "core/utility/Hash128.h"
#include "render/textures/TextureFormat.h"
#include <atomic>
#include <cstdint>

// The output textures shared by the systems of one lightmap atlas: texture 0
// (outputs 0 and 2-4), texture 1 (output 1) and texture 2 (the systems'
// normal textures), by instance ID (0 when absent).
struct GIAtlasTextures
{
    int32_t textures[3] = {0, 0, 0};
    bool dirty[3] = {false, false, false};
    std::atomic<int32_t> referenceCount{1};
};

// A kit system whose outputs go straight into the atlas textures of its
// lightmap atlas, at the system's place in the atlas.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem();
    ~AtlasedSystem() override;
    void* AllocateOutput(int32_t output) override;
    void* GetOutputPointer(int32_t output) override;
    int32_t GetOutputPitch(int32_t output) override;
    void SetOutputUpdated(int32_t output, int32_t value) override;
    // Marks the atlas texture of every updated output dirty: output i < 2
    // texture i, the others texture 0.
    void CommitOutputs() override;

    GIAtlasTextures* GetAtlasRecord() const { return m_AtlasRecord; }

private:
    GIAtlasTextures* m_AtlasRecord;
    void* m_OutputPointers[kOutputCount];
    int32_t m_OutputPitches[kOutputCount];
    int32_t m_OutputUpdated[kOutputCount];
};

class EnlightenRuntimeManager;
class Texture2D;

// A texture for GI output: width x height of the format, no mip maps,
// hidden and never saved, the lightmap format set, pixels zeroed and
// uploaded. Null when it cannot be made.
Texture2D* CreateGITexture(int width, int height, TextureFormat format, int lightmapFormat, const char* name);

// Bytes from one row of the system's atlas to the next (atlas size x 4); 0
// when the scene mapping has no such system or atlas.
int32_t GetAtlasRowPitch(const Hash128& systemGuid);

// Where the system writes output `output` in its atlas: the address of its
// first texel, with the atlas record (made on first use, its reference count
// grown by one for each address given). Output 0 and 2-4 go to texture 0,
// output 1 to texture 1; output 1 also copies the system's normal texture
// into texture 2. None (and no record) unless the system's rectangle, its
// atlas offset and its output width x height, lies inside the atlas.
void* GetAtlasOutputPointer(EnlightenRuntimeManager* manager, const Hash128& systemGuid, int32_t output,
                            int32_t outputWidth, int32_t outputHeight, GIAtlasTextures** record);
