#pragma once
// Legacy emitters on game objects with a time manager on a virtual clock and
// a delayed-call manager: frames are stepped by hand.
#include "tests/scene/ManagerTestSupport.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/LegacyParticlesModule.h"
#include "particles/MeshParticleEmitter.h"
#include "particles/ParticleAnimator.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"

namespace particletest
{
class LegacyParticleTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        Quarn::GameObject::InitializeClass();
        CreateMessageDispatchTable();
        BuildMessageDispatchTables();
        m_Time = &InstallTimeManager();
        m_Calls = Produce<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        ResetLegacyAnimatorRandom();
        ResetLegacyEllipsoidRandom();
        ResetLegacyMeshRandom();
        ResetLegacyEmitterRandom();
    }

    // A game object with a transform and the named components.
    Quarn::GameObject& MakeEffect(const char* emitter, bool animator)
    {
        Quarn::GameObject& go = CreateGameObjectWithComponents("fx", "Transform", emitter, nullptr);
        if (animator)
            AddComponentByName(go, "ParticleAnimator", nullptr);
        return go;
    }
    template<class T>
    static T* Get(Quarn::GameObject& go)
    {
        return static_cast<T*>(go.QueryComponentByClass(T::kClassID));
    }

    // One frame of dt seconds: the clock, then the legacy walk.
    void Frame(double dt)
    {
        AdvanceFrame(*m_Time, dt);
        UpdateAllLegacyEmitters();
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
} // namespace particletest
