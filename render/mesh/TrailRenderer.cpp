/*
 * Keeps a history of world positions for a moving object and draws it as a band. A transform
 * message sets m_Moved; the next UpdateRenderer drops expired points, may add the new position and
 * clears the flag, and Render draws the history with its head moved to the object. m_Points and
 * m_Times run in parallel, newest at the front, and must be pushed and popped together.
 * m_TrailBounds is shared: updates grow it, drawing replaces it with the box just drawn, and
 * UpdateTransformInfo turns it into the renderer's bounds.
 */
#include "render/mesh/TrailRenderer.h"
#include "core/math/Quaternion.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/TimeManager.h"
#include <algorithm>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(TrailRenderer)

namespace
{
void TransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->TransformChanged();
}
} // namespace

TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTrail), m_Points(LabelledAllocator<Vector3f>(label)),
      m_Times(LabelledAllocator<float>(label))
{
}

void TrailRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID::TrailRenderer, kTransformChanged, &TransformChangedHandler, 100000);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = ColorRGBA32(0xFF, 0xFF, 0xFF, 0xFF);
    m_Colors.colors[4] = ColorRGBA32(0xFF, 0xFF, 0xFF, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Counts as a move, so the next update can store a starting point even if the object stands
    // still.
    m_Moved = true;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::TransformChanged()
{
    SetTransformDirty();
    m_Moved = true;
}

void TrailRenderer::UpdateTransformInfo()
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    UpdateWorldMatrix(transform);
    // The points are world positions, so the trail bounds are already in world space and the
    // object's matrix is not applied to them.
    m_WorldAABB = m_TrailBounds.ToAABB();
    // Back into the object's space without its scale.
    TransformAABB(m_WorldAABB, transform->GetWorldToLocalMatrixNoScale(), m_LocalAABB);
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    // Points are stamped with the frame time; without a time manager the
    // history stays as it is.
    const TimeManager* time = static_cast<const TimeManager*>(GetManagerPtrFromTable(kTimeManagerSlot));
    if (time != nullptr)
    {
        const float now = float(time->GetCurTime());
        // The oldest stamp is at the back, so the loop can stop at the first point still alive.
        // With a trail time of 5, a point stamped 10 stays at time 15 and goes just after.
        while (!m_Times.empty() && now > m_Times.back() + m_Time)
        {
            m_Times.pop_back();
            m_Points.pop_back();
        }
        const Quarn::GameObject* gameObject = GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
        if (m_Moved && transform != nullptr)
        {
            const Vector3f position = transform->GetPosition();
            // Both sides are squared, so no root is needed: a minimum distance of 0.1 is compared
            // as 0.01.
            if (m_Points.empty() || SqrMagnitude(m_Points.front() - position) > m_MinVertexDistance * m_MinVertexDistance)
            {
                m_Points.push_front(position);
                m_Times.push_front(now);
            }
            const float h = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
            const Vector3f& newest = m_Points.front();
            m_TrailBounds.Encapsulate(newest - Vector3f(h, h, h));
            m_TrailBounds.Encapsulate(newest + Vector3f(h, h, h));
            MarkSceneDataDirty();
        }
    }
    if (m_Points.size() > 1)
        m_HasTrail = true;
    else if (m_Autodestruct && m_HasTrail && IsInPlayMode() && GetGameObjectPtr() != nullptr)
    {
        // Scheduled once: the faded trail does not ask again every frame
        // until the delayed calls run.
        m_HasTrail = false;
        ScheduleObjectDestruction(GetGameObjectPtr(), -100.0f);
    }
    SetPendingUpdate(true);
    m_Moved = false;
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Points.size();
    if (count < 2)
        return;
    LineWorkPoints work(count);
    Vector3f* points = work.Get();
    // A working copy, because its head is overwritten below while the history must keep the
    // recorded position.
    std::copy(m_Points.begin(), m_Points.end(), points);
    // The band starts exactly at the object, wherever it is now.
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr)
        points[0] = transform->GetPosition();

    // The gradient is lent for this one draw call and taken back straight after, whether or not
    // anything was drawn.
    m_Parameters.gradient = m_Colors.colors;
    AABBMinMax box;
    const bool drawn = DrawLineBand(m_Parameters, points, int(count), channels, m_CustomProperties, box);
    m_Parameters.gradient = nullptr;
    if (!drawn)
        return;
    const float h = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
    box.min -= Vector3f(h, h, h);
    box.max += Vector3f(h, h, h);
    if (box.min != m_TrailBounds.min || box.max != m_TrailBounds.max)
    {
        m_TrailBounds = box;
        MarkSceneDataDirty();
    }
}
