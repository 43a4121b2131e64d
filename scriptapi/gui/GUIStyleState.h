#pragma once
// QuarnEngine.GUIStyleState: one visual state of a style (background texture
// and text colour). A state made by its own constructor owns its record and
// frees it in its finalizer; one obtained from a style points into the style
// (which it keeps alive) and frees nothing.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Color.h"
#include <cstddef>

namespace QuarnEngine
{
struct GUIStyle;

struct GUIStyleState : mrt::Object
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle; // null when the handle owns its record
    Texture2D* m_Background; // cached background

    // A new owned record: no background, opaque black text.
    void Constructor();
    // A handle over a record inside the style; caches the background.
    void Constructor(GUIStyle* sourceStyle, void* source);
    void Finalize();

    Texture2D* get_background() const { return m_Background; }
    void set_background(Texture2D* value);
    Color get_textColor();
    void set_textColor(Color value);
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUIStyleState, m_Ptr) == 16, "the record's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_GUISTYLESTATE_INTERNAL_CALLS(X)                                                                          \
    X(GUIStyleState_Init, "QuarnEngine.GUIStyleState::Init()")                                                         \
    X(GUIStyleState_Cleanup, "QuarnEngine.GUIStyleState::Cleanup()")                                                   \
    X(GUIStyleState_GetBackgroundInternal, "QuarnEngine.GUIStyleState::GetBackgroundInternal()")                       \
    X(GUIStyleState_SetBackgroundInternal, "QuarnEngine.GUIStyleState::SetBackgroundInternal(QuarnEngine.Texture2D)")  \
    X(GUIStyleState_INTERNAL_get_textColor, "QuarnEngine.GUIStyleState::INTERNAL_get_textColor(QuarnEngine.Color&)")   \
    X(GUIStyleState_INTERNAL_set_textColor, "QuarnEngine.GUIStyleState::INTERNAL_set_textColor(QuarnEngine.Color&)")

namespace icall
{
void GUIStyleState_Init(QuarnEngine::GUIStyleState* self);
// Frees an owned record; a handle over a style's record frees nothing.
void GUIStyleState_Cleanup(QuarnEngine::GUIStyleState* self);
QuarnEngine::Texture2D* GUIStyleState_GetBackgroundInternal(QuarnEngine::GUIStyleState* self);
void GUIStyleState_SetBackgroundInternal(QuarnEngine::GUIStyleState* self, QuarnEngine::Texture2D* value);
void GUIStyleState_INTERNAL_get_textColor(QuarnEngine::GUIStyleState* self, QuarnEngine::Color* value);
void GUIStyleState_INTERNAL_set_textColor(QuarnEngine::GUIStyleState* self, QuarnEngine::Color* value);
} // namespace icall

QUARN_GUISTYLESTATE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterGUIStyleStateInternalCalls();
