/*
 * Keeps laid-out strings as ready-made meshes, keyed by what shapes the layout, and answers cursor
 * queries from the stored layout. A request normalises its font, size, style and alignment,
 * searches the entries one by one, and on a miss generates a new entry whose mesh is found again
 * through its instance ID. A hit stamps the entry with the current frame, and maintenance drops
 * entries whose stamp is too old. Cursor queries apply the anchor offset when asked, so one layout
 * serves different rectangles. Startup ties flushes to scene unload and device callbacks; Shutdown
 * unhooks them before it frees the module and the entries.
 */
#include "text/TextRenderingModule.h"
#include "core/log/LogOutput.h"
#include "core/math/AABB.h"
#include "core/math/FloatConversion.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/ModuleInterfaces.h"
#include "files/BuiltinResources.h"
#include "gfx/device/GfxDeviceCallbacks.h"
#include "render/mesh/Mesh.h"
#include "scene/ClassIDs.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "text/Font.h"
#include "text/TextMeshGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const int kCacheLifetimeFrames = 5;
const int kOwnedMeshHideFlags = 61;
// One past the last real anchor (8). In a lookup it matches entries whatever their anchor and
// alignment.
const int kAnyAnchor = 9;
// One past kRight. It asks for the alignment to be derived from the anchor's column.
const int kAnchorColumnAlignment = 3;

// The cache: owned entries in creation order.
struct TextMeshCache
{
    dynamic_array<TextMeshCacheEntry*> entries{kMemFont};
};
// Created by the first lookup. Flushing, maintenance and the size query use Get() instead, so they
// leave an unused cache uncreated.
LazyStaticObject<TextMeshCache> s_Cache(kMemFont, "Text", "TextMeshCache", kLazyCreateOnFirstUse);

// An instance ID rather than a pointer, so a font destroyed elsewhere shows up as a failed lookup.
// 0 means none is kept.
int s_BuiltinFontID = 0;

TextMeshCache& Cache() { return *s_Cache.GetOrCreate(); }

void DestroyEntry(TextMeshCacheEntry* entry) { QuarnDelete(entry, kMemFont); }

// The cheap comparisons come before the text. Floats must match exactly, and size, style and
// alignment must already be normalised as GetCachedTextMesh does, or equal requests miss.
bool SameKey(const TextMeshCacheEntry& e, const char16_t* text, int length, int fontID, int anchor, int alignment,
             bool richText, bool pixelCorrect, ColorRGBA32 color, int size, float wrapWidth, float tabSize,
             float lineSpacing, int style)
{
    if (e.font != fontID)
        return false;
    if (anchor != kAnyAnchor && (e.anchor != anchor || e.alignment != alignment))
        return false;
    if (e.wrapWidth != wrapWidth || e.tabSize != tabSize || e.lineSpacing != lineSpacing)
        return false;
    // Lengths are compared first, so memcmp stays inside both buffers; an empty text never reaches
    // it, which lets the pointer be null.
    if (int(e.text.size()) != length || (length > 0 && std::memcmp(e.text.data(), text, sizeof(char16_t) * length) != 0))
        return false;
    return e.size == size && e.style == style && e.richText == richText && e.pixelCorrect == pixelCorrect &&
           e.color == color;
}

