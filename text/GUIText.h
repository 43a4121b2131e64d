#pragma once
#include "gui/GUIElement.h"

// A text drawn on the screen.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the text subsystem.
class GUIText : public GUIElement
{
    QUARN_DECLARE_OBJECT(GUIText, GUIElement)
public:
    GUIText(MemLabelIdentifier label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    // The text's drawing and screen rectangle come with the text overlay;
    // until then a GUIText draws nothing and covers no screen area.
    void DrawInCamera(const Rectf&) override {}
    Rectf ScreenRectInCamera(const Rectf&) override { return Rectf(); }
};
