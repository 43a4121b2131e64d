/*
 * Runs a small drivable scene through the engine's callbacks: Start records where the player
 * stands, and each Update sends steering and rewrites the distance text. Awake and OnDestroy
 * maintain the shared instance pointer held in the class's static storage. Finish sets a flag that
 * Update tests before anything else, so that one flag ends both jobs.
 */
#include "game/frontend/debug/TestTrackController.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "game/services/InstanceUtils.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/Screen.h"
#include "scriptapi/text/TextMeshBindings.h"
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

TestTrackControllerStatics& TestTrackController::Statics()
{
    return *mrt::StaticFields<TestTrackControllerStatics>(mrt::GetClass<TestTrackController>());
}

void TestTrackController::Start()
{
    // Without a current player the stored start position is left as it is, and later distances are
    // measured from that value.
    if (Player* player = Player::get_Current())
        startPosition = player->get_transform()->get_position();
}

void TestTrackController::Update()
{
    Player* player = Player::get_Current();
    // The finished test has to come before Steer, because Steer is static and cannot see the flag
    // itself.
    if (player == nullptr || finished)
        return;
    Steer();
    if (QE::Object::op_Implicit(distanceLabel))
    {
        // Only movement along x counts. Floor rounds towards negative infinity before the cast:
        // 12.9 shows as 12, and -0.4 shows as -1, where a bare cast would give 0.
        const float travelled = player->get_transform()->get_position().x - startPosition.x;
        distanceLabel->set_text(mrt::StringNew(std::to_string(int64_t(std::floor(travelled))).c_str()));
    }
}

void TestTrackController::OnDestroy()
{
    // Clears the pointer only while it still refers to this object, so a controller that has since
    // registered itself in Awake stays reachable.
    if (Statics().Instance == this)
        Statics().Instance = nullptr;
}

void TestTrackController::Steer()
{
    Player* player = Player::get_Current();
    if (player == nullptr)
        return;
    int32_t input = 0;
    // The halving is done in whole pixels: at a width of 801 the border is 400, so x = 399 gives 1
    // and x = 400 gives -1.
    if (QE::Input::GetMouseButton(0))
        input = QE::Input::get_mousePosition().x < float(QE::Screen::get_width() / 2) ? 1 : -1;
    // Sent even when the input is 0, so that letting go replaces the direction sent in an earlier
    // frame.
    Player::CallSetInput(player, input);
}

void TestTrackController::Restart() { QE::Application::LoadLevel(QE::Application::get_loadedLevelName()); }

void TestTrackController::Finish()
{
    InstanceUtils::InstantiateUnderReset(finishPrefab, get_transform());
    finished = true;
}

MRT_CLASS(TestTrackController, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TestTrackController")
{
    c.Field("unused", &TestTrackController::unused);
    c.Field("distanceLabel", &TestTrackController::distanceLabel);
    c.Field("finishPrefab", &TestTrackController::finishPrefab);
    c.Field("startPosition", &TestTrackController::startPosition);
    c.Field("finished", &TestTrackController::finished);
    c.Field("spareA", &TestTrackController::spareA);
    c.Field("spareB", &TestTrackController::spareB);
    c.StaticField("Instance", &TestTrackControllerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&TestTrackController::get_Instance>("get_Instance",
                                                 mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
    c.Method<&TestTrackController::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&TestTrackController::Start>("Start", mrt::kMethodPrivate);
    c.Method<&TestTrackController::Update>("Update", mrt::kMethodPrivate);
    c.Method<&TestTrackController::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&TestTrackController::Restart>("Restart");
    c.Method<&TestTrackController::Finish>("Finish");
    c.Method<&TestTrackController::Steer>("Steer", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace Game
