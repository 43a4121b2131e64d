#pragma once
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "render/mesh/Renderer.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>

class ParticleEmitter;

// The texture sheet of a legacy particle renderer: tiles across and down and
// how often a particle runs through the sheet over its life.
struct UVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

// One corner of a legacy particle quad, in view space.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "a legacy particle vertex is 36 bytes");
// Vertex, normal, colour and the first texture coordinate.
enum { kLegacyParticleVertexChannels = 0x0F };

// Draws the particles of the legacy emitter on its game object: one quad per
// particle, facing the camera, lying in a plane of the particle space, or
// stretched along the particle's velocity, written in view space into the
// device's dynamic vertex buffer. It is in the render scene while the
// emitter has particles; the emitter queues it every frame step.
class ParticleRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(ParticleRenderer, Renderer)
public:
    enum StretchMode
    {
        kBillboard = 0,
        kStretchForward = 1,
        kSortedBillboard = 2,
        kStretched = 3,
        kHorizontal = 4,
        kVertical = 5,
    };
    struct Frame
    {
        float x, y, width, height;
    };

    ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleRenderer() override {}

    void ResetToDefaults() override;
    // The renderer's load step, then the frame table.
    void AfterLoad(int loadMode) override;
    // The size at least 0, tiles at least 1, cycles at least 0.
    void CheckConsistency() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The frame table from "UV Animation": none for a single tile, for tile
    // counts of 0 or less (stored back as 1) or for a product above 65536
    // frames (the table's limit).
    void BuildUVFrames();
    // Widens box by the trailing ends of the stretched streaks.
    void AdjustBoundsForStretch(const ParticleEmitter& emitter, AABBMinMax& box) const;

    int GetFrameCount() const { return int(m_Frames.size()); }
    const Frame& GetFrame(int i) const { return m_Frames[size_t(i)]; }

    // The renderer fields, then "m_CameraVelocityScale", "m_StretchParticles",
    // "m_LengthScale", "m_VelocityScale", "m_MaxParticleSize" and
    // "UV Animation" (version 2; version 1 stored the tile count across as
    // "m_AnimatedTextureCount").
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_CameraVelocityScale = 0.0f;
    int32_t m_StretchParticles = kBillboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    UVAnimation m_UVAnimation;

private:
    dynamic_array<Frame, 16> m_Frames;
    bool m_ReportedBadMode = false;
};

// Bounds of a legacy particle renderer's stored values past which they are
// damage. Stretch lengths and velocity scales: a particle drawn a million
// times its size or speed long covers any scene.
constexpr float kMaxStoredParticleStretch = 1e6f;
// Tiles across or down a texture sheet: the frame table holds 65536.
constexpr int32_t kMaxStoredParticleTiles = 1 << 16;

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    if (transfer.IsReading() && transfer.IsOldVersion(1))
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    else
        transfer.Transfer(m_UVAnimation, "UV Animation");
    CheckStoredEnumeration(transfer, m_StretchParticles, "m_StretchParticles", kBillboard, kVertical,
                           int32_t(kBillboard));
    CheckStoredFloat(transfer, m_CameraVelocityScale, "m_CameraVelocityScale", kMaxStoredParticleStretch, 0.0f);
    CheckStoredFloat(transfer, m_LengthScale, "m_LengthScale", kMaxStoredParticleStretch, 2.0f);
    CheckStoredFloat(transfer, m_VelocityScale, "m_VelocityScale", kMaxStoredParticleStretch, 0.0f);
    CheckStoredFloat(transfer, m_MaxParticleSize, "m_MaxParticleSize", kMaxStoredParticleStretch, 0.25f);
    CheckStoredEnumeration(transfer, m_UVAnimation.xTile, "UV Animation", 1, kMaxStoredParticleTiles, int32_t(1));
    CheckStoredEnumeration(transfer, m_UVAnimation.yTile, "UV Animation", 1, kMaxStoredParticleTiles, int32_t(1));
    CheckStoredFloat(transfer, m_UVAnimation.cycles, "UV Animation", kMaxStoredParticleStretch, 1.0f);
}
