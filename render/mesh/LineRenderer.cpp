/*
 * Keeps the points, widths and colours of a line and draws them as a band through DrawLineBand.
 * Setters change the stored values, and those that can affect the scene entry mark it dirty;
 * UpdateTransformInfo later derives the local and world boxes from the points. Render rebuilds the
 * band from the stored points at each call, so no vertex data is kept between draws. The line is
 * registered with the scene only while it has at least two points.
 */
#include "render/mesh/LineRenderer.h"
#include "core/log/LogOutput.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(LineRenderer)

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLine), m_Positions(label)
{
    // A new line has no points yet; ResetToDefaults, AfterLoad or SetVertexCount registers it
    // later.
    UpdateSceneRegistration(false);
}

void LineRenderer::InitializeClass()
{
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UseWorldSpace = true;
    m_Positions.clear();
    m_Positions.push_back(Vector3f(0, 0, 0));
    m_Positions.push_back(Vector3f(0, 0, 1));
    m_Parameters.color1 = ColorRGBA32(0xFF, 0xFF, 0xFF, 0xFF);
    m_Parameters.color2 = ColorRGBA32(0xFF, 0xFF, 0xFF, 0xFF);
    UpdateSceneRegistration(true);
}

void LineRenderer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    UpdateSceneRegistration(m_Positions.size() >= 2);
    if ((loadMode & 0x1) == 0)
        MarkSceneDataDirty();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    // The matrix is refreshed before the early return and before the boxes, because local-space
    // points are carried to the world box by m_WorldMatrix.
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (!m_BoundsDirty)
        return;
    AABBMinMax box;
    for (const Vector3f& point : m_Positions)
        box.Encapsulate(point);
    const AABB bounds = box.ToAABB();
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    // Without a transform the identity stays, so world-space points give equal local and world
    // boxes.
    if (transform != nullptr)
        worldToLocal = transform->GetWorldToLocalMatrix();
    if (m_UseWorldSpace)
    {
        m_WorldAABB = bounds;
        TransformAABB(bounds, worldToLocal, m_LocalAABB);
    }
    else
    {
        m_LocalAABB = bounds;
        TransformAABB(bounds, m_WorldMatrix, m_WorldAABB);
    }
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ReportError(LogModeError, __LINE__, "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    SetPendingUpdate(true);
    // Existing points up to the new count keep their values; only added ones start at the origin.
    m_Positions.resize_initialized(size_t(count), Vector3f(0, 0, 0));
    UpdateSceneRegistration(count >= 2);
    MarkSceneDataDirty();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetPendingUpdate(true);
    if (index < 0 || index >= int(m_Positions.size()))
        ReportError(LogModeError, __LINE__, "LineRenderer.SetPosition index out of bounds!");
    else
        m_Positions[size_t(index)] = position;
    // Reached for a rejected index too, which costs a bounds update but leaves the points
    // unchanged.
    MarkSceneDataDirty();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    MarkSceneDataDirty();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    // Nothing is marked dirty: colours do not affect the box, and Render reads them at the next
    // draw.
    m_Parameters.color1 = ColorRGBA32::FromColorRGBAf(start);
    m_Parameters.color2 = ColorRGBA32::FromColorRGBAf(end);
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
        MarkSceneDataDirty();
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Positions.size();
    if (count < 2)
        return;
    LineWorkPoints work(count);
    Vector3f* points = work.Get();
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    // The band builder expects world positions, so local points are carried over here, while
    // world-space points or a line without a transform are copied as they are.
    if (m_UseWorldSpace || transform == nullptr)
        std::copy(m_Positions.begin(), m_Positions.end(), points);
    else
        for (size_t i = 0; i < count; ++i)
            points[i] = transform->TransformPoint(m_Positions[i]);
    // Receives the box that the builder grows; it is dropped here, as the renderer's bounds come
    // from UpdateTransformInfo.
    AABBMinMax bounds;
    DrawLineBand(m_Parameters, points, int(count), channels, m_CustomProperties, bounds);
}
