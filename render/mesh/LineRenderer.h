#pragma once
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "render/mesh/LineBuilder.h"
#include "render/mesh/Renderer.h"

// Draws a polyline as a camera-facing band whose width and colour blend from
// the first point to the last. The points are world positions or local to
// the game object's transform. The band is rebuilt for every camera that
// draws it (BuildLineStrip), facing that camera.
class LineRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(LineRenderer, Renderer)
public:
    LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LineRenderer() override {}

    // Class hooks run by the class registry: stored data that names the
    // space flag "m_WorldSpace" reads as "m_UseWorldSpace".
    static void InitializeClass();

    // World space; the points (0, 0, 0) and (0, 0, 1); both colours white.
    void ResetToDefaults() override;
    // The renderer's load step; renderable with at least two points; unless
    // mode bit 0x1 is set, the bounds are marked dirty.
    void AfterLoad(int loadMode) override;

    // The box of the points (the width is not added): the world bounds for
    // world-space points, the local bounds otherwise; the other one is
    // carried over by the transform.
    void UpdateTransformInfo() override;
    // The renderer's update; bounds still to be recomputed are queued for
    // the scene entry.
    void UpdateRenderer() override;
    // The band through the points for the current camera; nothing with
    // fewer than two points or when the dynamic vertex buffer refuses.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // A negative count is reported and taken as 0; new points are the
    // origin; the line takes part in rendering with at least two points.
    void SetVertexCount(int count);
    // An index outside the points is reported and changes nothing.
    void SetPosition(int index, const Vector3f& position);
    void SetWidth(float startWidth, float endWidth);
    // Stored as bytes (clamped, times 255, plus 0.5, truncated).
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);

    int GetVertexCount() const { return int(m_Positions.size()); }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool worldSpace) { m_UseWorldSpace = worldSpace; }

    // The renderer fields, "m_Positions", "m_Parameters", "m_UseWorldSpace".
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 0x800);
    transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

