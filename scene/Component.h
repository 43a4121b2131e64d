#pragma once
#include "scene/EditorExtension.h"
#include "scene/MessageIdentifier.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"

// Base of everything attached to a game object: transforms, behaviours and
// through them scripts, renderers, cameras, colliders. It adds the owning game
// object and the operations through which the game object tells its components
// about message-mask changes, destruction and deactivation.
namespace Quarn
{
class GameObject;

// How a component stops being active (the argument of Deactivate).
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1,
    kWillDestroySingleComponentDeactivate = 1,
    kWillDestroyGameObjectDeactivate = 2,
};

class Component : public EditorExtension
{
    QUARN_DECLARE_OBJECT(Component, EditorExtension)
public:
    Component(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~Component() override {}

    void AfterLoad(int loadMode) override { (void)loadMode; }
    // Deleted while its game object still lists it (a low-level delete of
    // the component alone), it leaves the game object's list.
    void ReleaseBeforeDelete() override;
    // Attaches the component to its owner when the owner does not list it.
    void CheckConsistency() override;
    // The owner's name, or the class name without owner.
    const char* GetName() const override;
    // Renames the owner; nothing without owner.
    void SetName(const char* name) override;

    // The mask bits of messages this component wants its game object to track.
    virtual uint32_t GetHandledMessageMask() { return 0; }
    // The owner's handled-message mask changed.
    virtual void OnMessageMaskChanged(uint32_t mask) { (void)mask; }
    // Before the component (or its whole game object) is destroyed.
    virtual void BeforeDestroy() {}
    // The component stops being active (its owner became inactive, or it is
    // destroyed on an active game object).
    virtual void Deactivate(DeactivateOperation operation) { (void)operation; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // Only the game object's component list sets the owner.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // Forwards to the owner's DeliverMessage; nothing without owner.
    void DeliverMessage(const MessageIdentifier& message, MessageData& data);
    void DeliverMessage(const MessageIdentifier& message)
    {
        MessageData data;
        DeliverMessage(message, data);
    }

    // The owner as "m_GameObject", a PPtr<GameObject> (the back end converts
    // between instance ID and stored form). Skipped for in-memory copies (0x4000).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The owner's instance ID (0 without owner); the owner from an instance ID
    // through the instance-ID map (null when not loaded).
    int GetGameObjectInstanceID() const;
    void SetGameObjectFromInstanceID(int instanceID, uint32_t transferFlags);

private:
    GameObject* m_GameObject = nullptr;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.GetFlags() & 0x4000)
        return;
    PPtr<GameObject> gameObject(GetGameObjectInstanceID());
    transfer.Transfer(gameObject, "m_GameObject", 65601);
    if (transfer.IsReading())
        SetGameObjectFromInstanceID(gameObject.GetInstanceID(), transfer.GetFlags());
}
} // namespace Quarn
