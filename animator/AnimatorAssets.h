#pragma once
// The two assets an Animator reads: the avatar (its skeleton description as
// an avatar constant) and the run-time controller (controller constant,
// animation set with its curve bindings, clips and state-machine
// behaviours). The player registers neither class; tools and tests that
// make them register them under these class IDs before the class registry
// is built. Constants stay owned by whoever made them.
#include "animation/GenericAnimationBinding.h"
#include "animator/StateMachineBehaviourDispatch.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "core/memory/DynamicArray.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include "scene/UserList.h"

class AnimationClip;
class MonoBehaviour;

class Avatar : public NamedObject
{
public:
    typedef NamedObject Super;
    static constexpr int kClassID = 90;
    static const char* GetClassStringStatic() { return "Avatar"; }
    int GetClassID() const override { return kClassID; }

    Avatar(MemLabelIdentifier label, ObjectCreationMode mode);
    void ReleaseBeforeDelete() override;

    const gaitwork::AvatarConstant* GetConstant() const { return m_Constant; }
    // A constant with a human whose skeleton has at least one node.
    bool IsHuman() const;
    // Stores the constant and tells the users ("OnDidModifyAvatar").
    void SetConstant(const gaitwork::AvatarConstant* constant);
    UserList& GetUserList() { return m_UserList; }

private:
    const gaitwork::AvatarConstant* m_Constant = nullptr;
    UserList m_UserList;
};

class RuntimeAnimatorController : public NamedObject
{
public:
    typedef NamedObject Super;
    static constexpr int kClassID = 93;
    static const char* GetClassStringStatic() { return "RuntimeAnimatorController"; }
    int GetClassID() const override { return kClassID; }

    RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);
    void ReleaseBeforeDelete() override;

    virtual const gaitwork::ControllerConstant* GetControllerConstant() const { return m_Constant; }
    // Null: nothing to bind.
    virtual const AnimationSetBindings* GetAnimationSetBindings() const { return m_Bindings; }
    virtual const dynamic_array<PPtr<AnimationClip>>& GetClipReferences() const { return m_Clips; }
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviourPrototypes() const { return m_Behaviours; }
    virtual const BehaviourRangeMap& GetBehaviourRangeMap() const { return m_RangeMap; }
    // The state machines may run in the evaluation job (no behaviour calls
    // scripts from there).
    virtual bool CanEvaluateOnWorker() const { return m_EvaluateOnWorker; }
    UserList& GetUserList() { return m_UserList; }

    // Filling the asset; each change tells the users
    // ("OnDidModifyAnimatorController"), which rebind on their next update.
    void SetConstants(const gaitwork::ControllerConstant* constant, const AnimationSetBindings* bindings);
    dynamic_array<PPtr<AnimationClip>>& EditClips() { return m_Clips; }
    dynamic_array<PPtr<MonoBehaviour>>& EditBehaviours() { return m_Behaviours; }
    BehaviourRangeMap& EditRangeMap() { return m_RangeMap; }
    void SetEvaluateOnWorker(bool worker) { m_EvaluateOnWorker = worker; }
    void NotifyUsers();

private:
    const gaitwork::ControllerConstant* m_Constant = nullptr;
    const AnimationSetBindings* m_Bindings = nullptr;
    dynamic_array<PPtr<AnimationClip>> m_Clips{kMemAnimation};
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours{kMemAnimation};
    BehaviourRangeMap m_RangeMap;
    bool m_EvaluateOnWorker = true;
    UserList m_UserList;
};

// Registers both classes (for tools and tests; the player does not).
void RegisterAnimatorAssetClasses();
