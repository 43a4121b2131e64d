#pragma once

// The falloff of a point or spot light at x, the squared distance over the
// squared range: 1 / (1 + 25x), faded linearly to 0 between x = 0.64 and
// x = 1, and 0 beyond the range. The built-in attenuation ramp stores the
// same function, so shaders and the CPU agree.
inline float CalculateLightAttenuation(float x)
{
    const float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64000005f)
        return attenuation;
    if (x > 1.0f)
        return 0.0f;
    return attenuation * ((x - 0.64000005f) / -0.35999995f + 1.0f);
}
