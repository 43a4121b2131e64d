/*
 * Carries an item's changes into the element records its canvas draws from. SetDirty collects bits
 * and queues the item with the canvas manager, whose SyncDirtyItems later calls SyncToElements and
 * then clears the bits. An item can have a main and a closing element, each reached by array and
 * index, and both get the same matrix, vertices, bounds, color and alpha. The sync steps depend on
 * their order: the rectangle is built from the stored matrix and bounds, and the material is
 * picked by the stored kind.
 */
#include "gui/canvas/CanvasItem.h"
#include "gui/canvas/Canvas.h"
#include "gui/canvas/CanvasManager.h"
#include "scene/Transform.h"
#include <algorithm>

namespace UI
{
namespace
{
// The eight corners of the box through the matrix: x, y at the minimum, the
// extent as width and height.
Rectf RectOfBounds(const Vector3f& boundsMin, const Vector3f& boundsMax, const Matrix4x4f& matrix)
{
    // Negated so that NaN bounds fail too; an empty box, with its minimum above its maximum, gives
    // a zero rectangle.
    if (!(boundsMin.x <= boundsMax.x && boundsMin.y <= boundsMax.y && boundsMin.z <= boundsMax.z))
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    AABBMinMax box(boundsMin, boundsMax);
    // Two corners would not do, as a rotation moves the extremes: a box from (0, 0, 0) to (2, 1,
    // 0) turned 90 degrees about z gives x -1, y 0, width 1, height 2.
    Vector3f corners[8];
    box.GetCorners(corners);
    AABBMinMax out;
    for (const Vector3f& corner : corners)
        out.Encapsulate(matrix.MultiplyPoint3(corner));
    return Rectf(out.min.x, out.min.y, out.max.x - out.min.x, out.max.y - out.min.y);
}
} // namespace

CanvasItem::CanvasItem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Quarn::Component(label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f)
{
}

CanvasItem::~CanvasItem()
{
    if (m_Canvas != nullptr)
        m_Canvas->ForgetItem(this);
}

// Without a canvas the bits only accumulate and nothing is queued.
void CanvasItem::SetDirty(uint16_t bits)
{
    m_DirtyBits = uint16_t(m_DirtyBits | bits);
    if (m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddDirtyItem(m_Canvas, this);
}

void CanvasItem::Detach()
{
    // The dirty sets are keyed by canvas, so the item must leave its set before m_Canvas is
    // cleared. m_DirtyBits stays as it is.
    if (m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveDirtyItem(m_Canvas, this);
    m_Canvas = nullptr;
    m_MainElements = nullptr;
    m_MainIndex = -1;
    m_ClosingElements = nullptr;
    m_ClosingIndex = -1;
}

CanvasElement* CanvasItem::GetMainElement() const
{
    // Looked up by index on each call, as growing the array can move its elements; the result must
    // not be kept across changes to the array.
    if (m_MainElements == nullptr || m_MainIndex < 0 || size_t(m_MainIndex) >= m_MainElements->size())
        return nullptr;
    return &(*m_MainElements)[m_MainIndex];
}

CanvasElement* CanvasItem::GetClosingElement() const
{
    if (m_ClosingElements == nullptr || m_ClosingIndex < 0 || size_t(m_ClosingIndex) >= m_ClosingElements->size())
        return nullptr;
    return &(*m_ClosingElements)[m_ClosingIndex];
}

void CanvasItem::SyncToElements()
{
    CanvasElement* main = GetMainElement();
    CanvasElement* closing = GetClosingElement();
    if (m_Canvas == nullptr || (main == nullptr && closing == nullptr))
        return;
    const uint16_t bits = m_DirtyBits;
    CanvasElement* const elements[2] = {main, closing};

    if (bits & kCanvasItemDirtyOrderIndex)
    {
        if (main != nullptr)
            main->orderIndex = m_MainIndex;
        if (closing != nullptr)
            closing->orderIndex = main != nullptr ? m_MainIndex : -1;
    }
    if (bits & kCanvasItemDirtyMatrix)
    {
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
        Matrix4x4f localToWorld;
        if (transform != nullptr)
            localToWorld = transform->GetLocalToWorldMatrix();
        else
            localToWorld.SetIdentity();
        Matrix4x4f matrix;
        MultiplyMatrices4x4(&m_Canvas->GetWorldToCanvasMatrix(), &localToWorld, &matrix);
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->matrix = matrix;
    }
    if (bits & kCanvasItemDirtyVertices)
    {
        // A count without vertices is no geometry.
        const bool has = m_Vertices != nullptr && m_VertexCount > 0;
        for (CanvasElement* element : elements)
            if (element != nullptr)
            {
                // The element borrows the item's buffer, which must stay alive as long as the
                // element refers to it.
                element->vertices = has ? m_Vertices : nullptr;
                element->vertexCount = has ? m_VertexCount : 0;
            }
    }
    if (bits & kCanvasItemDirtyLocalBounds)
    {
        AABBMinMax box;
        if (m_Vertices != nullptr)
            for (int32_t v = 0; v < m_VertexCount; ++v)
                box.Encapsulate(m_Vertices[v].position);
        for (CanvasElement* element : elements)
            if (element != nullptr)
            {
                element->boundsMin = box.min;
                element->boundsMax = box.max;
            }
    }
    // Reads the bounds and matrix stored in the element, so a change to either needs this bit as
    // well, or the old rectangle stays.
    if (bits & kCanvasItemDirtyRect)
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->rect = RectOfBounds(element->boundsMin, element->boundsMax, element->matrix);
    if (bits & kCanvasItemDirtyKind)
    {
        if (main != nullptr)
            main->kind = m_HasClosingElement ? kCanvasElementOpening : kCanvasElementPlain;
        if (closing != nullptr)
            closing->kind = kCanvasElementClosing;
    }
    if (bits & kCanvasItemDirtyColor)
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->color = m_Color;
    if (bits & kCanvasItemDirtyAlpha)
    {
        const Transform* start = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
        const Transform* stop =
            m_Canvas->GetGameObjectPtr() != nullptr ? m_Canvas->GetGameObjectPtr()->GetTransformPtr() : nullptr;
        const float alpha = UI::GetInheritedAlpha(start, stop, 1.0f);
        for (CanvasElement* element : elements)
            if (element != nullptr)
                element->alpha = alpha;
    }
    if (bits & kCanvasItemDirtyMaterial)
        for (CanvasElement* element : elements)
            if (element != nullptr)
            {
                // With a closing element, main (kind 1) takes m_Materials[1] and closing (kind 2)
                // takes m_Materials[2]. A change of kind needs the material bit too, or the former
                // material stays.
                element->material = m_Materials[std::clamp(element->kind, 0, 2)];
                element->texture = m_Texture;
            }
    // kCanvasItemUpdateWhileInactive (0x200) lies outside this mask, so on its own it does not
    // mark the batches dirty.
    if (bits & kCanvasItemDirtyAll)
        m_Canvas->SetBatchesDirty();
}
} // namespace UI
