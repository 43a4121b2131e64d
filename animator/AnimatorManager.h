#pragma once
#include "core/memory/DynamicArray.h"

class Animator;

// The player-loop slots of the animator steps.
enum
{
    kAnimatorPhysicsOutputPlayerLoopSlot = 2,
    kAnimatorFrameOutputPlayerLoopSlot = 3,
    kAnimatorFrameControllerPlayerLoopSlot = 4,
    kAnimatorPhysicsControllerPlayerLoopSlot = 5,
};

// The process-wide lists of animators (per frame: update modes 0 and 2; per
// fixed step: mode 1) and the four player-loop steps that advance them. Every
// step is one update pass: the controller step (state machines, clip
// sampling and blending, events, behaviour messages, root motion) or the
// output step (humanoid retarget and IK, write-back to the scene). The heavy
// stages run as job groups on the workers, one job per animator; callbacks
// and scene writes run on the calling main thread between the groups.
class AnimatorManager
{
public:
    static void Create();
    static void Destroy();
    static AnimatorManager* Get();

    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);

    virtual void UpdatePhysicsController();
    virtual void UpdatePhysicsOutput();
    virtual void UpdateFrameController();
    virtual void UpdateFrameOutput();
    virtual ~AnimatorManager() = default;

    static bool CanUpdate();
    static void UpdatePass(Animator* const* animators, int count, bool controllerStep, bool outputStep, float delta,
                           float unscaledDelta);

    const dynamic_array<Animator*>& GetFrameList() const { return m_FrameList; }
    const dynamic_array<Animator*>& GetPhysicsList() const { return m_PhysicsList; }

    // How often the last pass took its job array from the heap (for tests).
    static int GetHeapJobArrayCount();

private:
    static void RemoveFrom(dynamic_array<Animator*>& list, Animator& animator, bool physics);
    // One update pass over a copy of the list, since callbacks during the
    // pass may add or remove animators.
    void RunPass(const dynamic_array<Animator*>& list, bool controllerStep, bool outputStep, float delta,
                 float unscaledDelta);

    dynamic_array<Animator*> m_FrameList{kMemAnimation};
    dynamic_array<Animator*> m_PhysicsList{kMemAnimation};
    // The copy a pass walks, kept from pass to pass so that its room is
    // taken once.
    dynamic_array<Animator*> m_PassList{kMemAnimation};
    bool m_PassListInUse = false;
};
