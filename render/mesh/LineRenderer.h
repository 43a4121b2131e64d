#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "render/mesh/Renderer.h"

// The build record of a camera-facing band: widths at the first and last
// point and the two end colours (or a five-colour gradient). The output and
// view matrix are set per draw. Stored as "LineParameters" with the widths
// and colours.
struct LineParameters
{
    void* outVertices = nullptr;
    AABBMinMax* outBounds = nullptr;
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 color1 = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 color2 = ColorRGBA32(0, 0, 0, 0);
    Matrix4x4f viewMatrix = IdentityMatrix();
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(color1, "m_StartColor", 0x800);
        transfer.Transfer(color2, "m_EndColor", 0x800);
    }

private:
    static Matrix4x4f IdentityMatrix()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
};

// Draws a polyline as a camera-facing band whose width and colour blend from
// the first point to the last. The points are world positions or local to
// the game object's transform. (Building the band and drawing it come with
// the render loops.)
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

