#include "scriptapi/gui/RectOffset.h"
#include "core/memory/MemoryManager.h"
#include "gui/RectOffset.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "scriptapi/gui/GUIStyle.h"

namespace icall
{
void RectOffset_Init(QuarnEngine::RectOffset* self)
{
    CreateOwnedNativeValue<::RectOffset>(self);
    self->m_SourceStyle = nullptr;
}

void RectOffset_Cleanup(QuarnEngine::RectOffset* self)
{
    if (self == nullptr)
        return;
    // An offset that belongs to a style is the style's to free.
    if (self->m_SourceStyle != nullptr)
        return;
    FreeOwnedNativeValue<::RectOffset>(self);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void RectOffset::Constructor() { QUARN_ICALL(RectOffset_Init)(this); }

void RectOffset::Finalize()
{
    FinalizeAfterCleanup(this, [this] { QUARN_ICALL(RectOffset_Cleanup)(this); });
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
