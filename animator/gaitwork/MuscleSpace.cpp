/*
 * Converts a bone's local rotation to three muscle values and back. On the way in, the rotation is
 * moved into the bone's axes frame, split into angles in the manner the axes type selects, and
 * scaled by the limits; the way out runs the steps in reverse and ends with the change of frame.
 * Bones without axes skip all this and use half-angle tangents directly. The polynomial functions
 * here serve both directions.
 */
#include "animator/gaitwork/MuscleSpace.h"
#include "animator/gaitwork/Angles.h"
#include "animator/gaitwork/RootMotion.h"
#include <cmath>
#include <cstring>

namespace gaitwork
{
namespace
{
// Just below pi/2: the tangent of a clamped half angle stays finite.
const float kMaxHalfAngle = 1.5707952f;
// Where the Euler decomposition switches to its singular forms.
const float kEulerSingular = 0.4999990f;

// (x, y, z) / w with w = 0 taken as 0.000001; w of the result is 0.
float4 TanHalf(const float4& r)
{
    // A half turn has w = 0; the small divisor gives a huge tangent of the right sign instead of a
    // division by zero.
    const float w = r.w == 0.0f ? 0.000001f : r.w;
    return float4(r.x / w, r.y / w, r.z / w, 0.0f);
}

// Each lane of v with the sign bit of the same lane of sgn folded in.
float4 ApplyAxesSign(const float4& v, const float4& sgn)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        const float lane = v[i];
        const float laneSign = sgn[i];
        uint32_t value, sign;
        std::memcpy(&value, &lane, 4);
        std::memcpy(&sign, &laneSign, 4);
        // Flips the sign of the value where sgn is negative and ignores its magnitude: 0.5 with -1
        // gives -0.5, and a -0.0 lane flips too.
        value ^= sign & 0x80000000u;
        std::memcpy(&r[i], &value, 4);
    }
    return r;
}

// Angle to muscle value by the limits of one lane.
float AngleToMuscle(float a, float lo, float hi)
{
    // Each side has its own limit, so the limit itself maps to -1 or 1. With limits -0.5 and 1, an
    // angle of -0.25 gives -0.5. A limit on the wrong side of zero passes the angle through, and a
    // zero limit gives 0.
    if (a < 0.0f)
        return lo < 0.0f ? -a / lo : (lo > 0.0f ? a : 0.0f);
    return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
}

// Muscle value to angle by the limits of one lane.
float MuscleToAngle(float m, float lo, float hi)
{
    if (m < 0.0f)
        return lo < 0.0f ? m * -lo : (lo > 0.0f ? m : 0.0f);
    return hi > 0.0f ? m * hi : (hi < 0.0f ? m : 0.0f);
}

// The angles (ex, ey, ez) with u = qZ(ez)·qY(ey)·qX(ex).
float4 EulerAngles(const float4& u)
{
    const float x = u.x, y = u.y, z = u.z, w = u.w;
    const float t = x * z - y * w;
    // Near y = -90 degrees the x and z turns share one axis and cannot be told apart, so z is set
    // to 0 and x takes the whole turn.
    if (t >= kEulerSingular)
        return float4(ApproxAtan2(x * w - y * z, -x * z - y * w), -kHalfPi, 0.0f, 0.0f);
    if (t <= -kEulerSingular)
        return float4(ApproxAtan2(x * y - z * w, y * y + w * w - 0.5f), kHalfPi, 0.0f, 0.0f);
    // Both arguments are half the sine and cosine terms, which leaves the angle unchanged. For 90
    // degrees about x, x = w = 0.7071 gives atan2(0.5, 0), a quarter turn.
    return float4(ApproxAtan2(x * w + y * z, z * z + w * w - 0.5f), -ApproxAsin(2.0f * t),
                  ApproxAtan2(x * y + z * w, x * x + w * w - 0.5f), 0.0f);
}

// qZ(z)·qY(y)·qX(x) from the approximate sine and cosine of the half angles.
float4 EulerRotation(const float4& a)
{
    const float4 qx(ApproxSin(a.x * 0.5f), 0.0f, 0.0f, ApproxCos(a.x * 0.5f));
    const float4 qy(0.0f, ApproxSin(a.y * 0.5f), 0.0f, ApproxCos(a.y * 0.5f));
    const float4 qz(0.0f, 0.0f, ApproxSin(a.z * 0.5f), ApproxCos(a.z * 0.5f));
    return quatMul(qz, quatMul(qy, qx));
}
} // namespace

float ApproxAtan2(float p, float q)
{
    // The polynomial covers ratios from 0 to 1; the other octants follow by reflection. For p = 1,
    // q = -1 the ratio 1 gives about 0.781, and q < 0 turns it into pi - 0.781 = 2.36.
    const float a = std::fabs(p);
    const float b = std::fabs(q);
    const float lo = a < b ? a : b;
    float hi = a > b ? a : b;
    // Keeps 0 / 0 from arising: both arguments zero give 0.
    if (hi < 1.17549435e-38f)
        hi = 1.17549435e-38f;
    float r = lo / hi;
    r = r * (0.970562756f - 0.189514160f * (r * r));
    if (a > b)
        r = kHalfPi - r;
    if (q < 0.0f)
        r = kPi - r;
    return std::copysign(r, p);
}

