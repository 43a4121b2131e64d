/*
 * Turns a target wind and a block of tree parameters into the vectors the tree shaders read.
 * SetWindTarget starts timed transitions from the current direction and strength, and Advance then
 * moves gust, direction and strength to the new time, integrates the oscillators and writes the
 * outputs. Transitions start at the last recorded time, so a target is set before the Advance that
 * should show it. Gusts draw from one generator shared by all simulations, so the order in which
 * simulations advance affects their random values.
 */
#include "render/trees/TreeWindSimulation.h"
#include "particles/ParticleRandom.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kCurveDivisionEpsilon = 1.1920929e-7f;

float Clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }
float Smooth(float x) { return x * x * (3.0f - 2.0f * x); }
// An S-curve centred on 0.5 that stops just short of its limits: 0 gives about 0.0025 and 1 gives
// about 0.9975.
float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f))); }

// a·(1 − t) + b·t.
Vector3f Blend(const Vector3f& a, const Vector3f& b, float t) { return a * (1.0f - t) + b * t; }

// How far a transition from start to end has come at time t, in [0, 1];
// a transition without duration is complete.
float Progress(double time, double start, double end)
{
    if (end == start)
        return 1.0f;
    return Clamp01(float((time - start) / (end - start)));
}
} // namespace

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

XorshiftRandom& GetTreeWindRandom()
{
    static XorshiftRandom s_Random(0);
    return s_Random;
}

float DrawTreeWindRandom() { return GetTreeWindRandom().GetLegacyFloat(); }

