/*
 * Binds the managed style state to a native record reached through m_Ptr. Property calls go from
 * the managed methods through internal calls to GetRef, which turns the handle into the record or
 * raises. m_SourceStyle decides ownership: null means the handle must free the record, non-null
 * means a style does. The background lives twice, as an instance ID in the record and as a cached
 * wrapper in m_Background, so a change has to go through set_background to keep the two in step.
 */
#include "scriptapi/gui/GUIStyleState.h"
#include "core/memory/MemoryManager.h"
#include "gui/GUIStyle.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/Object.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "scriptapi/gui/GUIStyle.h"

namespace
{
::GUIStyleState& GetRef(QuarnEngine::GUIStyleState* self)
{
    // Covers both a null handle and a handle whose record is not attached, so the callers can
    // dereference the result without a check of their own.
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::GUIStyleState*>(self->m_Ptr);
}
} // namespace

namespace icall
{
void GUIStyleState_Init(QuarnEngine::GUIStyleState* self)
{
    CreateOwnedNativeValue<::GUIStyleState>(self);
    // A null source style marks the record as owned, which is what lets Cleanup free it later.
    self->m_SourceStyle = nullptr;
}

void GUIStyleState_Cleanup(QuarnEngine::GUIStyleState* self)
{
    // A state inside a style is the style's to free.
    if (self == nullptr || self->m_SourceStyle != nullptr)
        return;
    FreeOwnedNativeValue<::GUIStyleState>(self);
}

QuarnEngine::Texture2D* GUIStyleState_GetBackgroundInternal(QuarnEngine::GUIStyleState* self)
{
    // The record stores an instance ID rather than a pointer, so the texture is looked up anew on
    // each call.
    const int id = GetRef(self).m_Background.GetInstanceID();
    return WrapperOf<QuarnEngine::Texture2D>(BindingsInstanceIDToObject(id));
}

void GUIStyleState_SetBackgroundInternal(QuarnEngine::GUIStyleState* self, QuarnEngine::Texture2D* value)
{
    ::GUIStyleState& state = GetRef(self);
    Object* texture = UnwrapOrNull(value);
    // A null texture is stored as ID 0.
    state.m_Background.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
}

void GUIStyleState_INTERNAL_get_textColor(QuarnEngine::GUIStyleState* self, QuarnEngine::Color* value)
{
    const ColorRGBAf& c = GetRef(self).m_TextColor;
    *CheckNotNullOrRaise(value) = QuarnEngine::Color(c.r, c.g, c.b, c.a);
}

void GUIStyleState_INTERNAL_set_textColor(QuarnEngine::GUIStyleState* self, QuarnEngine::Color* value)
{
    ::GUIStyleState& state = GetRef(self);
    // The record is resolved before the colour pointer is checked, so a bad handle raises first.
    const QuarnEngine::Color c = *CheckNotNullOrRaise(value);
    state.m_TextColor = ColorRGBAf(c.r, c.g, c.b, c.a);
}
} // namespace icall

namespace QuarnEngine
{
void GUIStyleState::Constructor() { QUARN_ICALL(GUIStyleState_Init)(this); }

void GUIStyleState::Constructor(GUIStyle* sourceStyle, void* source)
{
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
    // Must come after m_Ptr is set, because the native getter reads the record through it; a null
    // source raises here.
    m_Background = QUARN_ICALL(GUIStyleState_GetBackgroundInternal)(this);
}

void GUIStyleState::Finalize()
{
    FinalizeAfterCleanup(this, [this] {
        // The same ownership test as in Cleanup, made here so that a borrowed record skips the
        // internal call altogether.
        if (m_SourceStyle == nullptr)
            QUARN_ICALL(GUIStyleState_Cleanup)(this);
    });
}

void GUIStyleState::set_background(Texture2D* value)
{
    // The native call goes first: if it raises on a missing record, the cached wrapper keeps its
    // old value.
    QUARN_ICALL(GUIStyleState_SetBackgroundInternal)(this, value);
    m_Background = value;
}

Color GUIStyleState::get_textColor()
{
    Color value;
    QUARN_ICALL(GUIStyleState_INTERNAL_get_textColor)(this, &value);
    return value;
}

void GUIStyleState::set_textColor(Color value) { QUARN_ICALL(GUIStyleState_INTERNAL_set_textColor)(this, &value); }

MRT_CLASS(GUIStyleState, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIStyleState")
{
    c.Field("m_Ptr", &GUIStyleState::m_Ptr, mrt::kFieldPrivate);
    c.Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, mrt::kFieldPrivate);
    c.Field("m_Background", &GUIStyleState::m_Background, mrt::kFieldPrivate);
    // Constructor is overloaded, so the cast picks which one each .ctor entry binds to.
    c.Method<static_cast<void (GUIStyleState::*)()>(&GUIStyleState::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<void (GUIStyleState::*)(GUIStyle*, void*)>(&GUIStyleState::Constructor)>(
        ".ctor", mrt::kMethodFamily | mrt::kMethodHideBySig | mrt::kMethodSpecialName);
    c.Method<&GUIStyleState::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&GUIStyleState::get_background>("get_background", kManagedSpecial);
    c.Method<&GUIStyleState::set_background>("set_background", kManagedSpecial);
    c.Method<&GUIStyleState::get_textColor>("get_textColor", kManagedSpecial);
    c.Method<&GUIStyleState::set_textColor>("set_textColor", kManagedSpecial);
}
} // namespace QuarnEngine

void RegisterGUIStyleStateInternalCalls() { QUARN_GUISTYLESTATE_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
