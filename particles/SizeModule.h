#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the size factor over the normalized age,
// applied to the drawn sizes (the stored start sizes stay). Starts disabled.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;

    // sizes[first, end) × max(0, curve at the particle's age).
    void Update(const ParticleBuffer& particles, float* sizes, size_t first, size_t end);

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, curve, GetTypeString(), "curve");
    }
};

constexpr uint32_t kParticleRandomSize = uint32_t(-1926462415);
