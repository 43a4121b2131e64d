#pragma once
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the colour over the speed mapped from
// range onto [0, 1], multiplied into the drawn colours. Starts disabled.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);

    void Update(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const;
    // range.x stays at least 0.001 below range.y.
    void CheckConsistency();

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", 0x200000);
        CheckConsistency();
    }
};

constexpr uint32_t kParticleRandomColorBySpeed = 1089181156u;
