#pragma once
// QuarnEngine.GUIClip: the managed face of the GUI's clip stack; groups and
// scroll views push and pop their clips through it.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector2.h"

namespace QuarnEngine
{
struct GUIClip : mrt::Object
{
    // Pushes the screen rect with its scroll and render offsets onto the
    // current GUI state's clip stack.
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void INTERNAL_CALL_Push(Rect* screenRect, Vector2* scrollOffset, Vector2* renderOffset, bool resetOffset);
    static void Pop();
};
} // namespace QuarnEngine

#define QUARN_GUICLIP_INTERNAL_CALLS(X)                                                                                \
    X(GUIClip_INTERNAL_CALL_Push,                                                                                      \
      "QuarnEngine.GUIClip::INTERNAL_CALL_Push(QuarnEngine.Rect&,QuarnEngine.Vector2&,QuarnEngine.Vector2&,System."    \
      "Boolean)")                                                                                                      \
    X(GUIClip_Pop, "QuarnEngine.GUIClip::Pop()")

namespace icall
{
// GUIClipState::Push / Pop on the GUI state's clip stack with its current
// event; their errors are the clip stack's own.
void GUIClip_INTERNAL_CALL_Push(QuarnEngine::Rect* screenRect, QuarnEngine::Vector2* scrollOffset,
                                QuarnEngine::Vector2* renderOffset, int32_t resetOffset);
void GUIClip_Pop();
} // namespace icall

QUARN_GUICLIP_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterGUIClipInternalCalls();
