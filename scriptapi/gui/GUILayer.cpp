/*
 * Finds the GUI element under a screen point for script code and registers the two wrapper
 * classes. HitTest goes through the internal-call slot to the native function, which unwraps the
 * layer, asks the engine layer and wraps the element it finds.
 */
#include "scriptapi/gui/GUILayer.h"
#include "gui/GUIElement.h"
#include "gui/GUILayer.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/gui/SendMouseEvents.h"

namespace QuarnEngine
{
GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    Vector3 position = screenPosition;
    return QUARN_ICALL(GUILayer_INTERNAL_CALL_HitTest)(this, position);
}

GUIElement* GUILayer::INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition)
{
    return QUARN_ICALL(GUILayer_INTERNAL_CALL_HitTest)(self, screenPosition);
}

MRT_CLASS(GUIElement, Behaviour, kQuarnEngineImage, "QuarnEngine", "GUIElement")
{
    c.TypeFlags(mrt::kTypeAttrPublic);
}

MRT_CLASS(GUILayer, Behaviour, kQuarnEngineImage, "QuarnEngine", "GUILayer")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&GUILayer::HitTest>("HitTest");
    c.Method<&GUILayer::INTERNAL_CALL_HitTest>("INTERNAL_CALL_HitTest", kManagedPrivate);
}

// Empty on purpose: the call from RegisterGUILayerInternalCalls is what keeps this file, and the
// class registrations in it, in the program.
void LinkGUILayerClasses() {}
} // namespace QuarnEngine

namespace icall
{
QuarnEngine::GUIElement* GUILayer_INTERNAL_CALL_HitTest(QuarnEngine::GUILayer* self, QuarnEngine::Vector3& screenPosition)
{
    ::GUILayer* layer = UnwrapSelfOrRaise<::GUILayer>(self);
    // Only x and y take part in the test; z is dropped.
    return WrapperOf<QuarnEngine::GUIElement>(layer->HitTest(Vector2f(screenPosition.x, screenPosition.y)));
}
} // namespace icall

void RegisterGUILayerInternalCalls()
{
    QuarnEngine::LinkGUILayerClasses();
    QuarnEngine::LinkSendMouseEventsClasses();
    QUARN_GUILAYER_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
