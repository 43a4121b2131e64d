/*
 * Keeps the list of connected controllers and routes injected input to handlers. One motion
 * manager at a time is active: starting updates makes a manager the active one, and
 * Inject::Accelerometer passes samples to it through Deliver.
 */
#include "platform/ios/GameController.h"
#include <algorithm>
#include <atomic>

namespace ios
{
namespace
{
std::atomic<MotionManager*> g_ActiveMotionManager{nullptr};
}

std::vector<GameControllerRef>& ConnectedGameControllers()
{
    static std::vector<GameControllerRef> controllers;
    return controllers;
}

bool MotionManager::IsAccelerometerAvailable()
{
    return true;
}

MotionManager* MotionManager::Active()
{
    return g_ActiveMotionManager.load();
}

MotionManager::MotionManager() = default;

MotionManager::~MotionManager()
{
    StopAccelerometerUpdates();
}

void MotionManager::StartAccelerometerUpdates(Handler handler)
{
    m_Handler = std::move(handler);
    g_ActiveMotionManager.store(this);
}

void MotionManager::StopAccelerometerUpdates()
{
    MotionManager* self = this;
    // Clears the active slot only if this manager still holds it: after A starts, then B, stopping
    // A leaves B active.
    g_ActiveMotionManager.compare_exchange_strong(self, nullptr);
    m_Handler = nullptr;
}

void MotionManager::Deliver(double x, double y, double z, double timestamp)
{
    if (m_Handler)
        m_Handler(x, y, z, timestamp);
}

namespace Inject
{
void ConnectGameController(const GameControllerRef& controller)
{
    ConnectedGameControllers().push_back(controller);
}

void DisconnectGameController(const GameControllerRef& controller)
{
    std::vector<GameControllerRef>& list = ConnectedGameControllers();
    // Removes every equal entry, so a controller connected twice goes at once; an unlisted one
    // changes nothing.
    list.erase(std::remove(list.begin(), list.end(), controller), list.end());
}

void PressGameControllerPause(const GameControllerRef& controller)
{
    if (controller->pausedHandler)
        controller->pausedHandler(controller.get());
}

void Accelerometer(double x, double y, double z, double timestamp)
{
    // With no active manager the sample is dropped.
    if (MotionManager* manager = MotionManager::Active())
        manager->Deliver(x, y, z, timestamp);
}
}
}
