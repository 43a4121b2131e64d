#pragma once
#include <cmath>

// The angle constants of the animation library and its two wraps of an angle
// into one turn, shared by the muscle space, the root motion and the avatar's
// output stages.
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

// Into [-pi, pi] by the remainder of whole turns, one turn added or taken off
// beyond pi: the feet's stabilisation wraps its rotation vector this way.
// It is not WrapAngle and the two cannot be merged without changing results:
// the remainder is taken of the angle itself, exactly, where WrapAngle first
// adds pi and so rounds (1 comes back as 1.00000024 from WrapAngle, as 1 from
// this); results differ in the last bits on most inputs, and pi stays pi here
// where WrapAngle gives -pi.
inline float WrapAngleByRemainder(float a)
{
    float r = std::fmod(a, kTwoPi);
    if (r > kPi)
        r -= kTwoPi;
    else if (r < -kPi)
        r += kTwoPi;
    return r;
}
} // namespace gaitwork
