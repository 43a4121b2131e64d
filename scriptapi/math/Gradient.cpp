/*
 * Ties the lifetime of an engine gradient to a managed object. The constructor calls the Init
 * native, which creates the engine value, and the finalizer hands the Cleanup native to a helper
 * as a callable.
 */
#include "scriptapi/math/Gradient.h"
#include "core/memory/MemoryManager.h"
#include "core/math/Gradient.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/OwnedNativeValue.h"

namespace icall
{
// Inside this namespace ::Gradient is the engine type and QuarnEngine::Gradient the managed object
// that owns it.
void Gradient_Init(QuarnEngine::Gradient* self)
{
    CreateOwnedNativeValue<::Gradient>(self);
}

void Gradient_Cleanup(QuarnEngine::Gradient* self)
{
    FreeOwnedNativeValue<::Gradient>(self);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void Gradient::Constructor() { QUARN_ICALL(Gradient_Init)(this); }

void Gradient::Finalize()
{
    FinalizeAfterCleanup(this, [this] { QUARN_ICALL(Gradient_Cleanup)(this); });
}

MRT_CLASS(Gradient, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Gradient")
{
    c.Field("m_Ptr", &Gradient::m_Ptr, kFieldPrivate);
    c.Method<&Gradient::Constructor>(".ctor", kManagedSpecial);
    // Finalize has to be virtual to take the place of the finalizer declared on the managed base
    // object.
    c.Method<&Gradient::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterGradientInternalCalls() { QUARN_GRADIENT_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
