#pragma once

// Base of the sixteen particle system modules. A module takes part in the
// simulation while enabled is set; the system calls each module's
// operations directly, only the destructor is virtual.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool inEnabled) : enabled(inEnabled) {}
    virtual ~ParticleSystemModule() = default;

    bool enabled;

    // The stored header of every module: "enabled", then alignment to 4.
    template<class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};
