#pragma once
// QuarnEngine.GUIElement and QuarnEngine.GUILayer: wrappers of the engine's
// screen-space GUI elements and of the camera component that draws them; the
// layer answers which element lies under a screen point.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_GUILAYER_INTERNAL_CALLS(X)                                                                               \
    X(GUILayer_INTERNAL_CALL_HitTest, "QuarnEngine.GUILayer::INTERNAL_CALL_HitTest(QuarnEngine.GUILayer,QuarnEngine.Vector3&)")

namespace QuarnEngine
{
// No managed fields of their own.
struct GUIElement : Behaviour
{
};

struct GUILayer : Behaviour
{
    // The topmost GUI element under the screen position (x, y in pixels),
    // or null.
    GUIElement* HitTest(Vector3 screenPosition);
    static GUIElement* INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
};

// Links this file into programs that register the internal calls.
void LinkGUILayerClasses();
} // namespace QuarnEngine

namespace icall
{
QuarnEngine::GUIElement* GUILayer_INTERNAL_CALL_HitTest(QuarnEngine::GUILayer* self, QuarnEngine::Vector3& screenPosition);
}
QUARN_GUILAYER_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterGUILayerInternalCalls();
