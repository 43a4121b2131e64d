#pragma once
#include "core/math/Vector3.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include <cstdint>

// How many particles a system emits in one step: a rate per second of system
// time (type 0) or per unit of distance the emitter moves (type 1), exact
// over many steps through the timing pair, plus up to four bursts (type 0).
class EmissionModule : public ParticleSystemModule
{
public:
    enum { kMaxBursts = 4 };
    enum { kEmissionTime = 0, kEmissionDistance = 1 };

    int32_t m_Type = kEmissionTime;
    MinMaxCurve rate;
    float burstTime[kMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t burstParticleCount[kMaxBursts] = {30, 30, 30, 30};
    uint8_t m_BurstCount = 0;

    EmissionModule() : ParticleSystemModule(true) {}

    // The particles of one step from t0 to t1 (cycle times) of length dt:
    // total (rate and bursts) and spread (the rate-driven ones), updating the
    // timing pair.
    void ComputeEmission(EmissionTiming& timing, int& total, int& spread, const Vector3f& velocity, float t0, float t1, float dt, float duration);
    void CheckConsistency();
    // The bursts in use: m_BurstCount, at most the four stored.
    int GetBurstCount() const { return m_BurstCount < int(kMaxBursts) ? int(m_BurstCount) : int(kMaxBursts); }

    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kCountNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
        TransferBase(transfer);
        transfer.Transfer(m_Type, "m_Type");
        TransferModuleCurve(transfer, rate, GetTypeString(), "rate");
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstParticleCount[i], kCountNames[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstTime[i], kTimeNames[i]);
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        transfer.Align();
        // The clamps run after every transfer form; after a write the object
        // in memory is clamped, the written values are not.
        CheckConsistency();
    }
};
