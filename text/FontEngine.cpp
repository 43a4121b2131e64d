// The font engine: FreeType faces of dynamic fonts, the system fonts found
// through the platform, the choice of face for a character, and glyph
// rasterisation into 8-bit coverage bitmaps.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "files/BuiltinResources.h"
#include "platform/ios/ShownText.h"
#include "serialize/ObjectDataFaults.h"
#include "scene/ClassRegistry.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace
{
// Where a system face lives: the font file and the face's number inside it, since one file can
// hold several faces. An empty path records that the platform has no such font.
struct SystemFontLocation
{
    std::string path;
    int index = 0;
};
typedef std::map<FontFaceKey, SystemFontLocation> SystemFontCache;

FT_Library g_Library = nullptr;
FT_Memory g_Memory = nullptr;
// These three are created on first use and deleted by CleanupClass, which also nulls them so that
// a later use starts afresh.
SystemFontCache* g_SystemFonts = nullptr;
std::set<std::string>* g_EnumeratedPaths = nullptr;
std::vector<std::string>* g_FallbackNames = nullptr;
// One conversion buffer serves every font, so pixels handed out from it last only until the next
// glyph that needs converting.
FT_Bitmap g_ConvertBitmap;
bool g_ConvertBitmapReady = false;
Font::SystemFontLookupCounts g_LookupCounts;

void* FontAllocate(FT_Memory, long size)
{
    return AllocateWithLabel(size_t(size > 0 ? size : 0), 16, kMemFont, 0, "", __LINE__);
}
// FreeType hands back blocks got from FontAllocate or FontReallocate, so all three callbacks must
// keep to the same memory label.
void FontFree(FT_Memory, void* block) { QUARN_FREE(kMemFont, block); }
void* FontReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, size_t(newSize > 0 ? newSize : 0), 16, kMemFont, 0, "", __LINE__);
}

