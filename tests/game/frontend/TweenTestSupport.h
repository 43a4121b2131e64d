#pragma once
// A tween driver component on a game object of the behaviour harness, and
// transforms to animate, with the driver's class-wide settings reset around
// every test. Frames run through the player's own frame step on a device host
// whose virtual clock is the engine's real-time clock.
#include "platform/ios/Host.h"
#include "platform/runtime/MrtFinalizers.h"
#include "game/ManagedList.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenGroup.h"
#include "game/frontend/TweenManager.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "shell/player/PlayerLoop.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tweentest
{
using namespace Game;
namespace QE = QuarnEngine;

inline QE::Vector3 V(float x, float y, float z) { return QE::Vector3(x, y, z); }

class TweenTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        std::string error;
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder), &error), nullptr) << error;
        // The host's clock takes over where the harness's clock stands.
        ios::Host::Current()->GetClock().AdvanceTo(Now());
        TimeManager::SetRealtimeClock(&HostNow);
        ResetDriverSettings();
        m_DriverObject = &NewGameObject("Tweens");
        m_DriverBehaviour = AddScript(*m_DriverObject, mrt::GetClass<TweenManager>());
        ASSERT_NE(m_DriverBehaviour, nullptr);
        m_Driver = static_cast<TweenManager*>(m_DriverBehaviour->GetInstance());
        ASSERT_EQ(TweenManager::get_instance(), m_Driver) << "Awake made the component the instance";
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // A tracked child goes with its tracked parent, and a test may have
        // destroyed an object itself: only the objects still alive are
        // destroyed.
        for (int id : m_Objects.ids)
            if (Object* live = FindObjectInInstanceIDMap(id))
                DestroyNow(*static_cast<Quarn::GameObject*>(live));
        m_Objects.ids.clear();
        DestroyNow(*m_DriverObject);
        ResetDriverSettings();
        TweenManager::Statics().instance = nullptr;
        // Managed records of finished coroutines (the wall-clock pass) free
        // their engine side when finalized: nothing is left for the next test.
        mrt::RunAllFinalizers();
        TimeManager::SetRealtimeClock(&Now);
        ios::Host::Shutdown();
        BehaviourTest::TearDown();
    }
    // One frame of the player (batch mode): the host's clock moves on by the
    // given seconds first.
    void RunFrame(double seconds = 0.02)
    {
        ios::Clock& clock = ios::Host::Current()->GetClock();
        clock.AdvanceTo(clock.Now() + seconds);
        QuarnPlayerLoopStep(true);
    }
    static double HostNow() { return ios::Host::Current()->GetClock().Now(); }
    // The class-wide settings as the class's first use sets them, with an
    // empty list of tweens.
    static void ResetDriverSettings() { TweenManager::StaticConstructor(); }

    // A transform at the position, as the game's code sees it.
    QE::Transform* NewTarget(const char* name, QE::Vector3 position = V(0, 0, 0))
    {
        Quarn::GameObject& object = NewGameObject(name);
        m_Objects.push_back(&object);
        auto* transform = static_cast<QE::Transform*>(GetOrCreateScriptingObject(object.QueryComponent<Transform>()));
        transform->set_position(position);
        return transform;
    }
    static int32_t Registered() { return ListCount(TweenManager::Statics().tweens); }
    bool DriverEnabled() const { return m_DriverBehaviour->GetEnabled(); }
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }

    Quarn::GameObject* m_DriverObject = nullptr;
    MonoBehaviour* m_DriverBehaviour = nullptr;
    TweenManager* m_Driver = nullptr;
    // Objects destroyed after the test, kept by instance ID.
    struct TrackedObjects
    {
        std::vector<int> ids;
        void push_back(Quarn::GameObject* object) { ids.push_back(object->GetInstanceID()); }
    };
    TrackedObjects m_Objects;
    TempFolder m_Folder;
};

inline void ExpectNear(QE::Vector3 actual, QE::Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace tweentest
