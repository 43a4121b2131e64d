#pragma once
#include "core/math/Vector2.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the size factor over the speed mapped
// from range onto [0, 1], applied to the drawn sizes. Starts disabled.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);

    // sizes[first, end) × max(0, curve at the particle's mapped speed).
    void Update(const ParticleBuffer& particles, float* sizes, size_t first, size_t end);
    // range.x stays at least 0.001 below range.y.
    void CheckConsistency();

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, curve, GetTypeString(), "curve");
        transfer.Transfer(range, "range", 0x200000);
        CheckConsistency();
    }
};

constexpr uint32_t kParticleRandomSizeBySpeed = uint32_t(-209354897);
