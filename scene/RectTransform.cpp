#include "scene/RectTransform.h"
#include "scene/ClassRegistry.h"
#include "scene/MessageHandler.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// Per component: equal when |new - old| < max(1e-6 * max(|old|, |new|), 8e-5).
bool ApproximatelyEqual(float a, float b)
{
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-5f);
    return std::fabs(b - a) < tolerance;
}

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data.GetInt());
}
} // namespace

RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode) : Transform(label, mode)
{
    SetDefaultValues();
    m_Rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_RecordedRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_RecordedPosition = Vector3f(0.0f, 0.0f, 0.0f);
    SetTransformChangedInterest(true);
}

void RectTransform::InitializeClass()
{
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    RegisterMessageCallback(ClassID::RectTransform, kTransformChanged, &TransformChangedHandler, 100000);
}

void RectTransform::SetDefaultValues()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    UpdateRectAndNotify();
    SendReapplyDrivenProperties();
}

void RectTransform::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaultValues();
}

void RectTransform::OnMessageMaskChanged(uint32_t)
{
    SetTransformChangedInterest(true);
}

void RectTransform::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (operation == Quarn::kWillDestroySingleComponentDeactivate)
    {
        MessageData data;
        DeliverMessageToHierarchy(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

const Rectf& RectTransform::GetRect()
{
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        UpdateRect();
    return m_Rect;
}

Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parent(0.0f, 0.0f, 0.0f, 0.0f);
    if (RectTransform* parentRect = AsRectTransform(GetParent()))
        parent = parentRect->GetRect();
    const float minX = parent.x + parent.width * m_AnchorMin.x;
    const float minY = parent.y + parent.height * m_AnchorMin.y;
    const float maxX = parent.x + parent.width * m_AnchorMax.x;
    const float maxY = parent.y + parent.height * m_AnchorMax.y;
    Rectf rect;
    rect.x = minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    rect.y = minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    rect.width = maxX - minX + m_SizeDelta.x;
    rect.height = maxY - minY + m_SizeDelta.y;
    return rect;
}

Vector2f RectTransform::PivotPointOf(const Rectf& rect) const
{
    return Vector2f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y);
}

int RectTransform::UpdateRect()
{
    const Rectf rect = GetRectInParentSpace();
    const Vector2f pivot = PivotPointOf(rect);
    int result = 0;
    const Vector3f& local = GetLocalPosition();
    const Vector3f wanted(pivot.x, pivot.y, local.z);
    if (!(local == wanted))
    {
        StoreLocalPositionWithPendingChange(wanted);
        NotifyTransformChanged(kLayoutOrLoadChange);
        result |= kLocalPositionMoved;
    }
    const Rectf own(rect.x - pivot.x, rect.y - pivot.y, rect.width, rect.height);
    if (own != m_Rect)
    {
        m_Rect = own;
        result |= kRectChanged;
    }
    return result;
}

void RectTransform::UpdateChildrenRects()
{
    const int count = GetChildrenCount();
    for (int i = 0; i < count && i < GetChildrenCount(); ++i)
    {
        RectTransform* child = AsRectTransform(&GetChild(i));
        if (child == nullptr)
            continue;
        if ((child->UpdateRect() & kRectChanged) == 0)
            continue;
        child->UpdateChildrenRects();
        if (Quarn::GameObject* gameObject = child->GetGameObjectPtr())
            gameObject->DeliverMessage(kOnRectTransformDimensionsChange);
    }
}

void RectTransform::UpdateRectAndNotify()
{
    if ((UpdateRect() & kRectChanged) == 0)
        return;
    UpdateChildrenRects();
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        gameObject->DeliverMessage(kOnRectTransformDimensionsChange);
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (GetMonoManager() == nullptr)
        return;
    ScriptingMethodPtr method =
        FindScriptMethod("QuarnEngine.dll", "QuarnEngine", "RectTransform", "SendReapplyDrivenProperties");
    if (!method.IsNull())
        InvokeMethodWithObjectArgument(method, this);
}

void RectTransform::OnTransformChanged(int mask)
{
    if (mask & kParentChanged)
    {
        UpdateRectAndNotify();
        return;
    }
    if ((mask & kPositionChanged) == 0 || (mask & kLayoutOrLoadChange) != 0)
        return;
    const Vector2f pivot = PivotPointOf(GetRectInParentSpace());
    const Vector3f& local = GetLocalPosition();
    SetAnchoredPosition(
        Vector2f(local.x + m_AnchoredPosition.x - pivot.x, local.y + m_AnchoredPosition.y - pivot.y));
}

void RectTransform::SetValue(Vector2f& field, const Vector2f& value)
{
    if (ApproximatelyEqual(field.x, value.x) && ApproximatelyEqual(field.y, value.y))
        return;
    field = value;
    UpdateRectAndNotify();
}

void RectTransform::RecordForReparent()
{
    m_RecordedRect = GetRect();
    m_RecordedPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent()
{
    UpdateRect();
    m_SizeDelta.x += m_RecordedRect.width - m_Rect.width;
    m_SizeDelta.y += m_RecordedRect.height - m_Rect.height;
    UpdateRect();
    const Vector3f current = GetPosition();
    const Vector3f d(m_RecordedPosition.x - current.x, m_RecordedPosition.y - current.y,
                     m_RecordedPosition.z - current.z);
    const Matrix4x4f m = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectAndNotify();
}

RectTransform* AsRectTransform(Transform* transform)
{
    if (transform == nullptr || !transform->IsDerivedFromClassID(ClassID::RectTransform))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}
} // namespace UI

QUARN_IMPLEMENT_OBJECT_TRANSFERS(UI::RectTransform)