float ApproxAsin(float s)
{
    const float a = std::fabs(s);
    const float rest = 1.0f - a;
    // An argument rounded slightly past 1 gives a quarter turn instead of the root of a negative
    // number.
    const float root = rest > 0.0f ? std::sqrt(rest) : 0.0f;
    return std::copysign(1.57046f - root * (1.57046f - 0.202755f * a + 0.0472596f * (a * a)), s);
}

float ApproxSin(float radians) { return PolySin2Pi(radians * kInverseTwoPi); }
float ApproxCos(float radians) { return PolyCos2Pi(radians * kInverseTwoPi); }

const Axes* NodeAxes(const Skeleton* skeleton, int32_t node)
{
    const int32_t index = skeleton->m_Node[node].m_AxesId;
    return index < 0 ? nullptr : &skeleton->m_AxesArray[uint32_t(index)];
}

float4 FrameRotationToMuscles(const Axes& axes, const float4& u)
{
    float4 angles;
    if (axes.m_Type == 3)
    {
        angles = EulerAngles(u);
    }
    else
    {
        const float4 k = TanHalf(u);
        float4 v = k;
        // Undoes the mixing of y and z by x that MusclesToLocalRotation applies for types 1 and 2.
        // For type 1, x = 1, y = 2, z = 3 is mixed to y = 5, z = 1; here (5 - 1) / 2 = 2 and (1 +
        // 5) / 2 = 3. The divisor is at least 1.
        const float d = 1.0f + k.x * k.x;
        if (axes.m_Type == 1)
            v = float4(k.x, (k.y - k.z * k.x) / d, (k.z + k.y * k.x) / d, 0.0f);
        else if (axes.m_Type == 2)
            v = float4(k.x, (k.y + k.z * k.x) / d, (k.z - k.y * k.x) / d, 0.0f);
        v = ApplyAxesSign(v, axes.m_Sgn);
        for (int i = 0; i < 4; ++i)
            angles[i] = 2.0f * std::atan(v[i]);
    }
    float4 m;
    for (int i = 0; i < 4; ++i)
        m[i] = AngleToMuscle(angles[i], axes.m_LimitMin[i], axes.m_LimitMax[i]);
    return m;
}

float4 MusclesToLocalRotation(const Axes& axes, const float4& m)
{
    float4 t;
    if (axes.m_Type == 3)
    {
        // Taken as radians: no limits, no sign.
        t = EulerRotation(m);
    }
    else
    {
        float4 k;
        for (int i = 0; i < 4; ++i)
        {
            float h = WrapAngle(MuscleToAngle(m[i], axes.m_LimitMin[i], axes.m_LimitMax[i])) * 0.5f;
            h = h < -kMaxHalfAngle ? -kMaxHalfAngle : (h > kMaxHalfAngle ? kMaxHalfAngle : h);
            k[i] = ApproxSin(h) / ApproxCos(h);
        }
        // The sign goes on before the mixing here because the other direction takes it off after
        // unmixing.
        k = ApplyAxesSign(k, axes.m_Sgn);
        float4 v(k.x, k.y, k.z, 1.0f);
        if (axes.m_Type == 1)
            v = float4(k.x, k.y + k.x * k.z, k.z - k.x * k.y, 1.0f);
        else if (axes.m_Type == 2)
            v = float4(k.x, k.y - k.x * k.z, k.z + k.x * k.y, 1.0f);
        // A vector of half-angle tangents with w = 1 becomes the rotation itself once normalised.
        t = quatNormalize(v);
    }
    return quatNormalize(quatMul(axes.m_PreQ, quatMul(t, quatConj(axes.m_PostQ))));
}

float4 RotationToMuscles(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node)
{
    const float4& q = pose->m_X[node].q;
    const Axes* axes = NodeAxes(skeleton, node);
    // The tangents are ratios, so q and -q give the same values: 90 degrees about x gives (1, 0,
    // 0), which MusclesToRotation normalises back with w = 1.
    if (axes == nullptr)
        return TanHalf(q);
    const float4 u = quatNormalize(quatMul(quatMul(quatConj(axes->m_PreQ), q), axes->m_PostQ));
    return FrameRotationToMuscles(*axes, u);
}

void MusclesToRotation(const Skeleton* skeleton, SkeletonPose* pose, const float4& muscles, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    pose->m_X[node].q = axes == nullptr ? quatNormalize(float4(muscles.x, muscles.y, muscles.z, 1.0f))
                                        : MusclesToLocalRotation(*axes, muscles);
}
} // namespace gaitwork
