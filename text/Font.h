#pragma once
#include "core/math/Rect.h"
#include "core/memory/DynamicArray.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "text/TextFormat.h"
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class SafeReadVisitor;
class Texture2D;
struct FT_FaceRec_;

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

// A loaded face is found by (family name, style bits: 1 bold, 2 italic);
// ordered by name bytewise, then by style.
struct FontFaceKey
{
    std::string name;
    int style = 0;

    FontFaceKey() = default;
    FontFaceKey(const std::string& inName, int inStyle) : name(inName), style(inStyle) {}
    bool operator<(const FontFaceKey& other) const
    {
        int c = name.compare(other.name);
        return c != 0 ? c < 0 : style < other.style;
    }
};

// One rasterised glyph: 8-bit coverage pixels (owned by the font engine and
// valid until the next glyph is rendered), the glyph's rectangle relative to
// the pen on the line's top (left, top - ascent, width, -rows) and its
// advance in whole pixels.
struct RenderedGlyph
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf rect;
    int advance = 0;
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
        // The largest glyph texture, whatever the device allows; a glyph
        // larger than this in pixels is never rendered.
        kMaxTextureSize = 4096,
        // The largest character code: an m_AsciiStartOffset beyond it (either
        // way) moves every character out of any table.
        kMaxCharacterCode = 0x10FFFF,
        // The most family names and fallback fonts a font may list: each is
        // tried for every character that no earlier one shows.
        kMaxFontNames = 64,
        kMaxFallbackFonts = 64,
        // Rebuilt notifications that a rebuild may cause inside one another:
        // each grows the texture, so that real texts end far earlier.
        kMaxRebuildNesting = 16,
    };

    typedef std::pair<uint16_t, uint16_t> KerningPair;
    // Kept sorted by pair (stored order among equal pairs).
    typedef std::vector<std::pair<KerningPair, float>> KerningValues;
    typedef std::vector<CharacterInfo> CharacterInfos;

    Font(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Font() override;

    // Class hooks run by the class registry: the font engine's library is
    // created and released with the class.
    static void InitializeClass();
    static void CleanupClass();

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    void AfterLoad(int loadMode) override;
    void ResetToDefaults() override;

    // --- Character table ---
    // The table index of a character after the case conversion.
    int CharacterToIndex(unsigned int character) const;
    // The texture and quad rectangles of a cached character; false (and zero
    // rectangles) when it is not cached.
    bool GetCharacterRenderInfo(unsigned int character, int size, unsigned int style, Rectf& uv, Rectf& vert,
                                bool& flipped);
    // Whether the character is cached; stamps its last use with the frame.
    bool HasCharacterInTexture(unsigned int character, int size, unsigned int style);
    // The advance of a cached character (× m_Kerning); 0 when absent.
    float GetCharacterAdvance(unsigned int character, int size, unsigned int style);
    bool HasCharacter(unsigned int character);
    Texture* GetTexture() const;
    float GetFontSizeForLineHeight(float lineHeight) const;
    // Caches the glyphs of a text (sizes and styles from the rich-text
    // changes) in the glyph texture, growing and rebuilding it as needed.
    // False when the texture could not hold them.
    bool CacheCharacters(const char16_t* characters, int count, int size, int style, const FormatChanges& changes);
    // The index of the first character after which the advances exceed the
    // width; -1 at a character without advance; count when none exceeds it.
    int GetCharacterIndexAtWidth(const char16_t* characters, int count, int size, int style, float width);

    // --- Glyph texture ---
    bool ResetTexture();
    void GrowTexture(int size);
    bool PackGlyph(unsigned int character, int size, int style);
    void RebuildCharacterLookup();
    void AddCharacterInfo(const CharacterInfo& info);
    void NotifyTextureRebuilt();
    void InvokeTextureRebuiltCallback();
    // Every loaded font's texture rebuilt (device resources re-created).
    static void ResetAllFontTextures();

    // The texture the glyphs are packed into: m_Texture when it is a
    // Texture2D (its CPU image holds the texels when the device updates font
    // textures through it).
    Texture2D* GetGlyphTexture() const;
    // The glyph texture's size and the packing cell.
    unsigned int GetTextureWidth() const { return m_TexWidth; }
    unsigned int GetTextureHeight() const { return m_TexHeight; }
    unsigned int GetPackingCellSize() const { return m_CellSize; }

    // --- Font engine ---
    // Loads the faces of m_FontData and, when not stored, the ascent and line spacing.
    void LoadFontFaces();
    FT_FaceRec_* FindFace(const FontFaceKey& key);
    FT_FaceRec_* FindFaceForCharacter(int style, unsigned int character);
    FT_FaceRec_* LookupSystemFace(const FontFaceKey& key);
    static const std::vector<std::string>& GetFallbackFontNames();
    // The system-font work since the class was initialised: family names
    // asked of the platform and font files enumerated (each at most once).
    struct SystemFontLookupCounts
    {
        int pathQueries = 0;
        int filesEnumerated = 0;
    };
    static const SystemFontLookupCounts& GetSystemFontLookupCounts();
    // Rasterises one glyph (size 0: m_FontSize); false when no face can show it.
    bool RenderGlyph(unsigned int character, int size, int style, RenderedGlyph& glyph);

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
    typedef std::map<FontFaceKey, FT_FaceRec_*> FaceCache;
    // Key of the sorted character table: (index unsigned, size, style).
    static bool CharacterLess(const CharacterInfo& a, const CharacterInfo& b);
    CharacterInfo* FindCharacter(unsigned int character, int size, unsigned int style);
    bool CheckStaticOverride(int& size, unsigned int& style) const;
    void CollectCharactersInUse(const char16_t* characters, int count, dynamic_array<char16_t>& chars,
                                dynamic_array<int>& sizes, dynamic_array<int>& styles);
    bool IsFree(int x, int y, int w, int h) const;
    // Writes Alpha8 pixels at (x, y) of the glyph texture: by a sub-image
    // upload, or into its CPU image when the device asks for that.
    void WriteTexturePixels(int x, int y, int w, int h, const uint8_t* pixels);
    static void UploadGlyphPixels(Texture2D& texture, int x, int y, int w, int h, const uint8_t* pixels);
    FT_FaceRec_* FindFaceForCharacterByName(const std::string& name, int style, unsigned int character);
    void ReleaseFaces();
    // Checks the values read from a file against the ranges their uses need;
    // those outside are named in one report and read as their defaults.
    void CheckLoadedFields();
    // Reports, once, that the font's own font file cannot be read.
    void ReportUnreadableFontData(const std::string& detail);
    bool TextureCannotGrow() const;

    struct PackedRect
    {
        int32_t x, y, width, height;
    };
    struct Corner
    {
        int32_t x, y;
        bool operator<(const Corner& other) const
        {
            int64_t a = int64_t(x) + y, b = int64_t(other.x) + other.y;
            return a != b ? a < b : x < other.x;
        }
    };

    CharacterInfos m_SortedCharacters;
    CharacterInfo m_AsciiCharacters[256];
    // ASCII-table characters packed since the last reset, drawable or not.
    std::bitset<256> m_AsciiTried;
    std::vector<PackedRect> m_PlacedRects;
    std::set<Corner> m_FreeCorners;
    std::set<Corner>::iterator m_CurrentCorner;
    unsigned int m_TexWidth = 256;
    unsigned int m_TexHeight = 256;
    unsigned int m_CellSize = 1;
    unsigned int m_CellIndex = 0;
    FaceCache m_FaceCache;
    // The bytes the memory faces read (kept apart from m_FontData, which a
    // later load may replace while the faces live).
    dynamic_array<char> m_FaceData;
    int m_RebuildNesting = 0;
    // Set while the managed texture-rebuilt callback runs: a rebuild it
    // causes does not call it again (a text that cannot fit would otherwise
    // recurse until the stack runs out).
    bool m_InRebuiltCallback = false;
    // The faces made from the font's own bytes (m_FaceData), whose errors are
    // the font's damage rather than the system's.
    std::vector<FT_FaceRec_*> m_OwnFaces;
    // Each damage found while the font is used is said once.
    bool m_ReportedUnreadableData = false;
    bool m_ReportedNoRoom = false;
    bool m_ReportedOverflow = false;
    // What the stored grid of an old grid font held when it was refused.
    std::string m_RefusedGrid;

    // Stored grid fonts (version 3 and older, safe read only): the grid's
    // cells become character entries.
    void ReadOldGridFont(SafeReadVisitor& transfer);
    void SortKerningValues();
};

// Spreads the grey levels of an 8-bit bitmap over 0..255: each of the bytes
// becomes value x 255 / (levels - 1), truncated. Bitmaps of 256 levels (or
// fewer than 2) are left as they are.
void ExpandGreyLevels(uint8_t* pixels, size_t count, int levels);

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