// Does nothing once the library exists, so the entry points below call it freely. A failure leaves
// g_Library null, which callers must check, and the next call tries again.
void CreateLibrary()
{
    if (g_Library != nullptr)
        return;
    g_Memory = static_cast<FT_Memory>(AllocateWithLabel(sizeof(*g_Memory), 16, kMemFont,
                                                        kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (g_Memory == nullptr)
    {
        ReportError(LogModeError, __LINE__, "FT_Init_FreeType: cannot allocate memory manager");
        return;
    }
    // FreeType keeps this pointer and allocates through it for its whole life, so the block must
    // outlive the library.
    g_Memory->user = nullptr;
    g_Memory->alloc = &FontAllocate;
    g_Memory->free = &FontFree;
    g_Memory->realloc = &FontReallocate;
    if (FT_New_Library(g_Memory, &g_Library) != 0)
    {
        ReportError(LogModeError, __LINE__, "Could not initialize FreeType");
        g_Library = nullptr;
        QUARN_FREE(kMemFont, g_Memory);
        g_Memory = nullptr;
        return;
    }
    // FT_New_Library starts with no modules at all; without the default font drivers and
    // rasterisers no font file would open.
    FT_Add_Default_Modules(g_Library);
}

// Creates the location cache and the set of enumerated paths together. LookupSystemFace reads
// g_EnumeratedPaths directly and relies on having called this first.
SystemFontCache& SystemFonts()
{
    if (g_SystemFonts == nullptr)
        g_SystemFonts = new SystemFontCache();
    if (g_EnumeratedPaths == nullptr)
        g_EnumeratedPaths = new std::set<std::string>();
    return *g_SystemFonts;
}

// Turns FreeType's flags into the style bits of FontFaceKey: a bold italic face gives 1 | 2 = 3.
int FaceStyle(FT_Face face)
{
    int style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= 1;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= 2;
    return style;
}

// Load flags of a rendering mode; the render mode is in bits 16-19.
FT_Int32 LoadFlagsForMode(int mode)
{
    switch (mode)
    {
        // Modes 0, 1 and 3 leave bits 16-19 at zero, which is FreeType's normal grey rendering.
        // Mode 2 sets them to the mono mode, whose 1-bit result RenderGlyph converts to bytes.
        case 0: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        case 3: return FT_LOAD_NO_HINTING;
        default:
            ReportError(LogModeError, __LINE__, "Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

std::string HexCode(unsigned int character)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%04X", character);
    return text;
}

// Glyph index 0 is FreeType's "missing glyph", so a face that would draw only a placeholder box
// counts as not having the character.
bool HasGlyph(FT_Face face, unsigned int character) { return face != nullptr && FT_Get_Char_Index(face, character) != 0; }
} // namespace

void ExpandGreyLevels(uint8_t* pixels, size_t count, int levels)
{
    if (pixels == nullptr || levels < 2 || levels == 256)
        return;
    // With 2 levels a set pixel becomes 1 x 255 / 1 = 255; with 5 levels the value 3 becomes 765 /
    // 4 = 191. The product is computed as int, as it would not fit in a byte.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = uint8_t(int(pixels[i]) * 255 / (levels - 1));
}

void Font::InitializeClass()
{
    GetFallbackFontNames();
    CreateLibrary();
}

void Font::CleanupClass()
{
    // Faces belong to the library: release every font's faces first.
    std::vector<Object*> fonts;
    CollectObjectsOfClassVector(Font::kClassID, &fonts, false);
    for (Object* object : fonts)
        static_cast<Font*>(object)->ReleaseFaces();
    // The buffer was allocated through the library, so it has to go while the library is still
    // alive.
    if (g_ConvertBitmapReady && g_Library != nullptr)
        FT_Bitmap_Done(g_Library, &g_ConvertBitmap);
    g_ConvertBitmapReady = false;
    if (g_Library != nullptr)
        FT_Done_Library(g_Library);
    g_Library = nullptr;
    // Freed only after FT_Done_Library, which still releases its own blocks through these
    // callbacks.
    if (g_Memory != nullptr)
        QUARN_FREE(kMemFont, g_Memory);
    g_Memory = nullptr;
    delete g_SystemFonts;
    g_SystemFonts = nullptr;
    delete g_EnumeratedPaths;
    g_EnumeratedPaths = nullptr;
    delete g_FallbackNames;
    g_FallbackNames = nullptr;
    g_LookupCounts = SystemFontLookupCounts();
}

const Font::SystemFontLookupCounts& Font::GetSystemFontLookupCounts()
{
    return g_LookupCounts;
}

void Font::ReleaseFaces()
{
    // Once the library is gone its faces are gone too, so then the pointers are only dropped.
    if (g_Library != nullptr)
        for (auto& entry : m_FaceCache)
            FT_Done_Face(entry.second);
    m_FaceCache.clear();
    m_OwnFaces.clear();
    // Comes after FT_Done_Face because the memory faces read these bytes in place.
    m_FaceData.clear_dealloc();
}

void Font::ReportUnreadableFontData(const std::string& detail)
{
    if (m_ReportedUnreadableData)
        return;
    m_ReportedUnreadableData = true;
    ReportObjectDataFault(*this, "the font '" + ios::ShownText(GetName()) + "' whose font file (m_FontData, " +
                                     std::to_string(m_FontData.size()) + " bytes) cannot be read: " + detail +
                                     "; its characters are drawn from other fonts or not at all");
}

const std::vector<std::string>& Font::GetFallbackFontNames()
{
    // Built once, in search order: the fixed names, then the platform's null-terminated list, then
    // "LastResort". The returned reference holds until CleanupClass deletes the list.
    if (g_FallbackNames == nullptr)
    {
        g_FallbackNames = new std::vector<std::string>{"Arial", "Arial Unicode MS", "Microsoft Sans Serif",
                                                       "Microsoft YaHei", "Gulim", "MS Gothic"};
        for (const char* const* name = GetPlatformFallbackFontNames(); *name != nullptr; ++name)
            g_FallbackNames->push_back(*name);
        g_FallbackNames->push_back("LastResort");
    }
    return *g_FallbackNames;
}

void Font::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    CheckLoadedFields();
    // A negative scale marks grid data not yet converted; the value stored below is positive, so a
    // second pass would not convert again. With a scale of -16 and a texture 256 wide, s is 16 /
    // 256 = 0.0625: each quad becomes 16 by -16, a width of 0.5 becomes 8 and a line spacing of 1
    // becomes 16.
    if (m_PixelScale < 0.0f)
    {
        // Converted grid data: cells become pixels of the texture.
        Texture* texture = GetTexture();
        const int textureWidth = texture != nullptr ? texture->GetDataWidth() : 0;
        float s = -m_PixelScale / float(textureWidth > 0 ? textureWidth : 1);
        // A scale too small for its inverse would make every quad endless.
        if (!std::isfinite(1.0f / s))
        {
            ReportObjectDataFault(*this, "the font '" + ios::ShownText(GetName()) + "' whose grid scale (m_PixelScale " +
                                             std::to_string(m_PixelScale) + ") gives no pixel size; it is read as 1");
            s = 1.0f;
        }
        m_PixelScale = s;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / s, -1.0f / s);
            info.width /= s;
        }
        m_LineSpacing /= s;
    }
    // Has to follow the conversion above, so that the lookup is built from the final quads and
    // widths.
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ReportError(LogModeError, __LINE__, "Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadFontFaces();
        ResetTexture();
        // For a dynamic font, mode 0 runs both this callback and the notification below, mode 1
        // only the callback and mode 2 only the notification. A static font gets at most the
        // notification.
        if (loadMode == 0 || (loadMode & 1) != 0)
            InvokeTextureRebuiltCallback();
    }
    if ((loadMode & 1) == 0)
        NotifyTextureRebuilt();
}

