#pragma once
#include "core/math/Rect.h"
#include "core/memory/DynamicArray.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class SafeReadVisitor;

// One glyph of a font's character table.
struct CharacterInfo
{
    enum { kTransferVersion = 2 };

    unsigned int index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    // The point size and style a dynamic glyph was rendered at and the frame
    // of its last use (kept by the glyph cache, not serialized).
    int size = 0;
    int style = 0;
    int lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kTransferVersion);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        // Older entries had no advance of their own: the quad's width is it.
        if (transfer.IsReading() && !transfer.IsCurrentVersion())
            width = vert.width;
    }
};

// A font asset: metrics, the character table, kerning pairs, the raw font
// file of a dynamic font, system font names, fallback fonts, and its texture
// and default material. A dynamic font (m_ConvertCase -2) builds its table at
// run time, so its stored table is neither written nor read into memory.
class Font : public NamedObject
{
    QUARN_DECLARE_OBJECT(Font, NamedObject)
public:
    enum
    {
        kTransferVersion = 4,
        kDynamicFont = -2,
        // The largest grid of an old grid font that is turned into entries.
        kMaxGridCells = 65536,
    };

    typedef std::pair<uint16_t, uint16_t> KerningPair;
    // Kept sorted by pair (stored order among equal pairs).
    typedef std::vector<std::pair<KerningPair, float>> KerningValues;
    typedef std::vector<CharacterInfo> CharacterInfos;

    Font(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Font() override;

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    int m_AsciiStartOffset = 0;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int m_CharacterSpacing = 1;
    int m_CharacterPadding = 0;
    int m_ConvertCase = 0;
    PPtr<Quarn::Material> m_DefaultMaterial;
    CharacterInfos m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_PixelScale = 0.1f;
    dynamic_array<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0.0f;
    unsigned int m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    int m_FontRenderingMode = 0;

private:
    // Stored grid fonts (version 3 and older, safe read only): the grid's
    // cells become character entries.
    void ReadOldGridFont(SafeReadVisitor& transfer);
    void SortKerningValues();
};

// The float of a stored font size as the integer size: truncated toward
// zero; values no integer holds give 0 (NaN) or the nearest limit.
int FontSizeFromStoredFloat(float size);

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    // Stored fonts named their compound fields' types differently over
    // time: those are matched by field name alone.
    bool matchedByName = false;
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
        matchedByName = transfer.SetMatchCompoundFieldsByName(true);
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");

    if (IsDynamic() && (transfer.IsReading() || transfer.IsWriting()))
    {
        // Written empty; a stored table is read and dropped.
        CharacterInfos unused;
        transfer.Transfer(unused, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");

    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.TransferWithTypeName(m_KerningValues, "m_KerningValues", "map", 1);
    if (transfer.IsReading())
    {
        SortKerningValues();
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
    }

    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
    {
        if (transfer.IsVersionAtMost(3))
            ReadOldGridFont(transfer);
    }

    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();

    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if (transfer.IsReading() || transfer.IsWriting())
        m_FontSize = FontSizeFromStoredFloat(fontSize);

    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
        transfer.SetMatchCompoundFieldsByName(matchedByName);
    (void)matchedByName;
}
