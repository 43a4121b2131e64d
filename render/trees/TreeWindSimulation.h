#pragma once
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include <cstdint>

class XorshiftRandom;

enum
{
    kTreeWindParameterCount = 337,
    kTreeWindFlagCount = 12,
    kTreeWindOscillatorCount = 10,
    kTreeWindOutputCount = 15,
};

// Indexes of the wind parameter block that the simulation reads as single
// values; the others are the starts of 10-sample curves over strength.
enum TreeWindParameter
{
    kWindStrengthDuration = 0,   // strength change and gust duration (seconds)
    kWindDirectionDuration = 1,  // direction change duration (seconds)
    kWindAnchorOffset = 2,
    kWindAnchorScale = 3,
    kWindOscillatorCurves = 4,   // oscillator k: curve at 4 + 10k
    kWindGlobalMotionScale = 320,
    kWindGustFrequency = 326,    // percent
    kWindGustStrengthMin = 327,
    kWindGustStrengthMax = 328,
    kWindGustHoldMin = 329,
    kWindGustHoldMax = 330,
    kWindGustRiseScale = 331,
    kWindGustFallScale = 332,
    kWindAnchorBase = 333,       // three values
    kWindAnchorAdherenceScale = 336,
};

// The flag bytes after the parameter floats that make the second and third
// branch-adherence values use the adherence scale.
enum
{
    kWindFlagAdherenceA = 3,
    kWindFlagAdherenceB = 9,
};

// The settings of one tree's wind model.
struct TreeWindParameters
{
    float values[kTreeWindParameterCount];
    uint8_t flags[kTreeWindFlagCount];
};

// The unit vector, or the zero vector for a zero length.
Vector3f NormalizeOrZero(const Vector3f& v);

// The generator the wind draws from: the process-wide 128-bit xorshift
// seeded with 0, made on first use; each draw is the low 23 bits of one
// output times 1.192093e-7.
XorshiftRandom& GetTreeWindRandom();
float DrawTreeWindRandom();

// The wind model of one tree: smooths changes of direction and strength,
// adds random gusts, runs ten oscillators whose speeds follow the strength
// and produces fifteen four-float outputs for the tree shaders. Main thread.
class TreeWindSimulation
{
public:
    TreeWindSimulation();

    TreeWindParameters& GetParameters() { return m_Parameters; }
    const TreeWindParameters& GetParameters() const { return m_Parameters; }
    void SetGustsEnabled(bool enabled) { m_GustsEnabled = enabled; }

    // Starts transitions towards a new unit direction and strength; a value
    // equal to its current target starts nothing.
    void SetWindTarget(const Vector3f& direction, float strength);
    // Advances to time t (seconds). Without the update flag the outputs are
    // set to their neutral values instead.
    void Advance(double time, bool update = true);
    // Records the time without advancing (dt of the next advance starts here).
    void SetLastTime(double time) { m_LastTime = time; }

    // The value of the 10-sample curve starting at the index for a strength.
    float EvaluateCurve(int index, float strength) const;

    double GetLastTime() const { return m_LastTime; }
    float GetStrength() const { return m_Strength; }
    const Vector3f& GetDirection() const { return m_Direction; }
    const Vector3f& GetDirectionTarget() const { return m_DirectionTarget; }
    float GetStrengthTarget() const { return m_StrengthTarget; }
    float GetGust() const { return m_Gust; }
    double GetGustTarget() const { return m_GustTarget; }
    double GetStrengthEndTime() const { return m_StrengthEnd; }
    const float* GetGlobalMotion() const { return m_GlobalMotion; }
    const float* GetOscillators() const { return m_Oscillators; }
    const Vector4f& GetOutput(int index) const { return m_Outputs[index]; }

private:
    void UpdateGust(double time, double dt);
    void UpdateDirection(double time);
    void UpdateStrength(double time);
    void WriteOutputs(float strength);
    void WriteNeutralOutputs();
    float W(int index) const { return m_Parameters.values[index]; }
    float C(int index) const { return EvaluateCurve(index, m_CurveStrength); }

    TreeWindParameters m_Parameters;
    float m_Strength = 0.0f;
    Vector3f m_Direction = Vector3f(1.0f, 0.0f, 0.0f);
    double m_LastTime = -1.0;

    bool m_GustsEnabled = false;
    float m_Gust = 0.0f;
    double m_GustTarget = 0.0;
    double m_GustRiseEnd = 0.0;
    double m_GustHoldEnd = 0.0;
    double m_GustFallEnd = 0.0;
    double m_GustStart = 0.0;
    double m_GustStartValue = 0.0;

    float m_StrengthTarget = 0.0f;
    double m_StrengthStart = 0.0;
    double m_StrengthEnd = 0.0;
    float m_StrengthStartValue = 0.0f;

    Vector3f m_DirectionTarget = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f m_DirectionMiddle = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f m_DirectionStart = Vector3f(1.0f, 0.0f, 0.0f);
    double m_DirectionStartTime = 0.0;
    double m_DirectionEndTime = 0.0;

    float m_GlobalMotion[2] = {0.0f, 0.0f};
    float m_OscillatorDeltas[kTreeWindOscillatorCount] = {};
    float m_Oscillators[kTreeWindOscillatorCount] = {};
    // The strength the curves are read at during one advance.
    float m_CurveStrength = 0.0f;
    Vector4f m_Outputs[kTreeWindOutputCount];
};