// Lays the entry's text out and builds its mesh: position, colour and the
// first texture coordinate; one sub-mesh per material.
void GenerateEntry(TextMeshCacheEntry& entry, Font* font)
{
    const int length = int(entry.text.size());
    // Scratch of this call only: the thread's temporary allocator serves it.
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    // Four vertices per UTF-16 unit plus four for the final newline's quad: a text of 3 units
    // needs 16.
    vertices.resize_uninitialized(size_t(4 * length + 4));

    Mesh* mesh = entry.GetMesh();
    if (mesh == nullptr)
    {
        mesh = CreateMeshFromCode(kMemBaseObject, 4);
        // The entry then stays without a mesh, and the caller still caches it.
        if (mesh == nullptr)
            return;
        mesh->SetHideFlags(kOwnedMeshHideFlags);
        entry.meshID = mesh->GetInstanceID();
    }
    // Without a font the entry keeps an empty mesh, zero bounds and no cursor positions. It is
    // cached under font ID 0, so the same request does not build it again.
    if (font == nullptr)
        return;

    TextMeshGenerator::Settings settings;
    // Points into the entry's own string, which must not change while the generator lives.
    settings.text = entry.text.data();
    settings.length = length;
    settings.font = font;
    settings.color = entry.color;
    settings.fontSize = entry.size;
    settings.widthLimit = entry.wrapWidth;
    settings.heightLimit = 3.4028235e38f;
    settings.richText = entry.richText;
    settings.style = entry.style;
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = entry.lineSpacing;
    settings.sizeRatio = 1.0f;
    settings.alignment = entry.alignment;
    // Stored tab sizes are outside data: huge and NaN ones give defined,
    // clamped widths.
    settings.tabSize = ClampedFloatToInt(entry.tabSize);
    settings.pixelCorrect = entry.pixelCorrect;
    settings.keepGoing = false;
    // The generator writes straight into the local buffer, which is declared before it and so
    // outlives it.
    settings.vertices = vertices.data();
    settings.vertexCapacity = int(vertices.size());
    settings.scratchLabel = kMemTempAlloc;
    TextMeshGenerator generator(settings);
    generator.Prepare();
    generator.Generate();
    entry.bounds = generator.GetBounds();
    // Copied because the generator's arrays use temporary memory and end with this call, while
    // cursor queries come later.
    entry.cursorPositions.assign(generator.GetCursorPositions().begin(), generator.GetCursorPositions().end());

    const uint32_t count = uint32_t(generator.GetVertexCount());
    const uint32_t channels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Index lists are dropped before the vertices are resized and set again once the new vertices
    // are written, so none refers to vertices that are not there yet.
    mesh->SetSubMeshCount(0, false);
    mesh->ResizeVertices(count, channels);
    const VertexData& data = mesh->GetVertexData();
    ChannelIterator position = data.MakeChannelIterator(kShaderChannelVertex, 0);
    ChannelIterator colour = data.MakeChannelIterator(kShaderChannelColor, 0);
    ChannelIterator uv = data.MakeChannelIterator(kShaderChannelTexCoord0, 0);
    // Copied channel by channel because the mesh has its own strides, not the 60-byte layout of
    // TextVertex. The normal, uv1 and tangent must not be read here: the buffer was left
    // uninitialised and the generator does not write them.
    for (uint32_t v = 0; v < count; ++v)
    {
        const TextVertex& vertex = vertices[v];
        std::memcpy(position.pointer + v * position.stride, &vertex.position, sizeof(Vector3f));
        std::memcpy(colour.pointer + v * colour.stride, &vertex.color, sizeof(ColorRGBA32));
        std::memcpy(uv.pointer + v * uv.stride, &vertex.uv0, sizeof(Vector2f));
    }
    mesh->SetSubMeshCount(generator.GetMaterialCount(), false);
    for (int i = 0; i < generator.GetMaterialCount(); ++i)
    {
        const dynamic_array<uint16_t>& indices = generator.GetIndices(i);
        // An empty list is skipped but its sub-mesh remains, so sub-mesh i still belongs to
        // material i.
        if (!indices.empty())
            mesh->SetTriangles(indices.data(), uint32_t(indices.size()), i);
    }
    const Rectf& b = entry.bounds;
    // The box takes a centre and half sizes: bounds of (-50, 0, 100, 20) give centre (0, 10) and
    // half sizes (50, 10), flat in z.
    mesh->SetBounds(AABB(Vector3f(b.x + b.width / 2, b.y + b.height / 2, 0), Vector3f(b.width / 2, b.height / 2, 0)));
    mesh->SetChannelsDirty(channels, true);
}

void FlushCacheCallback() { FlushTextMeshCache(); }
void ResetFontTexturesCallback() { Font::ResetAllFontTextures(); }

TextRenderingModule* s_Module = nullptr;
} // namespace

// Entries --------------------------------------------------------------------

