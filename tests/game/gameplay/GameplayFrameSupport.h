#pragma once
// The frame harness of the gameplay tests: the script behaviour harness with
// a device host on virtual time as the engine's real clock, frames run through
// the shell's frame step (the whole player loop in batch mode) after the
// frame's touches are published, the touches injected through the host on
// their way to the scripts, and the legacy particles' walk in its player-loop
// slot.
#include "game/GameLiterals.h"
#include "particles/LegacyParticlesModule.h"
#include "platform/ios/Host.h"
#include "platform/runtime/MrtFinalizers.h"
#include "scene/TimeManager.h"
#include "scripting/MonoManager.h"
#include "shell/player/PlayerLoop.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/game/TouchSupport.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <string>

namespace gameplaytest
{
class GameplayFrameTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The game's classes are a loaded assembly, as in the player, so
        // their serializable records are stored and cloned with them.
        MonoManager& scripting = *GetMonoManager();
        scripting.m_AssemblyNames.push_back(GameLiterals::kImage);
        scripting.LoadAssemblies();
        scripting.ResolveCommonClasses();
        scripting.RebuildClassIDToScriptingClass();
        std::string error;
        m_Host = ios::Host::Start(VirtualTimeHostOptions(m_Folder), &error);
        ASSERT_NE(m_Host, nullptr) << error;
        // The host's clock continues the harness's clock.
        s_ClockBase = s_Now - m_Host->GetClock().Now();
        TimeManager::SetRealtimeClock(&HostNow);
        m_Touches.Install(Produce<InputManager>());
        PlayerLoopCallback& slot = GetPlayerLoopCallbacks().slots[kLegacyParticlesPlayerLoopSlot];
        m_PreviousParticleStep = slot;
        slot = &LegacyParticlesModule::PlayerLoopStep;
    }
    void TearDown() override
    {
        // Managed records of finished coroutines free their engine side when
        // finalized: nothing is left for the next test.
        mrt::RunAllFinalizers();
        GetPlayerLoopCallbacks().slots[kLegacyParticlesPlayerLoopSlot] = m_PreviousParticleStep;
        m_Touches.Uninstall();
        TimeManager::SetRealtimeClock(&ManagerTest::Now);
        if (m_Host != nullptr)
            ios::Host::Shutdown();
        BehaviourTest::TearDown();
    }

    // Moves the host's clock on and runs one frame of the player loop.
    void Frame(double seconds = 0.02)
    {
        m_Host->GetClock().AdvanceTo(m_Host->GetClock().Now() + seconds);
        s_Now = HostNow();
        gametest::TouchRoad::PublishFrame();
        QuarnPlayerLoopStep(true);
    }

    static double HostNow() { return s_ClockBase + ios::Host::Current()->GetClock().Now(); }

    TempFolder m_Folder;
    ios::Host* m_Host = nullptr;
    gametest::TouchRoad m_Touches;
    PlayerLoopCallback m_PreviousParticleStep = nullptr;
    static inline double s_ClockBase = 0.0;
};
} // namespace gameplaytest
