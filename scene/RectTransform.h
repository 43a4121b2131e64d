#pragma once
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "scene/Transform.h"

// The transform of user-interface objects: a rectangle placed inside its
// parent's rectangle by two anchors (fractions of the parent's rectangle), an
// anchored position of the pivot, a size delta and a pivot (a fraction of its
// own rectangle). The rectangle decides x and y of the local position; moving
// the local position moves the anchored position in turn.
namespace UI
{
class RectTransform : public Transform
{
    QUARN_DECLARE_OBJECT(RectTransform, Transform)
public:
    // Bits answered by UpdateRect.
    enum
    {
        kLocalPositionMoved = 1,
        kRectChanged = 2,
    };

    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode);

    // Class hooks: the rename of the stored "m_Position" and the handler of
    // "OnTransformChanged".
    static void InitializeClass();
    static void CleanupClass() {}

    // Transform's, then the rectangle is recomputed and announced, and the
    // managed side re-applies driven values (every mode).
    void AfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    // The transform-changed interest stays set whatever the mask.
    void OnMessageMaskChanged(uint32_t mask) override;
    // When the component is destroyed its subtree hears "OnRectTransformRemoved".
    void Deactivate(Quarn::DeactivateOperation operation) override;

    // The stored rectangle in the own space relative to the pivot; computed
    // first when all four values are 0.
    const Rectf& GetRect();
    // The rectangle from the five values and the parent's rectangle, in the
    // parent's space.
    Rectf GetRectInParentSpace();
    // Recomputes; answers kLocalPositionMoved | kRectChanged as they happened.
    int UpdateRect();
    // UpdateRect; when the rectangle changed, the children's rectangles are
    // updated and "OnRectTransformDimensionsChange" delivered, deepest first.
    void UpdateRectAndNotify();
    void SendReapplyDrivenProperties();
    // Handler of "OnTransformChanged": a moved local position moves the
    // anchored position; a parent change recomputes the rectangle.
    void OnTransformChanged(int mask);

    // Around a reparent (Transform::SetParent): keep the world position of the
    // pivot and the rectangle's size.
    void RecordForReparent();
    void RestoreAfterReparent();

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // The canvas's setters: an approximately equal value is ignored; otherwise
    // store and UpdateRectAndNotify.
    void SetAnchorMin(const Vector2f& value) { SetValue(m_AnchorMin, value); }
    void SetAnchorMax(const Vector2f& value) { SetValue(m_AnchorMax, value); }
    void SetAnchoredPosition(const Vector2f& value) { SetValue(m_AnchoredPosition, value); }
    void SetSizeDelta(const Vector2f& value) { SetValue(m_SizeDelta, value); }
    void SetPivot(const Vector2f& value) { SetValue(m_Pivot, value); }

    // Driving by layout objects has no effect in this system.
    void SetDrivenByObject(Object* object) { (void)object; }
    Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenProperties(int mask) { (void)mask; }

    // The Transform fields, then the five Vector2f values.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AnchorMin, "m_AnchorMin", 0);
        transfer.Transfer(m_AnchorMax, "m_AnchorMax", 0);
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", 0);
        transfer.Transfer(m_SizeDelta, "m_SizeDelta", 0);
        transfer.Transfer(m_Pivot, "m_Pivot", 0);
    }

private:
    void SetValue(Vector2f& field, const Vector2f& value);
    void SetDefaultValues();
    // The pivot point in the parent's space for a rectangle from GetRectInParentSpace.
    Vector2f PivotPointOf(const Rectf& rect) const;
    void UpdateChildrenRects();

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    // Recorded by RecordForReparent.
    Rectf m_RecordedRect;
    Vector3f m_RecordedPosition;
};

// The transform when its class is RectTransform or derives from it, else null.
RectTransform* AsRectTransform(Transform* transform);
} // namespace UI