TextMeshCacheEntry::TextMeshCacheEntry() : cursorPositions(kMemFont) {}

// The mesh is looked up by ID, so one already destroyed elsewhere is not destroyed twice.
TextMeshCacheEntry::~TextMeshCacheEntry()
{
    if (Mesh* mesh = GetMesh())
        DestroySingleObject(mesh);
}

// The class check guards the cast in case the ID belongs to an object of another class.
Mesh* TextMeshCacheEntry::GetMesh() const
{
    Object* object = FindObjectInInstanceIDMap(meshID);
    return object != nullptr && object->IsDerivedFromClassID(ClassID::Mesh) ? static_cast<Mesh*>(object) : nullptr;
}

// The cache ------------------------------------------------------------------

int GetTextFrameCount()
{
    Object* manager = GetManagerPtrFromTable(kTimeManagerSlot);
    return manager != nullptr ? static_cast<TimeManager*>(manager)->GetFrameCount() : 0;
}

// The kept ID is checked on each call. If its font is gone the resource is looked up again, and a
// failed lookup stores 0 so that the next call retries.
Font* GetBuiltinFont()
{
    Object* kept = FindObjectInInstanceIDMap(s_BuiltinFontID);
    if (kept != nullptr && kept->IsDerivedFromClassID(ClassID::Font))
        return static_cast<Font*>(kept);
    Font* builtin = GetBuiltinResourceTable().GetResource<Font>("Arial.ttf");
    s_BuiltinFontID = builtin != nullptr ? builtin->GetInstanceID() : 0;
    return builtin;
}

void ForgetBuiltinFont() { s_BuiltinFontID = 0; }

// The returned entry stays owned by the cache. The pointer is good only until a flush or until
// maintenance drops the entry, so callers should ask again rather than keep it.
TextMeshCacheEntry* GetCachedTextMesh(const char16_t* text, int length, Font* font, int anchor, int alignment,
                                      bool richText, bool pixelCorrect, ColorRGBA32 color, int size, float wrapWidth,
                                      float tabSize, float lineSpacing, int style)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    // Remembered before size and style are cleared, because the warning further down needs to know
    // what was asked for.
    const bool overridden = size != 0 || style != 0;
    // Clearing both lets requests that differ only in size or style share one entry when the font
    // cannot honour them.
    if (font == nullptr || !font->IsDynamic())
    {
        size = 0;
        style = 0;
    }
    // Anchors count along rows of three, so the remainder is the column: anchor 5 gives 2, right,
    // and anchor 4 gives 1, centre. This must precede the search, since the key holds the resolved
    // alignment.
    if (alignment == kAnchorColumnAlignment)
        alignment = (anchor == kAnyAnchor ? 0 : anchor) % 3;
    const int fontID = font != nullptr ? font->GetInstanceID() : 0;
    const int frame = GetTextFrameCount();

    TextMeshCache& cache = Cache();
    for (TextMeshCacheEntry* entry : cache.entries)
    {
        if (SameKey(*entry, text, length, fontID, anchor, alignment, richText, pixelCorrect, color, size, wrapWidth,
                    tabSize, lineSpacing, style))
        {
            entry->lastUse = frame;
            return entry;
        }
    }

    // Reached only on a miss, so a text drawn every frame does not repeat the warning while its
    // entry is cached.
    if (font != nullptr && !font->IsDynamic() && overridden)
        ReportError(LogModeWarning, __LINE__, "Font size and style overrides are only supported for dynamic fonts.");
    TextMeshCacheEntry* entry = QuarnNew<TextMeshCacheEntry>(kMemFont);
    entry->font = fontID;
    // Stored as a real anchor, because the cursor queries later pass it to CalcTextAnchorOffset.
    entry->anchor = anchor == kAnyAnchor ? 0 : anchor;
    entry->alignment = alignment;
    entry->pixelCorrect = pixelCorrect;
    entry->wrapWidth = wrapWidth;
    entry->lineSpacing = lineSpacing;
    entry->tabSize = tabSize;
    entry->richText = richText;
    entry->size = size;
    entry->style = style;
    entry->color = color;
    entry->text.assign(text, text + length);
    GenerateEntry(*entry, font);
    entry->lastUse = frame;
    // Added only after generation, so a flush triggered during the layout cannot destroy the entry
    // being built.
    cache.entries.push_back(entry);
    return entry;
}

