#pragma once

// The falloff of a point or spot light at t, the distance over the range:
// 1 / (1 + 25t), faded linearly to 0 between t = 0.64 and t = 1, and 0
// beyond the range.
inline float CalculateLightAttenuation(float t)
{
    float attenuation = 1.0f / (1.0f + 25.0f * t);
    if (t >= 0.64f)
    {
        if (t > 1.0f)
            return 0.0f;
        attenuation *= (t - 0.64f) / -0.36f + 1.0f;
    }
    return attenuation;
}
