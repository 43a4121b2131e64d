#pragma once
#include "platform/ios/Host.h"
#include <chrono>
#include <thread>

// Runs the running host's main queue until the condition holds, for events
// that other threads post (URL loading); false after the given seconds of
// real time.
template<class Condition>
bool PumpMainQueueUntil(Condition done, int seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;)
    {
        ios::Host::Current()->MainRunLoop().RunUntilIdle();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
