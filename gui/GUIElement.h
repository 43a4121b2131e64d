#pragma once
#include "core/math/Rect.h"
#include "scene/Behaviour.h"

// Base of the screen-space GUI elements. An element that is enabled on an
// active game object is entered in the GUI element set (gui/GUILayer.h);
// every GUI layer draws the elements of that set that its camera sees.
class GUIElement : public Behaviour
{
    QUARN_DECLARE_OBJECT(GUIElement, Behaviour)
public:
    // A new element is enabled and not yet in any behaviour manager.
    GUIElement(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) { SetEnabledFieldRaw(true); }

    // Record an add / a remove of this element's instance ID in the element
    // set; both are applied when a GUI layer renders next.
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;

    // Draws the element into the camera's pixel rectangle.
    virtual void DrawInCamera(const Rectf& cameraPixelRect) = 0;
    // The element's rectangle on screen (x, y, width, height in pixels) for
    // the camera's pixel rectangle.
    virtual Rectf ScreenRectInCamera(const Rectf& cameraPixelRect) = 0;
};
