/*
 * Carries clip pushes and pops from script code to the clip stack of the current GUI state. Push
 * hands its arguments by address to INTERNAL_CALL_Push, which calls the native function through
 * its internal-call slot; Pop has no arguments and goes straight to its slot. Both native
 * functions also pass the state's current event to the stack. Pushes and pops act on one shared
 * stack, so they have to be balanced.
 */
#include "scriptapi/gui/GUIClip.h"
#include "gui/GUIState.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

// Assembly-visible members (internal).
static constexpr uint16_t kMethodAssembly = 0x3;

namespace icall
{
void GUIClip_INTERNAL_CALL_Push(QuarnEngine::Rect* screenRect, QuarnEngine::Vector2* scrollOffset,
                                QuarnEngine::Vector2* renderOffset, int32_t resetOffset)
{
    // All three pointers are checked before the GUI state is touched, so a null argument leaves
    // the clip stack unchanged.
    CheckNotNullOrRaise(screenRect);
    CheckNotNullOrRaise(scrollOffset);
    CheckNotNullOrRaise(renderOffset);
    GUIState& state = GetGUIState();
    state.m_ClipState.Push(state.GetCurrentEvent(),
                           Rectf(screenRect->m_X, screenRect->m_Y, screenRect->m_Width, screenRect->m_Height),
                           Vector2f(scrollOffset->x, scrollOffset->y), Vector2f(renderOffset->x, renderOffset->y),
                           resetOffset != 0);
}

void GUIClip_Pop()
{
    GUIState& state = GetGUIState();
    state.m_ClipState.Pop(state.GetCurrentEvent());
}
} // namespace icall

namespace QuarnEngine
{
void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    // The addresses point at this call's own by-value copies, which live until the native push
    // returns.
    INTERNAL_CALL_Push(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::INTERNAL_CALL_Push(Rect* screenRect, Vector2* scrollOffset, Vector2* renderOffset, bool resetOffset)
{
    // The flag crosses the boundary as a 32-bit integer; the native side turns any nonzero value
    // back into true.
    QUARN_ICALL(GUIClip_INTERNAL_CALL_Push)(screenRect, scrollOffset, renderOffset, ScriptingBool(resetOffset));
}

void GUIClip::Pop() { QUARN_ICALL(GUIClip_Pop)(); }

MRT_CLASS(GUIClip, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIClip")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Method<&GUIClip::Push>("Push", uint16_t(kMethodAssembly | mrt::kMethodStatic | mrt::kMethodHideBySig));
    c.Method<&GUIClip::INTERNAL_CALL_Push>("INTERNAL_CALL_Push", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&GUIClip::Pop>("Pop", uint16_t(kMethodAssembly | mrt::kMethodStatic | mrt::kMethodHideBySig));
}
} // namespace QuarnEngine

void RegisterGUIClipInternalCalls() { QUARN_GUICLIP_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
