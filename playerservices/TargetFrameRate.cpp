/*
 * Stores the requested frame rate, then reports every set, even of an unchanged value, to the one
 * registered callback, if any.
 */
#include "playerservices/TargetFrameRate.h"

namespace
{
int g_TargetFrameRate = -1;
FramerateChangeCallback g_FramerateChange = nullptr;
} // namespace

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    g_TargetFrameRate = rate;
    if (g_FramerateChange != nullptr)
        g_FramerateChange(rate);
}

void SetFramerateChangeCallback(FramerateChangeCallback callback)
{
    g_FramerateChange = callback;
}