void FlushTextMeshCache()
{
    TextMeshCache* cache = s_Cache.Get();
    if (cache == nullptr)
        return;
    // Taken out first: destroying a mesh may come back here.
    dynamic_array<TextMeshCacheEntry*> entries(kMemFont);
    // The swap leaves a valid, empty cache, so a nested flush finds nothing to delete a second
    // time.
    entries.swap(cache->entries);
    for (TextMeshCacheEntry* entry : entries)
        DestroyEntry(entry);
}

void MaintainTextMeshCache()
{
    TextMeshCache* cache = s_Cache.Get();
    if (cache == nullptr)
        return;
    const int frame = GetTextFrameCount();
    dynamic_array<TextMeshCacheEntry*>& entries = cache->entries;
    // Walks backwards so that erasing an entry shifts only those already visited.
    for (size_t i = entries.size(); i-- > 0;)
    {
        // An entry stamped in frame 10 survives frame 15 (difference 5) and goes in frame 16.
        if (frame - entries[i]->lastUse > kCacheLifetimeFrames)
        {
            TextMeshCacheEntry* entry = entries[i];
            entries.erase(entries.begin() + i);
            DestroyEntry(entry);
        }
    }
}

int GetTextMeshCacheSize()
{
    TextMeshCache* cache = s_Cache.Get();
    return cache != nullptr ? int(cache->entries.size()) : 0;
}

// The module -----------------------------------------------------------------

TextMeshCacheEntry* TextRenderingModule::GetTextMesh(const char16_t* text, int length, Font* font, int anchor,
                                                     int alignment, bool richText, bool pixelCorrect,
                                                     ColorRGBA32 color, int size, float wrapWidth, float tabSize,
                                                     float lineSpacing, int style)
{
    return GetCachedTextMesh(text, length, font, anchor, alignment, richText, pixelCorrect, color, size, wrapWidth,
                             tabSize, lineSpacing, style);
}

Vector2f TextRenderingModule::GetCursorPosition(const TextMeshCacheEntry& entry, const Rectf& rect, int index,
                                                Vector2f* layoutPosition)
{
    // Indices are clamped: negative ones to the start, those past the text to the position after
    // its last character.
    if (index < 0)
        index = 0;
    else
    {
        index = std::min(index, int(entry.text.size()));
        // Index 16382 gives 65532 and passes; 16383 gives 65536 and is brought back to 16382, the
        // generator's limit.
        if (4 * index + 4 > 65535)
            index = TextMeshGenerator::kMaxCharacters;
    }
    Vector2f position(0, 0);
    // An entry generated without a font has no positions and answers with the origin. The second
    // clamp covers layouts with fewer positions than the text has characters.
    if (!entry.cursorPositions.empty())
        position = entry.cursorPositions[std::min<size_t>(size_t(index), entry.cursorPositions.size() - 1)];
    // Handed out before the anchor offset is added, so it does not depend on the rectangle.
    if (layoutPosition != nullptr)
        *layoutPosition = position;
    const Vector2f offset = CalcTextAnchorOffset(entry.anchor, entry.pixelCorrect, entry.bounds.height, rect);
    return Vector2f(position.x + offset.x, position.y + offset.y);
}

