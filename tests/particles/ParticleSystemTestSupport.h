#pragma once
// Particle systems on game objects with a time manager on a virtual clock:
// tests configure a system in code, load it and step it by hand.
#include "tests/scene/ManagerTestSupport.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRenderer.h"
#include "particles/CollisionModule.h"
#include "particles/ForceModule.h"
#include "particles/SubModule.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include <functional>

namespace particletest
{
class ParticleSystemTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        Quarn::GameObject::InitializeClass();
        CreateMessageDispatchTable();
        // The system's mesh handlers register before the tables are built.
        ParticleSystem::InitializeClass();
        BuildMessageDispatchTables();
        m_Time = &InstallTimeManager();
        ResetSeedCounter();
        ResetParticleGravityWarning();
    }

    // A system on a new active game object (with a transform and, when asked,
    // a renderer), configured by the function and then loaded (mode 3).
    ParticleSystem& MakeSystem(const std::function<void(ParticleSystem&)>& configure = nullptr, bool renderer = false)
    {
        Quarn::GameObject& go = CreateGameObjectWithComponents("ps", "Transform", nullptr);
        ParticleSystem* system = Produce<ParticleSystem>();
        Forget(system);
        if (configure)
            configure(*system);
        // Attached to an inactive object (no activation), then loaded.
        go.SetStoredActiveFlag(false);
        go.AttachComponent(*system);
        if (renderer)
            AddComponentByName(go, "ParticleSystemRenderer", nullptr);
        go.SetStoredActiveFlag(true);
        system->AfterLoad(3);
        return *system;
    }
    // A system that emits nothing unless the test asks for it.
    static void Quiet(ParticleSystem& system)
    {
        system.GetEmissionModule().rate.scalar = 0.0f;
    }
    static Transform& TransformOf(ParticleSystem& system) { return *system.GetGameObject().GetTransformPtr(); }

    // One frame through the main-thread update.
    static void Frame(ParticleSystem& system, float dt) { system.Update(false, false, 0, dt); }

    TimeManager* m_Time = nullptr;
};
} // namespace particletest
