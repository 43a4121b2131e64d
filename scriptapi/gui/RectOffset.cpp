/*
 * Lets scripts read and change four edge offsets that live in an engine record behind the managed
 * handle. The managed members reach that record through the natives in icall, and the accessors
 * and Remove there go through GetRef, which raises when there is no record. A constructor
 * therefore has to run before any accessor. Ownership is decided by m_SourceStyle alone: null
 * means the handle made the record and frees it, non-null means the record is borrowed. The tables
 * at the end publish the class and its natives by name.
 */
#include "scriptapi/gui/RectOffset.h"
#include "core/memory/MemoryManager.h"
#include "gui/RectOffset.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "scriptapi/gui/GUIStyle.h"
#include <cstdio>

namespace
{
::RectOffset& GetRef(QuarnEngine::RectOffset* self)
{
    // Two cases give the same exception: a null handle, and a handle whose m_Ptr is still null
    // because no constructor has run on it. The cast below relies on m_Ptr pointing at an engine
    // RectOffset, which a source passed to the style constructor must also do.
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::RectOffset*>(self->m_Ptr);
}
} // namespace

namespace icall
{
void RectOffset_Init(QuarnEngine::RectOffset* self)
{
    CreateOwnedNativeValue<::RectOffset>(self);
    // Marks the handle as owner. RectOffset_Cleanup and Finalize both free only when this field is
    // null.
    self->m_SourceStyle = nullptr;
}

void RectOffset_Cleanup(QuarnEngine::RectOffset* self)
{
    if (self == nullptr)
        return;
    // An offset that belongs to a style is the style's to free.
    if (self->m_SourceStyle != nullptr)
        return;
    // Only a record made by RectOffset_Init may get here; a pointer into a style was never
    // allocated on its own.
    FreeOwnedNativeValue<::RectOffset>(self);
}

int32_t RectOffset_get_left(QuarnEngine::RectOffset* self) { return GetRef(self).m_Left; }
// The setters store the value as given, negative numbers included. They write to the record
// itself, so a change made through a style's handle changes that style.
void RectOffset_set_left(QuarnEngine::RectOffset* self, int32_t value) { GetRef(self).m_Left = value; }
int32_t RectOffset_get_right(QuarnEngine::RectOffset* self) { return GetRef(self).m_Right; }
void RectOffset_set_right(QuarnEngine::RectOffset* self, int32_t value) { GetRef(self).m_Right = value; }
int32_t RectOffset_get_top(QuarnEngine::RectOffset* self) { return GetRef(self).m_Top; }
void RectOffset_set_top(QuarnEngine::RectOffset* self, int32_t value) { GetRef(self).m_Top = value; }
int32_t RectOffset_get_bottom(QuarnEngine::RectOffset* self) { return GetRef(self).m_Bottom; }
void RectOffset_set_bottom(QuarnEngine::RectOffset* self, int32_t value) { GetRef(self).m_Bottom = value; }
int32_t RectOffset_get_horizontal(QuarnEngine::RectOffset* self) { return GetRef(self).GetHorizontal(); }
int32_t RectOffset_get_vertical(QuarnEngine::RectOffset* self) { return GetRef(self).GetVertical(); }

QuarnEngine::Rect RectOffset_INTERNAL_CALL_Remove(QuarnEngine::RectOffset* self, QuarnEngine::Rect* rect)
{
    const ::RectOffset& offset = GetRef(self);
    // Works on a copy, so the caller's rectangle keeps its values. The handle is checked before
    // the rectangle, so when both are null the exception is GetRef's.
    const QuarnEngine::Rect r = *CheckNotNullOrRaise(rect);
    // With left 2, right 3, top 4 and bottom 5, the rectangle (10, 20, 100, 50) becomes (12, 24,
    // 95, 41). Sizes are not clamped: a width of 4 with left 3 and right 3 gives -2.
    return QuarnEngine::Rect(r.m_X + float(offset.m_Left), r.m_Y + float(offset.m_Top),
                             r.m_Width - float(offset.m_Left) - float(offset.m_Right),
                             r.m_Height - float(offset.m_Top) - float(offset.m_Bottom));
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

void RectOffset::Constructor() { QUARN_ICALL(RectOffset_Init)(this); }

void RectOffset::Constructor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // Has to come before the setters, which raise while m_Ptr is null.
    QUARN_ICALL(RectOffset_Init)(this);
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

void RectOffset::Constructor(GUIStyle* sourceStyle, void* source)
{
    // Allocates nothing. A non-null style here is what keeps the finalizer from freeing a record
    // that lies inside it.
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}

void RectOffset::Finalize()
{
    FinalizeAfterCleanup(this, [this] {
        // The same test as in RectOffset_Cleanup, made here so that a borrowing handle skips the
        // native call altogether.
        if (m_SourceStyle == nullptr)
            QUARN_ICALL(RectOffset_Cleanup)(this);
    });
}

int32_t RectOffset::get_left() { return QUARN_ICALL(RectOffset_get_left)(this); }
void RectOffset::set_left(int32_t value) { QUARN_ICALL(RectOffset_set_left)(this, value); }
int32_t RectOffset::get_right() { return QUARN_ICALL(RectOffset_get_right)(this); }
void RectOffset::set_right(int32_t value) { QUARN_ICALL(RectOffset_set_right)(this, value); }
int32_t RectOffset::get_top() { return QUARN_ICALL(RectOffset_get_top)(this); }
void RectOffset::set_top(int32_t value) { QUARN_ICALL(RectOffset_set_top)(this, value); }
int32_t RectOffset::get_bottom() { return QUARN_ICALL(RectOffset_get_bottom)(this); }
void RectOffset::set_bottom(int32_t value) { QUARN_ICALL(RectOffset_set_bottom)(this, value); }
int32_t RectOffset::get_horizontal() { return QUARN_ICALL(RectOffset_get_horizontal)(this); }
int32_t RectOffset::get_vertical() { return QUARN_ICALL(RectOffset_get_vertical)(this); }
Rect RectOffset::Remove(Rect rect) { return QUARN_ICALL(RectOffset_INTERNAL_CALL_Remove)(this, &rect); }

mrt::String* RectOffset::ToString()
{
    // Large enough for any values: four numbers of up to 11 characters and the fixed text come to
    // 68 characters plus the terminator.
    char text[96];
    std::snprintf(text, sizeof(text), "RectOffset (l:%d r:%d t:%d b:%d)", get_left(), get_right(), get_top(),
                  get_bottom());
    return mrt::StringNew(text);
}

MRT_CLASS(RectOffset, mrt::Object, kQuarnEngineImage, "QuarnEngine", "RectOffset")
{
    c.Field("m_Ptr", &RectOffset::m_Ptr, kFieldPrivate);
    c.Field("m_SourceStyle", &RectOffset::m_SourceStyle, kFieldPrivate);
    c.Method<static_cast<void (RectOffset::*)()>(&RectOffset::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<void (RectOffset::*)(int32_t, int32_t, int32_t, int32_t)>(&RectOffset::Constructor)>(
        ".ctor", kManagedSpecial);
    // Registered with family access, unlike the other two constructors. The casts pick one
    // overload for each entry; all three share the name ".ctor" and differ by parameters.
    c.Method<static_cast<void (RectOffset::*)(GUIStyle*, void*)>(&RectOffset::Constructor)>(
        ".ctor", mrt::kMethodFamily | mrt::kMethodHideBySig | mrt::kMethodSpecialName);
    c.Method<&RectOffset::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&RectOffset::get_left>("get_left", kManagedSpecial);
    c.Method<&RectOffset::set_left>("set_left", kManagedSpecial);
    c.Method<&RectOffset::get_right>("get_right", kManagedSpecial);
    c.Method<&RectOffset::set_right>("set_right", kManagedSpecial);
    c.Method<&RectOffset::get_top>("get_top", kManagedSpecial);
    c.Method<&RectOffset::set_top>("set_top", kManagedSpecial);
    c.Method<&RectOffset::get_bottom>("get_bottom", kManagedSpecial);
    c.Method<&RectOffset::set_bottom>("set_bottom", kManagedSpecial);
    c.Method<&RectOffset::get_horizontal>("get_horizontal", kManagedSpecial);
    c.Method<&RectOffset::get_vertical>("get_vertical", kManagedSpecial);
    c.Method<&RectOffset::Remove>("Remove");
    c.Method<&RectOffset::ToString>("ToString", kManagedOverride);
}
} // namespace QuarnEngine

// The header expands the same list to declare the call slots, so a native added to the list gets
// both its slot and its registration.
void RegisterRectOffsetInternalCalls() { QUARN_RECTOFFSET_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
