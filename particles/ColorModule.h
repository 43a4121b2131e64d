#pragma once
#include "core/math/Color.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the colour over the normalized age,
// multiplied into the drawn colours (the stored colours stay). Starts
// disabled.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    MinMaxGradient gradient;

    void Update(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const;

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};

constexpr uint32_t kParticleRandomColor = 1494990940u;

