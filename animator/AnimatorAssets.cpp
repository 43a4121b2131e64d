/*
 * Holds the avatar and controller assets, which point to constants of the animation library and
 * keep a list of their users. Whenever a constant is replaced or its asset goes away, the users
 * get a message, on which an Animator clears its bindings. Registration hands the engine a factory
 * for each class.
 */
#include "animator/AnimatorAssets.h"
#include "core/memory/MemoryMacros.h"
#include "scene/ClassRegistry.h"
#include "scene/MessageIdentifier.h"
#include <new>

Avatar::Avatar(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this, kMemAnimation)
{
}

// The users' bound blocks point into the constant: they let go before the
// asset goes.
void Avatar::ReleaseBeforeDelete()
{
    m_UserList.SendMessage(kDidModifyAvatar);
    m_UserList.Clear();
    Super::ReleaseBeforeDelete();
}

// False as well while no constant is set.
bool Avatar::IsHuman() const { return m_Constant != nullptr && m_Constant->isHuman(); }

void Avatar::SetConstant(const gaitwork::AvatarConstant* constant)
{
    // Stored before the message goes out, so a user that reads the asset in response sees the new
    // constant.
    m_Constant = constant;
    m_UserList.SendMessage(kDidModifyAvatar);
}

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UserList(this, kMemAnimation)
{
}

void RuntimeAnimatorController::ReleaseBeforeDelete()
{
    // Clearing the list first would leave nobody to receive the message.
    m_UserList.SendMessage(kDidModifyAnimatorController);
    m_UserList.Clear();
    Super::ReleaseBeforeDelete();
}

void RuntimeAnimatorController::SetConstants(const gaitwork::ControllerConstant* constant,
                                             const AnimationSetBindings* bindings)
{
    // Both pointers change before the single notification, so no user sees a new constant with old
    // bindings.
    m_Constant = constant;
    m_Bindings = bindings;
    NotifyUsers();
}

void RuntimeAnimatorController::NotifyUsers() { m_UserList.SendMessage(kDidModifyAnimatorController); }

namespace
{
template<class T>
Object* ProduceAsset(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
    // A failed allocation is passed on as null, without running the constructor.
    return storage != nullptr ? new (storage) T(label, mode) : nullptr;
}
} // namespace

void RegisterAnimatorAssetClasses()
{
    RegisterEngineClass(Avatar::kClassID, NamedObject::kClassID, "Avatar", int(sizeof(Avatar)), &ProduceAsset<Avatar>,
                        false);
    RegisterEngineClass(RuntimeAnimatorController::kClassID, NamedObject::kClassID, "RuntimeAnimatorController",
                        int(sizeof(RuntimeAnimatorController)), &ProduceAsset<RuntimeAnimatorController>, false);
}
