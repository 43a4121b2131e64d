#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "gui/GUIElement.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <string>

class Font;
struct TextMeshCacheEntry;
namespace Quarn
{
class Material;
}

// A text overlay on the screen: a GUI element placed by its Transform's
// position in viewport units and drawn by the GUI layer of each camera that
// sees it, laid out through the text-mesh cache. Pixel correct, the text is
// drawn at its font's pixel size at the nearest whole pixel; otherwise it is
// scaled with the viewport by the Transform's scale and the font's pixel
// scale.
class GUIText : public GUIElement
{
    QUARN_DECLARE_OBJECT(GUIText, GUIElement)
public:
    GUIText(MemLabelIdentifier label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    ~GUIText() override {}

    // Pixel correct on, anchor 0, alignment 0, line spacing 1, tab size 4,
    // pixel offset (0, 0).
    void ResetToDefaults() override;
    // Values read from a file that the layout cannot take (sizes and
    // spacings that are not finite, an anchor or alignment of no row or
    // column, a size no glyph texture holds, style bits beyond bold and
    // italic) are named once with the file and read as their defaults.
    void AfterLoad(int loadMode) override;

    // Draws the text into the camera's pixel rectangle with each pass of its
    // material; nothing for an empty text or without a font and material.
    void DrawInCamera(const Rectf& cameraPixelRect) override;
    // The text's rectangle in window pixels (x, y, width, height; height not
    // negative), (0, 0, 0, 0) for an empty text or without a font.
    Rectf ScreenRectInCamera(const Rectf& cameraPixelRect) override;

    // The font (m_Font, else the built-in "Arial.ttf") and the material
    // (m_Material, else the font's default material, else the built-in
    // font's). Both null when the built-in font or its material is needed and
    // missing, which is logged.
    void GetFontAndMaterial(Font*& font, Quarn::Material*& material);

    // The text, in UTF-8, as scripts set it.
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }

    // Version 3 (see the .cpp).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Writable for the data builder and tests.
    std::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    PPtr<Font> m_Font;
    PPtr<Quarn::Material> m_Material;

private:
    // The cached layout of the text with the font, or null.
    TextMeshCacheEntry* GetCacheEntry(Font* font);
    // The world matrix of a draw for the entry inside a camera rectangle of
    // the size; the projection matching it is loaded by DrawInCamera.
    Matrix4x4f GetDrawMatrix(const TextMeshCacheEntry& entry, Font& font, const Rectf& cameraPixelRect) const;
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
}
