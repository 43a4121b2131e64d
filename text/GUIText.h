#pragma once
#include "gui/GUIElement.h"
#include <string>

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

    // The text, in UTF-8, as scripts set it.
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }

private:
    std::string m_Text;
};
