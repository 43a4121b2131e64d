#pragma once
#include "platform/enlighten/EnlightenUpdateManager.h"
#include "core/utility/Hash128.h"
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

// Where a system's output rows lie in its atlas texture: the row pitch, and
// the address of its first texel with the atlas record (the record's
// reference count grows by one for each address given). The engine keeps no
// scene mapping of systems to atlases yet, so every system answers pitch 0,
// no address and no record: the kit then writes none of its outputs.
int32_t GetAtlasRowPitch(const Hash128& systemGuid);
void* GetAtlasOutputPointer(const Hash128& systemGuid, int32_t output, GIAtlasTextures** record);
