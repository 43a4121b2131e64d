#include "scriptapi/gui/RectOffset.h"
#include "core/memory/MemoryManager.h"
#include "gui/RectOffset.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/gui/GUIStyle.h"

namespace icall
{
void RectOffset_Init(QuarnEngine::RectOffset* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    self->m_Ptr = QuarnNew<::RectOffset>(kMemScriptingNativeRuntime);
    self->m_SourceStyle = nullptr;
}

void RectOffset_Cleanup(QuarnEngine::RectOffset* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    // An offset that belongs to a style is the style's to free.
    if (self->m_SourceStyle != nullptr)
        return;
    // Cleared first: a second clean-up finds nothing to free.
    ::RectOffset* native = static_cast<::RectOffset*>(self->m_Ptr);
    self->m_Ptr = nullptr;
    QuarnDelete(native, kMemScriptingNativeRuntime);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void RectOffset::Constructor() { QUARN_ICALL(RectOffset_Init)(this); }

void RectOffset::Finalize()
{
    // The base finalizer runs even when the clean-up raises.
    try
    {
        QUARN_ICALL(RectOffset_Cleanup)(this);
    }
    catch (...)
    {
        mrt::Object::Finalize();
        throw;
    }
    mrt::Object::Finalize();
}

MRT_CLASS(RectOffset, mrt::Object, kQuarnEngineImage, "QuarnEngine", "RectOffset")
{
    c.Field("m_Ptr", &RectOffset::m_Ptr, kFieldPrivate);
    c.Field("m_SourceStyle", &RectOffset::m_SourceStyle, kFieldPrivate);
    c.Method<&RectOffset::Constructor>(".ctor", kManagedSpecial);
    c.Method<&RectOffset::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterRectOffsetInternalCalls() { QUARN_RECTOFFSET_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
