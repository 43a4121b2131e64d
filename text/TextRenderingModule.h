#pragma once
#include "core/memory/DynamicArray.h"
#include "text/ITextRendering.h"
#include <string>

class Mesh;

// One cached text layout: everything that shapes it (the key), its bounds,
// its cursor positions and the mesh made from it. Entries are owned by the
// text-mesh cache.
struct TextMeshCacheEntry
{
    TextMeshCacheEntry();
    ~TextMeshCacheEntry();
    TextMeshCacheEntry(const TextMeshCacheEntry&) = delete;
    TextMeshCacheEntry& operator=(const TextMeshCacheEntry&) = delete;

    // The generated mesh (null before generation or once destroyed).
    Mesh* GetMesh() const;

    int meshID = 0;
    int font = 0;  // instance ID
    Rectf bounds = Rectf(0, 0, 0, 0);
    int anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    int alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    int size = 0;   // dynamic fonts only
    int style = 0;  // dynamic fonts only
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    std::u16string text;
    // One per character laid out plus one, in layout space.
    dynamic_array<Vector2f> cursorPositions;
    int lastUse = 0;
};

// The text rendering module: the text-mesh cache behind the ITextRendering
// operations. Main thread only.
class TextRenderingModule : public ITextRendering
{
public:
    TextMeshCacheEntry* GetTextMesh(const char16_t* text, int length, Font* font, int anchor, int alignment,
                                    bool richText, bool pixelCorrect, ColorRGBA32 color, int size, float wrapWidth,
                                    float tabSize, float lineSpacing, int style) override;
    Vector2f GetCursorPosition(const TextMeshCacheEntry& entry, const Rectf& rect, int index,
                               Vector2f* layoutPosition) override;
    int GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const Rectf& rect, Vector2f point) override;
    void FlushTextMeshCache() override;
    int GetCharacterIndexAtWidth(Font* font, const char16_t* characters, int count, int size, int style,
                                 float width) override;
};

// The cache itself, reachable without the module (the font's texture rebuild
// and the text components use it directly).
TextMeshCacheEntry* GetCachedTextMesh(const char16_t* text, int length, Font* font, int anchor, int alignment,
                                      bool richText, bool pixelCorrect, ColorRGBA32 color, int size, float wrapWidth,
                                      float tabSize, float lineSpacing, int style);
// Destroys every entry and its mesh.
void FlushTextMeshCache();
// Destroys the entries last asked for more than 5 frames before the current
// frame, keeping the order of the rest.
void MaintainTextMeshCache();
// The number of cached entries.
int GetTextMeshCacheSize();

// The frame number the cache and the font textures stamp their uses with
// (the time manager's frame count, 0 without one).
int GetTextFrameCount();

// The built-in font "Arial.ttf" of the built-in resources, looked up once
// and kept while it lives; null when there is none.
Font* GetBuiltinFont();
// Forgets the kept built-in font (class clean-up).
void ForgetBuiltinFont();

// The module's start-up (creates the module, stores it in the interface
// record, hooks the cache flush into the level tear-down and the device
// resource callbacks) and shut-down (undoes all of it and flushes the cache).
// The player loop's cache maintenance is hooked in by the caller.
namespace TextRenderingModuleCallbacks
{
void Startup();
void Shutdown();
void Empty();
} // namespace TextRenderingModuleCallbacks
