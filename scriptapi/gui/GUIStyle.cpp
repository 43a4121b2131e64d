#include "scriptapi/gui/GUIStyle.h"
#include "core/memory/MemoryManager.h"
#include "gui/GUIStyle.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace icall
{
void GUIStyle_Init(QuarnEngine::GUIStyle* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    self->m_Ptr = QuarnNew<::GUIStyle>(kMemScriptingNativeRuntime);
}

void GUIStyle_Cleanup(QuarnEngine::GUIStyle* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    // Cleared first: a second clean-up finds nothing to free.
    ::GUIStyle* native = static_cast<::GUIStyle*>(self->m_Ptr);
    self->m_Ptr = nullptr;
    QuarnDelete(native, kMemScriptingNativeRuntime);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void GUIStyle::Constructor() { QUARN_ICALL(GUIStyle_Init)(this); }

void GUIStyle::Finalize()
{
    // The base finalizer runs even when the clean-up raises.
    try
    {
        QUARN_ICALL(GUIStyle_Cleanup)(this);
    }
    catch (...)
    {
        mrt::Object::Finalize();
        throw;
    }
    mrt::Object::Finalize();
}

MRT_CLASS(GUIStyle, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIStyle")
{
    c.Field("m_Ptr", &GUIStyle::m_Ptr, kFieldPrivate);
    c.Method<&GUIStyle::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUIStyle::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterGUIStyleInternalCalls() { QUARN_GUISTYLE_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
