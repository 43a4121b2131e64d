#include "scriptapi/gui/GUIStyle.h"
#include "core/memory/MemoryManager.h"
#include "gui/GUIStyle.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/OwnedNativeValue.h"

namespace icall
{
void GUIStyle_Init(QuarnEngine::GUIStyle* self)
{
    CreateOwnedNativeValue<::GUIStyle>(self);
}

void GUIStyle_Cleanup(QuarnEngine::GUIStyle* self)
{
    FreeOwnedNativeValue<::GUIStyle>(self);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void GUIStyle::Constructor() { QUARN_ICALL(GUIStyle_Init)(this); }

void GUIStyle::Finalize()
{
    FinalizeAfterCleanup(this, [this] { QUARN_ICALL(GUIStyle_Cleanup)(this); });
}

MRT_CLASS(GUIStyle, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIStyle")
{
    c.Field("m_Ptr", &GUIStyle::m_Ptr, kFieldPrivate);
    c.Method<&GUIStyle::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUIStyle::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterGUIStyleInternalCalls() { QUARN_GUISTYLE_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
