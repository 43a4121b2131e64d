#pragma once
#include "core/memory/LabelledAllocator.h"
#include "render/mesh/LineRenderer.h"
#include <deque>

// The five colours of a trail, from the head (0) to the tail (4); stored as
// "Gradient" with the children "m_Color[0]" to "m_Color[4]".
struct TrailColors
{
    ColorRGBA32 colors[5];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

// Leaves a fading band behind a moving game object: the band narrows from the
// start width at the object to the end width at the oldest point, coloured by
// a five-key gradient; points live for the trail time. A trail can destroy
// its game object once it has faded.
class TrailRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(TrailRenderer, Renderer)
public:
    TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TrailRenderer() override {}

    // Class hooks run by the class registry: the trail's transform-change
    // handler (it also records the movement).
    static void InitializeClass();

    // Four white opaque colours then white transparent, time 5, minimum
    // vertex distance 0.1, moved. The widths are kept.
    void ResetToDefaults() override;

    // World matrix from the transform, world bounds from the trail bounds,
    // local bounds carried back by the transform's position and rotation.
    void UpdateTransformInfo() override;
    // Every frame while eligible (the trail queues itself again): expired
    // points go; after a move the object's position is added when it is
    // farther than the minimum vertex distance from the newest point, and the
    // trail bounds grow. A faded autodestructing trail that had more than one
    // point schedules its game object's destruction once.
    void UpdateRenderer() override;
    // The band from the object's current position through the history,
    // newest to oldest, for the current camera; nothing with fewer than two
    // points. The trail bounds follow the drawn points (they shrink as points
    // expire).
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The renderer's transform change, and the movement is noted.
    void TransformChanged();
    bool HasMoved() const { return m_Moved; }

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    const ColorRGBA32* GetColors() const { return m_Colors.colors; }
    void SetColor(int index, const ColorRGBA32& color) { m_Colors.colors[index] = color; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    // The point history, newest first, with the time stamps.
    size_t GetPointCount() const { return m_Points.size(); }
    const Vector3f& GetPoint(size_t index) const { return m_Points[index]; }
    float GetPointTime(size_t index) const { return m_Times[index]; }
    bool HasHadTrail() const { return m_HasTrail; }
    const AABBMinMax& GetTrailBounds() const { return m_TrailBounds; }

    // The renderer fields, then time, widths, colours, minimum vertex
    // distance and the autodestruct flag.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_Moved = false;
    bool m_HasTrail = false;
    std::deque<Vector3f, LabelledAllocator<Vector3f>> m_Points;
    std::deque<float, LabelledAllocator<float>> m_Times;
    AABBMinMax m_TrailBounds = AABBMinMax(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    TrailColors m_Colors = {};
    LineParameters m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if (transfer.IsReading() && !m_Autodestruct)
        m_HasTrail = false;
}
