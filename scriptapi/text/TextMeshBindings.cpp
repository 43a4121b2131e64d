// Natives of the text mesh and the GUI text, the managed members that call
// them, and their registration.
#include "scriptapi/text/TextMeshBindings.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingRuntime.h"
#include "text/Font.h"
#include "text/GUIText.h"
#include "text/TextMesh.h"

namespace QE = QuarnEngine;
using EngineTextMesh = ::TextMesh;

namespace
{
std::string Utf8(mrt::String* value) { return ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(value)); }
} // namespace

namespace icall
{
void GUIText_set_text(QE::GUIText* self, mrt::String* value) { UnwrapSelfOrRaise<::GUIText>(self)->SetText(Utf8(value)); }

mrt::String* TextMesh_get_text(QE::TextMesh* self)
{
    const std::string& text = UnwrapSelfOrRaise<EngineTextMesh>(self)->GetText();
    return mrt::StringNewLen(text.data(), text.size());
}
void TextMesh_set_text(QE::TextMesh* self, mrt::String* value) { UnwrapSelfOrRaise<EngineTextMesh>(self)->SetText(Utf8(value)); }

QE::Font* TextMesh_get_font(QE::TextMesh* self)
{
    return WrapperOf<QE::Font>(UnwrapSelfOrRaise<EngineTextMesh>(self)->GetFont());
}
void TextMesh_set_font(QE::TextMesh* self, QE::Font* value)
{
    EngineTextMesh* mesh = UnwrapSelfOrRaise<EngineTextMesh>(self);
    ::Font* font = UnwrapOrNull<::Font>(value);
    mesh->SetFont(PPtr<::Font>(font != nullptr ? font->GetInstanceID() : 0));
}

QE::TextAlignment TextMesh_get_alignment(QE::TextMesh* self)
{
    return QE::TextAlignment(UnwrapSelfOrRaise<EngineTextMesh>(self)->GetAlignment());
}
void TextMesh_set_alignment(QE::TextMesh* self, QE::TextAlignment value)
{
    UnwrapSelfOrRaise<EngineTextMesh>(self)->SetAlignment(int(value));
}
QE::TextAnchor TextMesh_get_anchor(QE::TextMesh* self) { return QE::TextAnchor(UnwrapSelfOrRaise<EngineTextMesh>(self)->GetAnchor()); }
void TextMesh_set_anchor(QE::TextMesh* self, QE::TextAnchor value) { UnwrapSelfOrRaise<EngineTextMesh>(self)->SetAnchor(int(value)); }
float TextMesh_get_characterSize(QE::TextMesh* self) { return UnwrapSelfOrRaise<EngineTextMesh>(self)->GetCharacterSize(); }
void TextMesh_set_characterSize(QE::TextMesh* self, float value)
{
    UnwrapSelfOrRaise<EngineTextMesh>(self)->SetCharacterSize(value);
}
float TextMesh_get_lineSpacing(QE::TextMesh* self) { return UnwrapSelfOrRaise<EngineTextMesh>(self)->GetLineSpacing(); }
void TextMesh_set_lineSpacing(QE::TextMesh* self, float value) { UnwrapSelfOrRaise<EngineTextMesh>(self)->SetLineSpacing(value); }
float TextMesh_get_tabSize(QE::TextMesh* self) { return UnwrapSelfOrRaise<EngineTextMesh>(self)->GetTabSize(); }
void TextMesh_set_tabSize(QE::TextMesh* self, float value) { UnwrapSelfOrRaise<EngineTextMesh>(self)->SetTabSize(value); }
} // namespace icall

namespace QuarnEngine
{
mrt::String* TextMesh::get_text() { return QUARN_ICALL(TextMesh_get_text)(this); }
void TextMesh::set_text(mrt::String* value) { QUARN_ICALL(TextMesh_set_text)(this, value); }
Font* TextMesh::get_font() { return QUARN_ICALL(TextMesh_get_font)(this); }
void TextMesh::set_font(Font* value) { QUARN_ICALL(TextMesh_set_font)(this, value); }
TextAlignment TextMesh::get_alignment() { return QUARN_ICALL(TextMesh_get_alignment)(this); }
void TextMesh::set_alignment(TextAlignment value) { QUARN_ICALL(TextMesh_set_alignment)(this, value); }
TextAnchor TextMesh::get_anchor() { return QUARN_ICALL(TextMesh_get_anchor)(this); }
void TextMesh::set_anchor(TextAnchor value) { QUARN_ICALL(TextMesh_set_anchor)(this, value); }
float TextMesh::get_characterSize() { return QUARN_ICALL(TextMesh_get_characterSize)(this); }
void TextMesh::set_characterSize(float value) { QUARN_ICALL(TextMesh_set_characterSize)(this, value); }
float TextMesh::get_lineSpacing() { return QUARN_ICALL(TextMesh_get_lineSpacing)(this); }
void TextMesh::set_lineSpacing(float value) { QUARN_ICALL(TextMesh_set_lineSpacing)(this, value); }
float TextMesh::get_tabSize() { return QUARN_ICALL(TextMesh_get_tabSize)(this); }
void TextMesh::set_tabSize(float value) { QUARN_ICALL(TextMesh_set_tabSize)(this, value); }

void GUIText::set_text(mrt::String* value) { QUARN_ICALL(GUIText_set_text)(this, value); }

MRT_ENUM(TextAlignment, kQuarnEngineImage, "QuarnEngine", "TextAlignment") {}

MRT_CLASS(TextMesh, Component, kQuarnEngineImage, "QuarnEngine", "TextMesh")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&TextMesh::get_text>("get_text", kManagedSpecial);
    c.Method<&TextMesh::set_text>("set_text", kManagedSpecial);
    c.Method<&TextMesh::get_font>("get_font", kManagedSpecial);
    c.Method<&TextMesh::set_font>("set_font", kManagedSpecial);
    c.Method<&TextMesh::get_alignment>("get_alignment", kManagedSpecial);
    c.Method<&TextMesh::set_alignment>("set_alignment", kManagedSpecial);
    c.Method<&TextMesh::get_anchor>("get_anchor", kManagedSpecial);
    c.Method<&TextMesh::set_anchor>("set_anchor", kManagedSpecial);
    c.Method<&TextMesh::get_characterSize>("get_characterSize", kManagedSpecial);
    c.Method<&TextMesh::set_characterSize>("set_characterSize", kManagedSpecial);
    c.Method<&TextMesh::get_lineSpacing>("get_lineSpacing", kManagedSpecial);
    c.Method<&TextMesh::set_lineSpacing>("set_lineSpacing", kManagedSpecial);
    c.Method<&TextMesh::get_tabSize>("get_tabSize", kManagedSpecial);
    c.Method<&TextMesh::set_tabSize>("set_tabSize", kManagedSpecial);
}

MRT_CLASS(GUIText, GUIElement, kQuarnEngineImage, "QuarnEngine", "GUIText")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&GUIText::set_text>("set_text", kManagedSpecial);
}
} // namespace QuarnEngine

void RegisterTextMeshInternalCalls() { QUARN_TEXT_MESH_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
