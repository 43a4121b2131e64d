/*
 * Converts single values between sRGB and linear with piecewise curves, and answers the colour
 * space query through one installed callback, replaced by each new call.
 */
#include "core/math/ColorSpace.h"
#include <cmath>

namespace
{
ActiveColorSpaceSource g_ActiveColorSpaceSource = nullptr;
}

int GetActiveColorSpace()
{
    return g_ActiveColorSpaceSource != nullptr ? g_ActiveColorSpaceSource() : -1;
}

void SetActiveColorSpaceSource(ActiveColorSpaceSource source)
{
    g_ActiveColorSpaceSource = source;
}

float GammaToLinearSpace(float x)
{
    // Negative input also takes this branch, keeping its sign and staying out of pow.
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.2f);
}

float LinearToGammaSpace(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return x * 12.92f;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 0.41666f) - 0.055f;
    return std::pow(x, 0.45454547f);
}
