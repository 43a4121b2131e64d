#include "text/TextMesh.h"
#include "files/BuiltinResources.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "text/Font.h"

// Stored form (version 3) after the Component part: "m_Text" (string,
// aligned), "m_OffsetZ", "m_CharacterSize", "m_LineSpacing" (floats),
// "m_Anchor", "m_Alignment" (SInt16), "m_TabSize" (float), "m_FontSize",
// "m_FontStyle" (ints), "m_RichText" (bool, align), "m_Font" (PPtr<Font>),
// "m_Color" (ColorRGBA).
QUARN_IMPLEMENT_OBJECT_TRANSFERS(TextMesh)

namespace
{
// The built-in font's instance ID, kept once the resource table knows it.
int s_BuiltinFontID = 0;
const int kOwnedMeshHideFlags = 61;

void DidAddComponentHandler(Object* receiver, int, MessageData&) { static_cast<TextMesh*>(receiver)->SetUpRenderer(); }

template<class T>
T* ResolveExact(int instanceID, int classID)
{
    Object* object = PPtr<Object>(instanceID).Dereference();
    return object != nullptr && object->IsDerivedFromClassID(classID) ? static_cast<T*>(object) : nullptr;
}
} // namespace

void TextMesh::InitializeClass()
{
    RegisterMessageCallback(ClassID::TextMesh, kDidAddComponent, &DidAddComponentHandler, 2);
}

void TextMesh::CleanupClass() { s_BuiltinFontID = 0; }

void TextMesh::ReleaseBeforeDelete()
{
    if (Object* mesh = FindObjectInInstanceIDMap(m_MeshID))
        DestroySingleObject(mesh);
    m_MeshID = 0;
    Super::ReleaseBeforeDelete();
}

void TextMesh::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        SetUpRenderer();
        ApplyToMesh();
    }
}

void TextMesh::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = ResolveExact<Font>(m_Font.GetInstanceID(), ClassID::Font))
        return font;
    if (Font* builtin = ResolveExact<Font>(s_BuiltinFontID, ClassID::Font))
        return builtin;
    Font* builtin = GetBuiltinResourceTable().GetResource<Font>("Arial.ttf");
    s_BuiltinFontID = builtin != nullptr ? builtin->GetInstanceID() : 0;
    return builtin;
}

Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = ResolveExact<Mesh>(m_MeshID, ClassID::Mesh))
        return mesh;
    Object* object = ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetToDefaults();
    object->AfterLoad(4);
    object->SetHideFlags(kOwnedMeshHideFlags);
    m_MeshID = object->GetInstanceID();
    return static_cast<Mesh*>(object);
}

void TextMesh::SetUpRenderer()
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactClass(ClassID::MeshRenderer));
    if (renderer == nullptr)
        return;
    if (Mesh* mesh = GetMesh())
        renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    if (renderer->GetMaterialCount() > 0 && renderer->GetMaterial(0).GetInstanceID() == 0)
        if (Font* font = GetFont())
            renderer->SetMaterialID(0, font->m_DefaultMaterial.GetInstanceID());
}

void TextMesh::ApplyToMesh()
{
    ++m_RebuildCount;
    // The text's geometry comes from the text-mesh cache; until that exists
    // the owned mesh stays empty. It is handed to the renderer all the same.
    Mesh* mesh = GetMesh();
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (mesh == nullptr || gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactClass(ClassID::MeshRenderer)))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

namespace
{
template<class T>
bool StoreChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void TextMesh::SetAlignment(int alignment)
{
    if (StoreChanged(m_Alignment, int16_t(alignment)))
        ApplyToMesh();
}

void TextMesh::SetAnchor(int anchor)
{
    if (StoreChanged(m_Anchor, int16_t(anchor)))
        ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    if (StoreChanged(m_CharacterSize, size))
        ApplyToMesh();
}

void TextMesh::SetLineSpacing(float spacing)
{
    if (StoreChanged(m_LineSpacing, spacing))
        ApplyToMesh();
}

void TextMesh::SetTabSize(float size)
{
    if (StoreChanged(m_TabSize, size))
        ApplyToMesh();
}