// Moves the point into layout space and runs a binary search over the cursor positions, which
// relies on their text order: line by line downward, and left to right within a line.
int TextRenderingModule::GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const Rectf& rect, Vector2f point)
{
    const Vector2f offset = CalcTextAnchorOffset(entry.anchor, entry.pixelCorrect, entry.bounds.height, rect);
    const Vector2f q(point.x - offset.x, point.y - offset.y);

    float lineHeight = 0.0f;
    Object* fontObject = FindObjectInInstanceIDMap(entry.font);
    if (fontObject != nullptr && fontObject->IsDerivedFromClassID(ClassID::Font))
    {
        const Font& font = *static_cast<Font*>(fontObject);
        // Scales the font's spacing to the entry's size: spacing 18 at font size 16 becomes 36 at
        // size 32. Size 0 means the font's own size, and a font size of 0 would otherwise divide
        // by zero.
        lineHeight = entry.size != 0 && font.m_FontSize != 0 ? entry.size * font.m_LineSpacing / font.m_FontSize
                                                             : font.m_LineSpacing;
        if (entry.pixelCorrect)
            lineHeight = std::floor(lineHeight + 0.5f);
    }

    const dynamic_array<Vector2f>& positions = entry.cursorPositions;
    const int count = int(positions.size());
    int low = 0;
    int high = count - 1;
    while (low <= high)
    {
        const int m = (low + high) / 2;
        const Vector2f& p = positions[m];
        // A position matches vertically when its y is at most the point's and less than one line
        // height above it: with y 20 and height 10, points from 20 up to but not including 30.
        if (p.y <= q.y - lineHeight)
            low = m + 1;
        else if (p.y > q.y)
            high = m - 1;
        else
        {
            const Vector2f& next = m + 1 < count ? positions[m + 1] : p;
            const Vector2f& previous = m > 0 ? positions[m - 1] : positions[0];
            // A position owns the span between the midpoints to its neighbours. Where the
            // neighbour lies on another line, 10000 stands in for it, so x 100 at a line's end
            // reaches right to 5050 and catches clicks beyond the text.
            const float right = next.y == p.y ? (p.x + next.x) / 2 : (p.x + 10000.0f) / 2;
            const float left = previous.y == p.y ? (p.x + previous.x) / 2 : (p.x - 10000.0f) / 2;
            if (q.x > right)
                low = m + 1;
            else if (q.x < left)
                high = m - 1;
            else
                return m;
        }
    }
    // Without an exact match, high is the last position before the point. It is -1 for a point
    // before the first position or an empty list, hence the clamp to 0.
    return std::max(high, 0);
}

// The leading :: picks the free function; without it the method would call itself endlessly.
void TextRenderingModule::FlushTextMeshCache() { ::FlushTextMeshCache(); }

int TextRenderingModule::GetCharacterIndexAtWidth(Font* font, const char16_t* characters, int count, int size,
                                                  int style, float width)
{
    // Nothing can be measured without a font, so the whole count is returned; the built-in font is
    // not substituted here.
    if (font == nullptr)
        return count;
    return font->GetCharacterIndexAtWidth(characters, count, size, style, width);
}

namespace TextRenderingModuleCallbacks
{
void Startup()
{
    // A second call must not replace the module or register the callbacks twice.
    if (s_Module != nullptr)
        return;
    s_Module = QuarnNew<TextRenderingModule>(kMemFont);
    SetITextRendering(s_Module);
    GlobalCallbacks::Get().didUnloadScene.Register(&FlushCacheCallback);
    // Font textures are reset when device resources are reset, and the cached meshes are flushed
    // once they are rebuilt, so later requests lay their text out again.
    GetGfxDeviceResourceResetCallbacks().Register(&ResetFontTexturesCallback);
    GetGfxDeviceResourceRebuiltCallbacks().Register(&FlushCacheCallback);
}

void Shutdown()
{
    // The callbacks go first, so none can fire during the teardown. The flush still works after
    // the module is deleted because the cache does not belong to it.
    GlobalCallbacks::Get().didUnloadScene.Unregister(&FlushCacheCallback);
    GetGfxDeviceResourceResetCallbacks().Unregister(&ResetFontTexturesCallback);
    GetGfxDeviceResourceRebuiltCallbacks().Unregister(&FlushCacheCallback);
    if (s_Module != nullptr)
        QuarnDelete(s_Module, kMemFont);
    s_Module = nullptr;
    SetITextRendering(nullptr);
    FlushTextMeshCache();
    ForgetBuiltinFont();
}

void Empty() {}
} // namespace TextRenderingModuleCallbacks