TreeWindSimulation::TreeWindSimulation()
{
    // The parameters have no initializer of their own. Zeroing the outputs matters too, because
    // some components, such as z and w of output 4, are not written later.
    std::memset(&m_Parameters, 0, sizeof(m_Parameters));
    for (Vector4f& output : m_Outputs)
        output = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

float TreeWindSimulation::EvaluateCurve(int index, float strength) const
{
    // Ten samples span strengths 0 to 1 in nine steps: 0.5 scales to 4.5, halfway between samples
    // 4 and 5. Strength 1 lands on sample 9, which is returned directly so that the read stays
    // inside the curve.
    const float scaled = 9.0f * strength;
    int sample = int(scaled);
    float blend = scaled - float(sample);
    if (sample < 0 || sample > 9)
    {
        sample = std::min(std::max(sample, 0), 9);
        blend = 0.0f;
    }
    if (sample == 9)
        return W(index + 9);
    return (1.0f - blend) * W(index + sample) + blend * W(index + sample + 1);
}

void TreeWindSimulation::SetWindTarget(const Vector3f& direction, float strength)
{
    if (direction != m_DirectionTarget)
    {
        const float duration = W(kWindDirectionDuration);
        // Half the angle cosine's range measures the turn: 0 for the same direction, 1 for the
        // opposite one. A right angle gives 0.5 and thus 0.75 of the full duration; even a tiny
        // turn takes half of it.
        const float change = 1.0f - (Dot(m_Direction, direction) + 1.0f) / 2.0f;
        m_DirectionStartTime = m_LastTime;
        m_DirectionEndTime = m_DirectionStartTime + duration * change + 0.5f * duration * (1.0f - change);
        m_DirectionStart = m_Direction;
        m_DirectionMiddle = NormalizeOrZero((m_Direction + direction) / 2.0f);
        m_DirectionTarget = direction;
    }
    if (strength != m_StrengthTarget)
    {
        const float duration = W(kWindStrengthDuration);
        const float change = std::fabs(strength - m_Strength);
        m_StrengthStart = m_LastTime;
        // Going from 0.2 to 0.6 is a change of 0.4 and takes 0.7 of the full duration.
        m_StrengthEnd = m_StrengthStart + duration * change + 0.5f * duration * (1.0f - change);
        m_StrengthStartValue = m_Strength;
        m_StrengthTarget = strength;
    }
}

void TreeWindSimulation::Advance(double time, bool update)
{
    // A negative last time means no time was recorded yet, so the first advance moves nothing by
    // dt.
    const double dt = m_LastTime < 0.0 ? 0.0 : time - m_LastTime;
    m_LastTime = time;
    if (!update)
    {
        WriteNeutralOutputs();
        return;
    }
    // The gust runs first and therefore sees the strength left by the previous advance.
    if (m_GustsEnabled)
        UpdateGust(time, dt);
    UpdateDirection(time);
    UpdateStrength(time);
    const float strength = Clamp01(m_Gust + m_Strength);

    const float motion = float(dt) * W(kWindGlobalMotionScale);
    m_GlobalMotion[0] += motion * m_Direction.x * strength;
    m_GlobalMotion[1] += motion * m_Direction.y * strength;

    // C() reads its curves at this value, so it must be set before the oscillators and outputs use
    // it.
    m_CurveStrength = strength;
    for (int k = 0; k < kTreeWindOscillatorCount; ++k)
    {
        m_OscillatorDeltas[k] = float(dt) * C(kWindOscillatorCurves + 10 * k);
        // Summing speed times dt keeps the phase continuous when a strength change alters the
        // speed.
        m_Oscillators[k] += m_OscillatorDeltas[k];
    }
    WriteOutputs(strength);
}

void TreeWindSimulation::UpdateDirection(double time)
{
    const float u = Progress(time, m_DirectionStartTime, m_DirectionEndTime);
    // The mean of linear and smoothed progress drives two legs, start to middle and middle to
    // target. At u = 0.25, l is about 0.203, so the first leg is about 41 percent done.
    const float l = u / 2.0f + Smooth(u) / 2.0f;
    const Vector3f blended = l < 0.5f ? Blend(m_DirectionStart, m_DirectionMiddle, 2.0f * l)
                                      : Blend(m_DirectionMiddle, m_DirectionTarget, 2.0f * l - 1.0f);
    m_Direction = NormalizeOrZero(blended);
}

void TreeWindSimulation::UpdateStrength(double time)
{
    const float k = Smooth(Progress(time, m_StrengthStart, m_StrengthEnd));
    m_Strength = m_StrengthTarget * k + m_StrengthStartValue * (1.0f - k);
}

void TreeWindSimulation::UpdateGust(double time, double dt)
{
    // A new gust may begin after the last one has faded or while it holds, but not during its rise
    // or fall.
    if (time > m_GustFallEnd || (time > m_GustRiseEnd && time < m_GustHoldEnd))
    {
        const float e = DrawTreeWindRandom();
        // For a positive dt the factor cancels, so a frequency of 2 gives roughly a 2 percent
        // chance per eligible advance. With dt 0 both sides are 0 and no gust starts.
        if (dt * (1.0f - e) < W(kWindGustFrequency) * dt * 0.01)
        {
            m_GustStart = time;
            m_GustStartValue = m_Gust;
            const float m = DrawTreeWindRandom();
            m_GustTarget = W(kWindGustStrengthMin) * m + W(kWindGustStrengthMax) * (1.0f - m);
            // The gust never lifts the strength above 1.
            m_GustTarget = std::min(m_GustTarget, double(1.0f - m_Strength));
            const double r = std::fabs(m_GustTarget - m_Strength);
            const double duration = W(kWindStrengthDuration) * r + 0.5 * W(kWindStrengthDuration) * (1.0 - r);
            const float w = DrawTreeWindRandom();
            const float rise = m_GustTarget > m_Gust ? W(kWindGustRiseScale) : W(kWindGustFallScale);
            // The random weight picks between one and two durations: duration 2, w 0.25 and scale
            // 1 give 3.5 seconds.
            m_GustRiseEnd = time + rise * (duration * w + 2.0 * duration * (1.0f - w));
            const float n = DrawTreeWindRandom();
            m_GustHoldEnd = m_GustRiseEnd + W(kWindGustHoldMin) * n + W(kWindGustHoldMax) * (1.0f - n);
            const float j = DrawTreeWindRandom();
            m_GustFallEnd = m_GustHoldEnd + W(kWindGustFallScale) * (2.0 * duration * j + 3.0 * duration * (1.0f - j));
        }
    }
    if (time < m_GustRiseEnd)
    {
        const float k = Sigmoid(float((time - m_GustStart) / (m_GustRiseEnd - m_GustStart)));
        m_Gust = float(m_GustTarget * k + m_GustStartValue * (1.0f - k));
    }
    else if (time > m_GustHoldEnd && m_GustFallEnd > 0.0 && m_GustFallEnd > m_GustHoldEnd)
    {
        const float q = float((time - m_GustHoldEnd) / (m_GustFallEnd - m_GustHoldEnd));
        const float k = (q + Sigmoid(q)) / 2.0f;
        // Past the fall's end q exceeds 1 and this goes negative; the clamp below then holds the
        // gust at 0.
        m_Gust = float(m_GustTarget * (1.0f - k));
    }
    m_Gust = Clamp01(m_Gust);
}

void TreeWindSimulation::WriteOutputs(float strength)
{
    Vector4f* o = m_Outputs;
    const float* acc = m_Oscillators;
    const float adherence = W(kWindAnchorAdherenceScale);

    o[0] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, strength);
    o[1] = Vector4f(acc[0], C(106), W(104) == 0.0f ? 1.0f : 1.0f / W(104), W(105));
    o[2] = Vector4f(acc[1], C(126), acc[2], C(159));
    o[3] = Vector4f(W(157), W(158), W(190), W(191));
    o[4].x = C(146);
    o[4].y = C(179);

    const Vector3f lean = NormalizeOrZero(Vector3f(m_Direction.x, m_Direction.y + W(kWindAnchorOffset), m_Direction.z));
    const Vector3f anchor = Vector3f(W(kWindAnchorBase), W(kWindAnchorBase + 1), W(kWindAnchorBase + 2)) +
                            lean * adherence * W(kWindAnchorScale);
    const float anchorLength = Magnitude(anchor);
    // The anchor is split into unit direction and length, with a zero anchor kept out of the
    // division.
    o[5] = anchorLength > 0.0f ? Vector4f(anchor.x / anchorLength, anchor.y / anchorLength, anchor.z / anchorLength, anchorLength)
                               : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);

    o[6].x = C(116);
    o[6].y = C(136) * (m_Parameters.flags[kWindFlagAdherenceA] != 0 ? adherence : 1.0f);
    o[6].z = C(169) * (m_Parameters.flags[kWindFlagAdherenceB] != 0 ? adherence : 1.0f);
    o[7].x = W(156);
    o[7].y = W(189);
    o[8].x = acc[3];
    o[8].y = C(192);
    o[8].z = W(247);
    o[9] = Vector4f(acc[4], C(202), C(212), C(222));
    // Index 54 is the speed curve of oscillator 5, whose phase goes out in the same vector; 84
    // below is that of oscillator 8. A speed near zero yields 0 instead of a huge quotient.
    const float ripple1 = C(54);
    o[10].x = C(232);
    o[10].y = ripple1 < kCurveDivisionEpsilon ? 0.0f : 10.0f * W(242) / ripple1;
    o[10].z = acc[5];
    o[11].x = acc[6];
    o[11].y = C(248);
    o[11].z = W(303);
    o[12] = Vector4f(acc[7], C(258), C(268), C(278));
    const float ripple2 = C(84);
    o[13].x = C(288);
    o[13].y = ripple2 < kCurveDivisionEpsilon ? 0.0f : 10.0f * W(298) / ripple2;
    o[13].z = acc[8];
    o[14] = Vector4f(acc[9], C(304), W(314), W(315));
}

void TreeWindSimulation::WriteNeutralOutputs()
{
    Vector4f* o = m_Outputs;
    // Neutral means strength 0 along x, with 1 in the components that are not zero at rest.
    // Oscillator phases are left alone, so a later full advance resumes from them.
    o[0] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    o[1] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    o[2] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[3] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[4].x = o[4].y = 0.0f;
    o[5] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[6].x = o[6].y = o[6].z = 0.0f;
    o[7].x = o[7].y = 0.0f;
    o[8].x = o[8].y = 0.0f;
    o[8].z = 1.0f;
    o[9] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[10].x = o[10].y = o[10].z = 0.0f;
    o[11].x = o[11].y = 0.0f;
    o[11].z = 1.0f;
    o[12] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[13].x = o[13].y = o[13].z = 0.0f;
    o[14] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
}
