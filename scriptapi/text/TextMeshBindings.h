#pragma once
// QuarnEngine.TextMesh and the text of QuarnEngine.GUIText over the engine's
// text components. One list gives both the full managed names the wrappers
// resolve and the registrations of the natives.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/gui/GUILayer.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/text/FontBindings.h"
#include <cstdint>

namespace QuarnEngine
{
enum class TextAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

struct TextMesh : Component
{
    mrt::String* get_text();
    void set_text(mrt::String* value);
    // The font, or the built-in "Arial.ttf" when none is set.
    Font* get_font();
    void set_font(Font* value);
    TextAlignment get_alignment();
    void set_alignment(TextAlignment value);
    TextAnchor get_anchor();
    void set_anchor(TextAnchor value);
    float get_characterSize();
    void set_characterSize(float value);
    float get_lineSpacing();
    void set_lineSpacing(float value);
    float get_tabSize();
    void set_tabSize(float value);
};

struct GUIText : GUIElement
{
    void set_text(mrt::String* value);
};
} // namespace QuarnEngine

#define QUARN_TEXT_MESH_INTERNAL_CALLS(X)                                                                              \
    X(GUIText_set_text, "QuarnEngine.GUIText::set_text(System.String)")                                                \
    X(TextMesh_get_text, "QuarnEngine.TextMesh::get_text()")                                                           \
    X(TextMesh_set_text, "QuarnEngine.TextMesh::set_text(System.String)")                                              \
    X(TextMesh_get_font, "QuarnEngine.TextMesh::get_font()")                                                           \
    X(TextMesh_set_font, "QuarnEngine.TextMesh::set_font(QuarnEngine.Font)")                                           \
    X(TextMesh_get_alignment, "QuarnEngine.TextMesh::get_alignment()")                                                 \
    X(TextMesh_set_alignment, "QuarnEngine.TextMesh::set_alignment(QuarnEngine.TextAlignment)")                        \
    X(TextMesh_get_anchor, "QuarnEngine.TextMesh::get_anchor()")                                                       \
    X(TextMesh_set_anchor, "QuarnEngine.TextMesh::set_anchor(QuarnEngine.TextAnchor)")                                 \
    X(TextMesh_get_characterSize, "QuarnEngine.TextMesh::get_characterSize()")                                         \
    X(TextMesh_set_characterSize, "QuarnEngine.TextMesh::set_characterSize(System.Single)")                            \
    X(TextMesh_get_lineSpacing, "QuarnEngine.TextMesh::get_lineSpacing()")                                             \
    X(TextMesh_set_lineSpacing, "QuarnEngine.TextMesh::set_lineSpacing(System.Single)")                                \
    X(TextMesh_get_tabSize, "QuarnEngine.TextMesh::get_tabSize()")                                                     \
    X(TextMesh_set_tabSize, "QuarnEngine.TextMesh::set_tabSize(System.Single)")

namespace icall
{
void GUIText_set_text(QuarnEngine::GUIText* self, mrt::String* value);
mrt::String* TextMesh_get_text(QuarnEngine::TextMesh* self);
void TextMesh_set_text(QuarnEngine::TextMesh* self, mrt::String* value);
QuarnEngine::Font* TextMesh_get_font(QuarnEngine::TextMesh* self);
void TextMesh_set_font(QuarnEngine::TextMesh* self, QuarnEngine::Font* value);
QuarnEngine::TextAlignment TextMesh_get_alignment(QuarnEngine::TextMesh* self);
void TextMesh_set_alignment(QuarnEngine::TextMesh* self, QuarnEngine::TextAlignment value);
QuarnEngine::TextAnchor TextMesh_get_anchor(QuarnEngine::TextMesh* self);
void TextMesh_set_anchor(QuarnEngine::TextMesh* self, QuarnEngine::TextAnchor value);
float TextMesh_get_characterSize(QuarnEngine::TextMesh* self);
void TextMesh_set_characterSize(QuarnEngine::TextMesh* self, float value);
float TextMesh_get_lineSpacing(QuarnEngine::TextMesh* self);
void TextMesh_set_lineSpacing(QuarnEngine::TextMesh* self, float value);
float TextMesh_get_tabSize(QuarnEngine::TextMesh* self);
void TextMesh_set_tabSize(QuarnEngine::TextMesh* self, float value);
} // namespace icall

QUARN_TEXT_MESH_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterTextMeshInternalCalls();
