#pragma once
// QuarnEngine.GUIContent: what a control shows (text, image, tooltip), with
// the shared empty content and the reusable temporaries of the controls'
// string and texture overloads.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
struct GUIContent : mrt::Object
{
    mrt::String* m_Text;
    Texture* m_Image;
    mrt::String* m_Tooltip;

    // Text and tooltip the empty string, no image.
    void Constructor();
    // Text the given string, tooltip the empty string, no image.
    void Constructor(mrt::String* text);
    void Constructor(Texture* image);
    void Constructor(mrt::String* text, Texture* image);
    void Constructor(mrt::String* text, mrt::String* tooltip);
    void Constructor(mrt::String* text, Texture* image, mrt::String* tooltip);
    // Copy of another content; a null source raises NullReferenceException.
    void Constructor(GUIContent* src);

    mrt::String* get_text() const { return m_Text; }
    void set_text(mrt::String* value) { m_Text = value; }
    Texture* get_image() const { return m_Image; }
    void set_image(Texture* value) { m_Image = value; }
    mrt::String* get_tooltip() const { return m_Tooltip; }
    void set_tooltip(mrt::String* value) { m_Tooltip = value; }

    // The shared empty content (a static, made by the class initialiser).
    static GUIContent* get_none();
    // The text-only temporary holding the text and the empty tooltip; valid
    // until the next call.
    static GUIContent* Temp(mrt::String* text);
    static GUIContent* Temp(mrt::String* text, mrt::String* tooltip);
    // The image-only temporary holding the image and the empty tooltip.
    static GUIContent* Temp(Texture* image);
    // The text-and-image temporary.
    static GUIContent* Temp(mrt::String* text, Texture* image);
    // Empties the three temporaries.
    static void ClearTempContents();

    // New content objects (the constructors above run).
    static GUIContent* New();
    static GUIContent* New(mrt::String* text);
};

// The static fields, in order.
struct GUIContentStatics
{
    GUIContent* s_Text;
    GUIContent* s_Image;
    GUIContent* s_TextImage;
    GUIContent* none;
};
GUIContentStatics* GetGUIContentStatics();
} // namespace QuarnEngine
