#pragma once
#include <cmath>

// The angle constants of the animation library and its wrap of an angle into
// one turn, shared by the muscle space, the root motion and the controller stages.
namespace gaitwork
{
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kInverseTwoPi = 0.159154937f;

// Into [-pi, pi) for a positive angle, mirrored for a negative one: the angle
// is shifted by pi before the whole turns are taken off, as the library does.
inline float WrapAngle(float a)
{
    const float shifted = std::fabs(a) + kPi;
    const float wrapped = (shifted - kTwoPi * std::trunc(shifted / kTwoPi)) - kPi;
    return a < 0.0f ? -wrapped : wrapped;
}
} // namespace gaitwork
