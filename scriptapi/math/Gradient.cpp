#include "scriptapi/math/Gradient.h"
#include "core/memory/MemoryManager.h"
#include "core/math/Gradient.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace icall
{
void Gradient_Init(QuarnEngine::Gradient* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    self->m_Ptr = QuarnNew<::Gradient>(kMemScriptingNativeRuntime);
}

void Gradient_Cleanup(QuarnEngine::Gradient* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    // Cleared first: a second clean-up finds nothing to free.
    ::Gradient* native = static_cast<::Gradient*>(self->m_Ptr);
    self->m_Ptr = nullptr;
    QuarnDelete(native, kMemScriptingNativeRuntime);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void Gradient::Constructor() { QUARN_ICALL(Gradient_Init)(this); }

void Gradient::Finalize()
{
    // The base finalizer runs even when the clean-up raises.
    try
    {
        QUARN_ICALL(Gradient_Cleanup)(this);
    }
    catch (...)
    {
        mrt::Object::Finalize();
        throw;
    }
    mrt::Object::Finalize();
}

MRT_CLASS(Gradient, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Gradient")
{
    c.Field("m_Ptr", &Gradient::m_Ptr, kFieldPrivate);
    c.Method<&Gradient::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Gradient::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterGradientInternalCalls() { QUARN_GRADIENT_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