void Font::LoadFontFaces()
{
    CreateLibrary();
    if (g_Library == nullptr)
        return;
    // An empty face cache is required because live memory faces point into m_FaceData, which the
    // assignment below replaces.
    if (!m_FontData.empty() && m_FaceCache.empty())
    {
        m_FaceData.assign(m_FontData.begin(), m_FontData.end());
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FaceData.data());
        FT_Face face = nullptr;
        const FT_Error error = FT_New_Memory_Face(g_Library, bytes, FT_Long(m_FaceData.size()), 0, &face);
        if (error != 0)
        {
            ReportError(LogModeError, __LINE__, "Failed to load font from memory");
            m_FaceData.clear_dealloc();
            ReportUnreadableFontData("FreeType error " + std::to_string(error) + " as it opened");
        }
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The file's own family goes to the front, so that FindFaceForCharacter tries the
            // font's own data before any other listed name.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int style = FaceStyle(face);
            m_FaceCache[FontFaceKey(family, style)] = face;
            m_OwnFaces.push_back(face);
            // The family always has a regular entry.
            FT_Face regular = nullptr;
            // A file whose only face is bold is thus found under both style 1 and style 0. A
            // second face is opened instead of sharing the pointer, because ReleaseFaces frees
            // every cache entry once.
            if (style != 0 && FT_New_Memory_Face(g_Library, bytes, FT_Long(m_FaceData.size()), 0, &regular) == 0)
            {
                m_FaceCache[FontFaceKey(family, 0)] = regular;
                m_OwnFaces.push_back(regular);
            }
        }
    }

    // An ascent of 0 counts as not stored. The first regular face found, from the listed names and
    // then the fallback names, supplies both ascent and line spacing, so a stored line spacing is
    // overwritten as well.
    if (m_Ascent == 0.0f)
    {
        FT_Face face = nullptr;
        for (const std::string& name : m_FontNames)
            if ((face = FindFace(FontFaceKey(name, 0))) != nullptr)
                break;
        if (face == nullptr)
            for (const std::string& name : GetFallbackFontNames())
                if ((face = FindFace(FontFaceKey(name, 0))) != nullptr)
                    break;
        // The size must be set first, as y_ppem describes the current size. A face without an em
        // size is passed over, since the scaling divides by it.
        if (face != nullptr && face->units_per_EM != 0 && FT_Set_Pixel_Sizes(face, FT_UInt(m_FontSize), 0) == 0)
        {
            const float ppem = float(face->size->metrics.y_ppem);
            // Font units become pixels: an ascender of 1600 in an em of 2000 at 20 pixels per em
            // gives 1600 x 20 / 2000 = 16.
            m_Ascent = float(face->ascender) * ppem / float(face->units_per_EM);
            m_LineSpacing = float(face->height) * ppem / float(face->units_per_EM);
        }
    }
}

FT_Face Font::FindFace(const FontFaceKey& key)
{
    auto own = m_FaceCache.find(key);
    if (own != m_FaceCache.end())
        return own->second;
    // Only faces the fallback fonts have already opened are considered; nothing is loaded into
    // them. Such a face stays owned by the fallback font and is not entered in this font's cache,
    // so it must not be kept beyond that font's ReleaseFaces.
    for (const PPtr<Font>& fallback : m_FallbackFonts)
    {
        Font* font = fallback;
        if (font == nullptr || font == this)
            continue;
        auto it = font->m_FaceCache.find(key);
        if (it != font->m_FaceCache.end())
            return it->second;
    }
    return LookupSystemFace(key);
}

