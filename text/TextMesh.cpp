#include "text/TextMesh.h"
#include "core/math/AABB.h"
#include "core/utility/ConvertUTF.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "text/Font.h"
#include "text/TextMeshGenerator.h"
#include "text/TextRenderingModule.h"
#include "platform/ios/ShownText.h"
#include "text/LoadedFieldChecks.h"
#include <climits>
#include <string>

// Stored form (version 3) after the Component part: "m_Text" (string,
// aligned), "m_OffsetZ", "m_CharacterSize", "m_LineSpacing" (floats),
// "m_Anchor", "m_Alignment" (SInt16), "m_TabSize" (float), "m_FontSize",
// "m_FontStyle" (ints), "m_RichText" (bool, align), "m_Font" (PPtr<Font>),
// "m_Color" (ColorRGBA).
QUARN_IMPLEMENT_OBJECT_TRANSFERS(TextMesh)

namespace
{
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

void TextMesh::CleanupClass()
{
    // The cached layouts and the kept built-in font go with the class.
    FlushTextMeshCache();
    ForgetBuiltinFont();
}

void TextMesh::ReleaseBeforeDelete()
{
    if (Object* mesh = FindObjectInInstanceIDMap(m_MeshID))
        DestroySingleObject(mesh);
    m_MeshID = 0;
    Super::ReleaseBeforeDelete();
}

void TextMesh::CheckLoadedFields()
{
    LoadedFieldChecks checks;
    checks.Bounded("m_OffsetZ", m_OffsetZ, kMaxTextOffset, "a finite number of at most 1e+06", 0.0f);
    checks.Bounded("m_CharacterSize", m_CharacterSize, kMaxTextSpacing, "a finite number of at most 1e+06", 1.0f);
    checks.Bounded("m_LineSpacing", m_LineSpacing, kMaxTextSpacing, "a finite number of at most 1e+06", 1.0f);
    checks.Bounded("m_TabSize", m_TabSize, kMaxTextSpacing, "a finite number of at most 1e+06", 4.0f);
    checks.Within("m_Anchor", m_Anchor, 0, 8, "0 to 8", int16_t(0));
    checks.Within("m_Alignment", m_Alignment, 0, 2, "0 to 2", int16_t(0));
    // Size 0 is the font's own; a size below 0 has no glyphs, and a larger
    // one than any glyph texture holds draws nothing.
    checks.Within("m_FontSize", m_FontSize, 0, Font::kMaxTextureSize, "0 to 4096", 0);
    checks.Within("m_FontStyle", m_FontStyle, 0, 3, "0 to 3: bold 1, italic 2", 0);
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    checks.Report(*this, "the text mesh of '" + ios::ShownText(gameObject != nullptr ? gameObject->GetName() : "") + "'");
}

void TextMesh::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    CheckLoadedFields();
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
    return GetBuiltinFont();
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

Matrix4x4f TextMesh::GetLayoutMatrix(float width, float height, float pixelScale) const
{
    // The anchor of a block hanging from (0, 0) in a (−w, 2h) rectangle: X is
    // 0, −w/2 or −w for the anchor's column, Y 0, h/2 or h for its row.
    const Vector2f anchor = CalcTextAnchorOffset(m_Anchor, false, height, Rectf(0, 0, -width, 2 * height));
    float x = anchor.x;
    if (m_Alignment == kCenter)
        x += width / 2;
    else if (m_Alignment == kRight)
        x += width;
    const float e = m_CharacterSize * pixelScale;
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(x * e, anchor.y * e, m_OffsetZ));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(e, -e, e));
    Matrix4x4f matrix;
    MultiplyMatrices4x4(&translation, &scale, &matrix);
    return matrix;
}

void TextMesh::ApplyToMesh()
{
    ++m_RebuildCount;
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();

    dynamic_array<char16_t> text(kMemFont);
    text.resize_uninitialized(m_Text.size() + 1);
    size_t length = 0;
    UTF8ToUTF16(m_Text.data(), m_Text.size(), text.data(), &length);

    const TextMeshCacheEntry* entry =
        GetCachedTextMesh(text.data(), int(length), font, m_Anchor, m_Alignment, m_RichText, false, m_Color,
                          m_FontSize, 0.0f, m_TabSize, m_LineSpacing, m_FontStyle);
    const Mesh* source = entry != nullptr ? entry->GetMesh() : nullptr;
    if (source != nullptr)
    {
        const Matrix4x4f matrix =
            GetLayoutMatrix(entry->bounds.width, entry->bounds.height, font != nullptr ? font->m_PixelScale : 1.0f);
        mesh->CopyTransformed(*source, matrix);
        AABB bounds;
        TransformAABB(source->GetLocalAABB(), matrix, bounds);
        mesh->SetBounds(bounds);
    }

    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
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
