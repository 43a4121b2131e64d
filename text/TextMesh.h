#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "scene/Component.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <string>

class Font;
class Mesh;

// A text label in the scene: the component keeps the text and its layout
// settings and hands a mesh of its own, and the font's material, to the mesh
// renderer of its game object, which draws it. The layout comes from the
// text-mesh cache.
class TextMesh : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(TextMesh, Quarn::Component)
public:
    TextMesh(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}
    ~TextMesh() override {}

    // Class hooks: the handler of an added component (sets up the renderer);
    // the clean-up flushes the text-mesh cache and forgets the built-in font.
    static void InitializeClass();
    static void CleanupClass();

    // Destroys the owned mesh.
    void ReleaseBeforeDelete() override;
    // The Component step; on an active game object the renderer set-up and
    // the mesh.
    void AfterLoad(int loadMode) override;
    // Offset 0, character size 1, anchor 0, alignment 0, line spacing 1,
    // tab size 4.
    void ResetToDefaults() override;

    // The font, or the built-in "Arial.ttf" (looked up once, then kept).
    Font* GetFont() const;
    PPtr<Font> GetFontReference() const { return m_Font; }
    // The owned mesh, made on first use.
    Mesh* GetMesh();
    // On an active game object with a mesh renderer: the renderer gets the
    // owned mesh, and the font's material when its first slot is empty.
    void SetUpRenderer();
    // Lays the text out through the text-mesh cache and copies the layout
    // into the owned mesh, placed by the anchor and alignment and scaled by
    // character size × the font's pixel scale with y pointing up; hands the
    // mesh to the renderer.
    void ApplyToMesh();
    // Layout space to the component's space for a text block of the size:
    // translation by the anchor and alignment, then scale (e, −e, e).
    Matrix4x4f GetLayoutMatrix(float width, float height, float pixelScale) const;

    // Each setter stores a changed value and rebuilds; an equal value does
    // nothing.
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    void SetFont(PPtr<Font> font);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    float GetOffsetZ() const { return m_OffsetZ; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }

    // How often the mesh was rebuilt (for tests).
    int GetRebuildCount() const { return m_RebuildCount; }

    // Version 3 (see the .cpp).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Writable for the data builder and tests.
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;

private:
    // Checks the values read from a file against the ranges the layout needs;
    // those outside are named in one report and read as their defaults.
    void CheckLoadedFields();

    int m_MeshID = 0;
    int m_RebuildCount = 0;
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