// Opens a system face for this font in two stages: the shared cache turns the key into a file and
// face number, then the face is opened from there. Only on a cache miss is the platform asked and
// the file it names enumerated.
FT_Face Font::LookupSystemFace(const FontFaceKey& key)
{
    CreateLibrary();
    if (g_Library == nullptr || key.name.empty())
        return nullptr;
    SystemFontCache& cache = SystemFonts();
    std::string path;
    int index = 0;
    auto cached = cache.find(key);
    if (cached != cache.end() && cached->second.index != -1)
    {
        path = cached->second.path;
        index = cached->second.index;
    }
    else
    {
        if (cached != cache.end())
            path = cached->second.path;
        else
        {
            ++g_LookupCounts.pathQueries;
            path = GetSystemFontPath(key.name.c_str(), (key.style & 1) != 0, (key.style & 2) != 0);
        }
        // A file already enumerated has registered all its usable faces, so a key still unknown is
        // not in it. The empty path stored here makes later lookups fail at the path check below
        // without asking the platform again.
        if (path.empty() || g_EnumeratedPaths->count(path) != 0)
        {
            cache[key] = SystemFontLocation{std::string(), 0};
            return nullptr;
        }
        // Register every scalable face of the file once.
        static const char* const kStyleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
        ++g_LookupCounts.filesEnumerated;
        // One is only a starting guess that lets the first face open; that face then tells the
        // real count, so every face of a collection file is visited.
        FT_Long faceCount = 1;
        for (FT_Long i = 0; i < faceCount; ++i)
        {
            FT_Face probe = nullptr;
            if (FT_New_Face(g_Library, path.c_str(), i, &probe) != 0)
                break;
            faceCount = probe->num_faces;
            if ((probe->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && probe->family_name != nullptr)
            {
                const FontFaceKey probeKey(probe->family_name, FaceStyle(probe));
                auto it = cache.find(probeKey);
                // Several faces can share a key, as "Light" and "Regular" both have style 0. The
                // first one seen takes the key, and a later one replaces it only when its style
                // name is the plain one for those bits, so "Regular" wins in either order.
                if (it == cache.end())
                    cache[probeKey] = SystemFontLocation{path, int(i)};
                else if (!(it->second.path == path && it->second.index == int(i)) && probe->style_name != nullptr &&
                         std::string(probe->style_name) == kStyleNames[probeKey.style])
                    it->second = SystemFontLocation{path, int(i)};
            }
            // Only the location is kept from a probe; the face actually wanted is opened anew
            // below.
            FT_Done_Face(probe);
        }
        // Recorded even when a face failed to open, so that a damaged file is not enumerated
        // again.
        g_EnumeratedPaths->insert(path);
        cached = cache.find(key);
        if (cached == cache.end() || cached->second.index == -1)
            return nullptr;
        path = cached->second.path;
        index = cached->second.index;
    }
    if (path.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(g_Library, path.c_str(), index, &face) != 0)
        return nullptr;
    auto previous = m_FaceCache.find(key);
    if (previous != m_FaceCache.end())
        FT_Done_Face(previous->second);
    // The cache owns the face from here on, and ReleaseFaces frees it. Another font that looks up
    // the same key itself opens its own copy.
    m_FaceCache[key] = face;
    return face;
}

FT_Face Font::FindFaceForCharacterByName(const std::string& name, int style, unsigned int character)
{
    FT_Face face = FindFace(FontFaceKey(name, style));
    if (HasGlyph(face, character))
        return face;
    // Falls back straight to the regular face: style 3 tries 3 and then 0, never bold or italic
    // alone. RenderGlyph then imitates the missing style.
    if (style != 0)
    {
        face = FindFace(FontFaceKey(name, 0));
        if (HasGlyph(face, character))
            return face;
    }
    return nullptr;
}

// Listed names come before the fallback names, and their order decides which face wins. Null means
// that none of them has the character, whereupon RenderGlyph turns to the built-in font.
FT_Face Font::FindFaceForCharacter(int style, unsigned int character)
{
    for (const std::string& name : m_FontNames)
    {
        if (FT_Face face = FindFaceForCharacterByName(name, style, character))
            return face;
        // "Family Bold Italic" names a style of "Family".
        std::string base = name;
        int baseStyle = style;
        size_t at = base.find(" Bold");
        if (at != std::string::npos)
        {
            base.erase(at, 5);
            baseStyle |= 1;
        }
        at = base.find(" Italic");
        if (at != std::string::npos)
        {
            base.erase(at, 7);
            baseStyle |= 2;
        }
        // "Arial Bold Italic" with style 0 is tried first as written, then as "Arial" with style
        // 3. A name without such words is not searched a second time.
        if (base != name)
            if (FT_Face face = FindFaceForCharacterByName(base, baseStyle, character))
                return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceForCharacterByName(name, style, character))
            return face;
    return nullptr;
}

bool Font::RenderGlyph(unsigned int character, int size, int style, RenderedGlyph& glyph)
{
    CreateLibrary();
    if (g_Library == nullptr)
        return false;
    // A size of 0 or less (from a tag or from data) is the font's own; a
    // glyph no font texture could hold is not rendered at all.
    if (size <= 0)
        size = m_FontSize;
    // Checked again after the substitution, because m_FontSize may itself be zero or too large.
    if (size <= 0 || size > kMaxTextureSize)
        return false;
    FT_Face face = FindFaceForCharacter(style, character);
    if (face == nullptr)
    {
        // The built-in font is the last resort.
        BuiltinResourceTable& builtins = GetBuiltinResourceTable();
        if (builtins.FindInstanceID(Font::kClassID, "Arial.ttf") != 0)
            if (Font* builtin = builtins.GetResource<Font>("Arial.ttf"); builtin != nullptr && builtin != this)
                face = builtin->FindFaceForCharacter(style, character);
    }
    if (face == nullptr)
        return false;

    FT_Matrix matrix;
    // The matrix is in 16.16 fixed point: 0x14000 widens the outline by 1.25 to imitate bold, and
    // 0x4000 leans it by 0.25, moving a point 8 pixels up by 2 to the right. A face that already
    // has the style is left alone.
    matrix.xx = ((style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) ? 0x14000 : 0x10000;
    matrix.xy = ((style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // Set for each glyph, even as identity, because the face is shared and keeps the transform of
    // the previous glyph. It must precede FT_Load_Glyph, which applies it.
    FT_Set_Transform(face, &matrix, nullptr);
    // The font's own file failing here is its damage (a system font's
    // errors are the system's).
    const bool own = std::find(m_OwnFaces.begin(), m_OwnFaces.end(), face) != m_OwnFaces.end();
    const auto failed = [&](const char* step, FT_Error error) {
        if (own)
            ReportUnreadableFontData(std::string(step) + " of U+" + HexCode(character) + " gave FreeType error " +
                                     std::to_string(error));
        return false;
    };
    // Sizes are in 1/64 point, so 16 becomes 1024. At 72 dpi one point is one pixel, which makes
    // the size a pixel size.
    if (const FT_Error error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72))
        return failed("the size", error);

    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;
    const FT_Int32 loadFlags = LoadFlagsForMode(m_FontRenderingMode);
    if (const FT_Error error = FT_Load_Glyph(face, glyphIndex, loadFlags))
        return failed("the outline", error);
    FT_GlyphSlot slot = face->glyph;
    // An embedded bitmap arrives already rasterised; only outlines need rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        if (const FT_Error error = FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)))
            return failed("the rendering", error);

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ConvertBitmapReady)
        {
            FT_Bitmap_New(&g_ConvertBitmap);
            g_ConvertBitmapReady = true;
        }
        // Gives one byte per pixel with rows padded to 4 bytes, so a glyph 5 wide has a pitch of
        // 8. A mono bitmap yields only the values 0 and 1, which would be nearly invisible as
        // coverage until they are spread to 0 and 255.
        if (FT_Bitmap_Convert(g_Library, bitmap, &g_ConvertBitmap, 4) != 0)
            return false;
        bitmap = &g_ConvertBitmap;
        // The whole buffer is expanded, padding included. The pitch is negative for a bitmap
        // stored bottom-up, hence the absolute value.
        ExpandGreyLevels(g_ConvertBitmap.buffer, size_t(g_ConvertBitmap.rows) * size_t(std::abs(g_ConvertBitmap.pitch)),
                         g_ConvertBitmap.num_grays);
    }

    glyph.width = int(bitmap->width);
    glyph.rows = int(bitmap->rows);
    glyph.pitch = bitmap->pitch;
    // A glyph whose top is 12 above the baseline, with an ascent of 16 and 14 rows, gets y = 12 -
    // 16 = -4 and height -14.
    glyph.rect = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - m_Ascent, float(glyph.width),
                       -float(glyph.rows));
    // The advance is in 1/64 pixel and is rounded to the nearest whole one: 590 / 64 = 9.2 gives
    // 9, 608 / 64 = 9.5 gives 10.
    glyph.advance = int(std::floor(float(slot->advance.x) / 64.0f + 0.5f));
    // A blank glyph such as a space still succeeds and has an advance, but its pixels are null, so
    // callers must test the pointer before copying.
    glyph.pixels = (glyph.width * glyph.rows != 0 && bitmap->buffer != nullptr) ? bitmap->buffer : nullptr;
    return true;
}
