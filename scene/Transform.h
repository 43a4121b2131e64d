#pragma once
#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "scene/ObjectRegistry.h"
#include "scene/Component.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/ReadScratch.h"
#include "serialize/StoredValueChecks.h"
#include <string>
#include <vector>

// Places a game object in the scene: local rotation, position and scale
// relative to the parent transform, and the ordered list of children. World
// values are derived from the parent chain; the local-to-world matrix is cached
// per transform. Every stored change is announced down the subtree, with
// "OnTransformChanged" to game objects that have a component interested in it.
class Transform : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Transform, Quarn::Component)
public:
    typedef dynamic_array<Transform*> TransformComList;

    // Change bits passed to NotifyTransformChanged.
    enum
    {
        kPositionChanged = 0x01,
        kRotationChanged = 0x02,
        kScaleChanged = 0x08,
        kAnimatedChange = 0x10,
        kParentChanged = 0x20,
        kLayoutOrLoadChange = 0x40,
        kPositionAndRotationChanged = 0x03,
        kPositionRotationAndScaleChanged = 0x0B,
        kAfterLoadChange = 0x4B,
    };
    // Scale types and matrix type bits.
    enum
    {
        kNoScaleTransform = 0,
        kUniformScaleTransform = 1,
        kNonUniformScaleTransform = 2,
        kOddNegativeScaleTransform = 4,
        kNonUniformMirroredScaleTransform = 6,
    };

    Transform(MemLabelIdentifier label, ObjectCreationMode mode);
    // Frees the child list only; destruction detaches the transform first.
    ~Transform() override;

    // Takes the transform out of its parent's child list and leaves each
    // child it still lists without a parent, so that no link reaches it once
    // it is gone (for a transform destroyed on its own, which no hierarchy
    // destruction detaches).
    void DetachAllLinks();
    void AfterLoad(int loadMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t GetHandledMessageMask() override;
    void OnMessageMaskChanged(uint32_t mask) override;

    // --- hierarchy ---
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    TransformComList& GetChildrenInternal() { return m_Children; }
    // Sets m_Father only (loading, merging).
    void SetParentInternal(Transform* parent) { m_Father = parent; }

    // Moves the transform under newParent (null: a root) keeping its world
    // values; true when it ends up there, false when refused.
    bool SetParent(Transform* newParent);
    // Takes the transform out of its parent's list before destruction.
    void RemoveFromParent(bool notify);
    TransformComList::iterator FindChild(const Transform* child);
    void RemoveChild(const Transform* child);
    std::string GetPathRelativeTo(const Transform* root) const;
    bool IsChildOrSameTransform(const Transform* ancestor) const;
    int GetParentChainLength() const;
    // Rotation, position, scale and scale type; no notification, no cache change.
    void CopyLocalTransform(const Transform& source);

    // --- local values ---
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationRaw(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;

    // --- world values ---
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationNoNormalize(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    void RotateAround(const Vector3f& worldAxis, float angle);

    // --- deferred setters (announced by FlushPendingChanges) ---
    void SetLocalPositionDeferred(const Vector3f& position);
    void SetLocalRotationDeferred(const Quaternionf& rotation);
    void SetLocalScaleDeferred(const Vector3f& scale);
    void FlushPendingChanges();
    // Store the value as given and mark it as a pending change, without
    // threshold and without notification (the animator's write-back, which
    // may run on a worker; FlushPendingChanges announces it later).
    void StoreLocalPositionPending(const Vector3f& position)
    {
        m_LocalPosition = position;
        m_HasChanged |= kPositionChanged;
    }
    void StoreLocalRotationPending(const Quaternionf& rotation)
    {
        m_LocalRotation = rotation;
        m_HasChanged |= kRotationChanged;
    }
    void StoreLocalScalePending(const Vector3f& scale)
    {
        m_LocalScale = scale;
        m_HasChanged |= kScaleChanged;
        UpdateScaleType();
    }

    // --- matrices ---
    Matrix4x4f GetLocalToWorldMatrix() const;
    int ComputeLocalToWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int GetWorldScaleMatrix(Matrix4x4f& out) const;

    // --- notification ---
    void NotifyTransformChanged(int mask);
    void InvalidateMatrixCaches();
    void DeliverMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

    void UpdateScaleType();
    int GetScaleType() const { return m_InternalTransformType; }
    int GetPendingChanges() const { return m_HasChanged; }
    bool IsMatrixCacheValid() const { return m_CachedTransformMatrixValid; }
    int GetCachedTransformType() const { return m_CachedTransformType; }
    bool HasTransformChangedInterest() const { return m_HasTransformChangedInterest; }

    // Serialized form: the Component fields, the three local values, then
    // (unless 0x4000) the children and the father as PPtr<Transform>.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void SetTransformChangedInterest(bool interest) { m_HasTransformChangedInterest = interest; }
    // Stores the local position and marks it as a pending change for the next
    // NotifyTransformChanged.
    void StoreLocalPositionWithPendingChange(const Vector3f& position)
    {
        m_LocalPosition = position;
        m_HasChanged |= kPositionChanged;
    }

private:
    // The children and the father from their stored references; a reference
    // that resolves to no transform is left out (a child) or taken as none
    // (the father).
    void SetLinksFromRead(const std::vector<PPtr<Transform>>& children, PPtr<Transform> father, uint32_t transferFlags);
    // Local matrix T·R·S (S left out for scale type 0); answers the type bits.
    int GetLocalMatrix(Matrix4x4f& out) const;
    int FixTransformType(int type) const;

    // The world-value walks read the 10 floats of the local values and the
    // father of every ancestor, so the father follows them directly.
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    Transform* m_Father;
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable uint8_t m_CachedTransformType;
    mutable bool m_CachedTransformMatrixValid;
    uint8_t m_HasChanged;
    uint8_t m_InternalTransformType;
    bool m_HasTransformChangedInterest;
    // The first child lives in the transform itself: most transforms have at
    // most one, and the list takes a block of its own only for a second.
    enum { kInlineChildren = 1 };
    Transform* m_InlineChildren[kInlineChildren];
    TransformComList m_Children;
};

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    // Values that break the matrices built from them (not numbers, beyond
    // any scene, a rotation not of length 1, a scale that flattens) are
    // damage. They read as the consistency check makes them: components
    // that are not numbers (here also those beyond any scene) as 0, the
    // rotation normalised; a flat scale stays.
    CheckStoredRotation(transfer, m_LocalRotation, "m_LocalRotation");
    CheckStoredVector(transfer, m_LocalPosition, "m_LocalPosition", kMaxStoredCoordinate, Vector3f(0.0f, 0.0f, 0.0f));
    CheckStoredVector(transfer, m_LocalScale, "m_LocalScale", kMaxStoredCoordinate, Vector3f(0.0f, 0.0f, 0.0f),
                      kMinStoredScale);
    if (transfer.IsReading())
        UpdateScaleType();
    if (transfer.GetFlags() & 0x4000)
        return;
    ReadScratch<PPtr<Transform>> scratch;
    std::vector<PPtr<Transform>>& children = scratch.Get();
    PPtr<Transform> father(m_Father);
    if (!transfer.IsReading())
        for (Transform* child : m_Children)
            children.push_back(PPtr<Transform>(child));
    transfer.Transfer(children, "m_Children", 0x10041);
    transfer.Transfer(father, "m_Father", 0x10001);
    if (transfer.IsReading())
        SetLinksFromRead(children, father, transfer.GetFlags());
}

// Lookups by "/"-separated names; null when nothing matches.
Transform* FindTransformByPath(Transform* root, const char* path, bool onlyActive);
Transform* FindGameObjectByPath(const char* path);

// Build objects directly: a new ID, reset, then AfterLoad (mode).
Transform* CreateTransformObject(int mode, MemLabelIdentifier label);
Quarn::GameObject* CreateGameObjectObject(int mode, MemLabelIdentifier label);
