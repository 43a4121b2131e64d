#pragma once
// QuarnEngine.Gradient: a colour ramp; its data is the engine gradient it points at.
// The address of the engine value is the first instance field, right after
// the object header (script-field serialization reads and writes the value
// through it). The parameterless constructor creates the engine value
// ("Init"); the finalizer frees it ("Cleanup").
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstddef>

namespace QuarnEngine
{
struct Gradient : mrt::Object
{
    void* m_Ptr;

    void Constructor();
    void Finalize();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Gradient, m_Ptr) == 16, "the engine value's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_GRADIENT_INTERNAL_CALLS(X)                                                                             \
    X(Gradient_Init, "QuarnEngine.Gradient::Init()")                                                                                     \
    X(Gradient_Cleanup, "QuarnEngine.Gradient::Cleanup()")

namespace icall
{
void Gradient_Init(QuarnEngine::Gradient* self);
void Gradient_Cleanup(QuarnEngine::Gradient* self);
} // namespace icall

QUARN_GRADIENT_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterGradientInternalCalls();
