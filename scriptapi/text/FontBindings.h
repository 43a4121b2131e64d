#pragma once
// QuarnEngine.Font: the texture-rebuilt notification. The engine calls the
// static InvokeTextureRebuilt_Internal by name after a font's glyph texture
// was rebuilt.
#include "platform/runtime/MrtAction.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

namespace QuarnEngine
{
struct FontTextureRebuildCallback;

struct Font : Object
{
    // Whether the font can draw the character: any code from 32 up for a
    // dynamic font, the character table of a static one.
    bool HasCharacter(char16_t c);
    bool get_dynamic();

    // The font's own callback, null when not set.
    FontTextureRebuildCallback* m_FontTextureRebuildCallback;

    FontTextureRebuildCallback* get_textureRebuildCallback() const { return m_FontTextureRebuildCallback; }
    void set_textureRebuildCallback(FontTextureRebuildCallback* value) { m_FontTextureRebuildCallback = value; }
    static void add_textureRebuilt(mrt::corlib::Action1<Font*>* value);
    static void remove_textureRebuilt(mrt::corlib::Action1<Font*>* value);

    // Raises the static event with the font when it has subscribers, then
    // calls the font's own callback when it is set. A null font raises
    // NullReferenceException once the event has run.
    static void InvokeTextureRebuilt_Internal(Font* font);
};

// Font.FontTextureRebuildCallback: a multicast delegate without arguments.
struct FontTextureRebuildCallback : mrt::MulticastDelegate
{
    void Invoke();
};

struct FontStatics
{
    mrt::corlib::Action1<Font*>* textureRebuilt; // raised for any font
};

FontStatics* GetFontStatics();
// Links this file into programs that register the internal calls.
void LinkFontClass();
} // namespace QuarnEngine

#define QUARN_FONT_INTERNAL_CALLS(X)                                                                                   \
    X(Font_HasCharacter, "QuarnEngine.Font::HasCharacter(System.Char)")                                                \
    X(Font_get_dynamic, "QuarnEngine.Font::get_dynamic()")

namespace icall
{
bool Font_HasCharacter(QuarnEngine::Font* self, char16_t c);
bool Font_get_dynamic(QuarnEngine::Font* self);
} // namespace icall

QUARN_FONT_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterFontInternalCalls();
