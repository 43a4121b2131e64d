/*
 * Turns a byte string into one particle module and runs that module, and also writes the byte
 * strings such runs can start from. The first byte picks both the module type and the reader; the
 * rest is read into a freshly built module, which small drivers then evaluate, emit with and
 * measure. No computed value is compared and the result is 0 for each input, so a run tells
 * something only by finishing. The seed writer numbers its modules as the reading side does, so
 * the two switches have to change together.
 */
#include "ParticleModulesFuzzEntry.h"
#include "particles/EmissionModule.h"
#include "particles/InitialModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ShapeModule.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/FuzzTransfer.h"

namespace
{
// A curve and a gradient stored one after the other.
struct CurvePair
{
    MinMaxCurve curve;
    MinMaxGradient gradient;
    static const char* GetTypeString() { return "CurvePair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
    }
};

// The safe reader uses the type's own tree, generated from a fresh value.
template<class T>
void Read(T& value, int reader, const dynamic_array<uint8_t>& bytes)
{
    T prototype;
    fuzztransfer::Read(value, reader, bytes, reader >= 2 ? fuzztransfer::TreeOf(prototype) : TypeTree());
}

using fuzztransfer::Write;

void Exercise(MinMaxCurve& curve)
{
    // The time 1.5 lies past the end of the 0-to-1 range, and r takes both ends and the middle of
    // the blend.
    for (float t : {0.0f, 0.3f, 1.0f, 1.5f})
        for (float r : {0.0f, 0.5f, 1.0f})
            curve.Evaluate(t, r);
    curve.FindMinMax();
    // The integrated ranges are asked for only when the curve reports that it fits the integrated
    // form.
    if (curve.FitsIntegrated())
    {
        curve.FindMinMaxIntegrated();
        curve.FindMinMaxDoubleIntegrated();
    }
}

void Exercise(const MinMaxGradient& gradient)
{
    CompactGradient forms[2];
    gradient.BuildOptimized(forms);
    for (uint32_t k : {0u, 32768u, 65535u})
        gradient.Evaluate(forms, k, 128);
}

// A few particles started by the initial module and placed by the shape.
void Emit(InitialModule& initial, ShapeModule& shape)
{
    ParticleSystemState state;
    ParticleSystemRunState runState;
    ParticleBuffer buffer;
    buffer.AddRotationAxes();
    buffer.array_resize(8);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Start values are set before the shape places the same eight particles. One of the two
    // modules holds the input's values, the other is left at its defaults.
    initial.InitializeParticles(state, buffer, identity, 0, 2.5f);
    shape.Start(state, runState, buffer, identity, 0);
    initial.Update(state, runState, buffer, 0, buffer.array_size(), 0.02f);
    PendingEmission pending{1.0f, 0.1f, 0.5f, 0.01f, 4, 2};
    initial.InitializeFromPendingEmission(state, runState, buffer, pending);
    Vector3f lo, hi;
    shape.CalculateBounds(lo, hi, Vector3f(1, 2, 3), 1.0f, 4.0f);
}
} // namespace

int ParticleModulesFuzzOne(const uint8_t* data, size_t size)
{
    InitializeFuzzReadingProcess();
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    // A selector of 13 (binary 1101) gives module 13 & 3 = 1, the shape, and reader 3, the safe
    // read of swapped data. Bits 4 to 7 are ignored.
    const int reader = (selector >> 2) & 3;
    InitialModule initial;
    ShapeModule shape;
    switch (selector & 3)
    {
        case 0:
        {
            Read(initial, reader, bytes);
            for (MinMaxCurve* c : {&initial.startLifetime, &initial.startSpeed, &initial.startSize, &initial.startRotation})
                Exercise(*c);
            Exercise(initial.startColor);
            Emit(initial, shape);
            break;
        }
        case 1:
        {
            Read(shape, reader, bytes);
            Emit(initial, shape);
            break;
        }
        case 2:
        {
            EmissionModule emission;
            Read(emission, reader, bytes);
            Exercise(emission.rate);
            EmissionTiming timing;
            // The middle span runs from 1.95 to 0.05, as 1.95 + 0.1 does once 2.0 is taken off, so
            // its end lies before its start. The other two run forward, and 4.9 starts beyond 2.0.
            // One timing object is carried through all three calls.
            for (float t0 : {0.0f, 1.95f, 4.9f})
            {
                int total = 0, spread = 0;
                emission.ComputeEmission(timing, total, spread, Vector3f(1, 2, 3), t0, t0 > 1.9f && t0 < 2.0f ? 0.05f : t0 + 0.1f, 0.1f, 2.0f);
            }
            break;
        }
        default:
        {
            CurvePair pair;
            Read(pair, reader, bytes);
            Exercise(pair.curve);
            Exercise(pair.gradient);
            break;
        }
    }
    return 0;
}

std::string ParticleModulesWriteSeed(int module, bool swapped)
{
    InitializeFuzzReadingProcess();
    switch (module & 3)
    {
        case 0:
        {
            InitialModule initial;
            initial.startSize.minMaxState = kMinMaxTwoCurves;
            initial.startSize.minCurve.AddKey(Keyframe(0.5f, 3.0f));
            initial.startColor.minMaxState = kMinMaxTwoConstants;
            initial.gravityModifier = 0.0f;
            initial.maxNumParticles = 20;
            return Write(initial, swapped);
        }
        case 1:
        {
            ShapeModule shape;
            shape.type = ShapeModule::kShapeConeVolume;
            shape.randomDirection = true;
            return Write(shape, swapped);
        }
        case 2:
        {
            EmissionModule emission;
            emission.m_BurstCount = 3;
            // This burst lies between 1.95 and 2.0, inside the wrapping span that
            // ParticleModulesFuzzOne asks for.
            emission.burstTime[1] = 1.97f;
            emission.rate.minMaxState = kMinMaxCurve;
            return Write(emission, swapped);
        }
        default:
        {
            CurvePair pair;
            pair.curve.minMaxState = kMinMaxTwoConstants;
            pair.curve.maxCurve.AddKey(Keyframe(0.4f, -2.0f));
            pair.gradient.minMaxState = kMinMaxCurve;
            return Write(pair, swapped);
        }
    }
}
