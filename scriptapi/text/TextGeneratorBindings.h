#pragma once
// QuarnEngine.TextGenerator: the managed handle on the engine's interface
// text generator. It keeps the last string and settings so that asking again
// for the same layout costs no new layout, and fills lists of UIVertex,
// UICharInfo and UILineInfo from the engine's arrays on demand.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/UIVertex.h"
#include "scriptapi/text/FontBindings.h"
#include <cstddef>

namespace QuarnEngine
{
// The settings of one layout.
struct TextGenerationOptions
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Colours equal as 8-bit RGBA, floats and vectors approximately equal,
    // everything else exactly; the font last, as engine objects compare.
    bool Equals(TextGenerationOptions other) const;
};

struct TextGenerator : mrt::Object
{
    void* m_Ptr; // the engine generator
    mrt::String* m_LastString;
    TextGenerationOptions m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    mrt::corlib::List<UIVertex>* m_Verts;
    mrt::corlib::List<UICharInfo>* m_Characters;
    mrt::corlib::List<UILineInfo>* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    // Capacity 50 characters.
    void Constructor();
    // Lists for (capacity + 1) × 4 vertices, capacity + 1 characters and 20
    // lines, then the engine generator.
    void ConstructorWithCapacity(int32_t capacity);
    void Finalize();
    void Dispose();

    // Lays out only when the string or the settings changed since the last
    // layout; answers whether the layout is valid.
    bool Populate(mrt::String* str, TextGenerationOptions settings);
    float GetPreferredWidth(mrt::String* str, TextGenerationOptions settings);
    float GetPreferredHeight(mrt::String* str, TextGenerationOptions settings);
    void Invalidate() { m_HasGenerated = false; }

    mrt::corlib::List<UIVertex>* get_verts();
    mrt::corlib::List<UICharInfo>* get_characters();
    mrt::corlib::List<UILineInfo>* get_lines();
    void GetVertices(mrt::corlib::List<UIVertex>* vertices) { GetVerticesInternal(vertices); }
    void GetCharacters(mrt::corlib::List<UICharInfo>* characters) { GetCharactersInternal(characters); }
    void GetLines(mrt::corlib::List<UILineInfo>* lines) { GetLinesInternal(lines); }
    int32_t get_characterCountVisible();

    Rect get_rectExtents();
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_fontSizeUsedForBestFit();
    mrt::ArrayOf<UIVertex>* GetVerticesArray();
    mrt::ArrayOf<UICharInfo>* GetCharactersArray();
    mrt::ArrayOf<UILineInfo>* GetLinesArray();

private:
    void Init();
    void Dispose_cpp();
    bool PopulateInternal(mrt::String* str, TextGenerationOptions settings);
    void INTERNAL_get_rectExtents(Rect* value);
    void GetVerticesInternal(mrt::Object* list);
    void GetCharactersInternal(mrt::Object* list);
    void GetLinesInternal(mrt::Object* list);
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(TextGenerator, m_Ptr) == 16, "the engine generator's address is the first instance field");
#pragma GCC diagnostic pop

// The two warnings of the settings check for fonts that are not dynamic.
extern const char* const kTextGeneratorSizeStyleWarning;
extern const char* const kTextGeneratorBestFitWarning;
} // namespace QuarnEngine

#define QUARN_TEXT_GENERATOR_INTERNAL_CALLS(X)                                                                         \
    X(TextGenerator_Init, "QuarnEngine.TextGenerator::Init()")                                                         \
    X(TextGenerator_Dispose_cpp, "QuarnEngine.TextGenerator::Dispose_cpp()")                                           \
    X(TextGenerator_INTERNAL_CALL_Populate_Internal_cpp,                                                               \
      "QuarnEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(QuarnEngine.TextGenerator,System.String,"       \
      "QuarnEngine.Font,QuarnEngine.Color&,System.Int32,System.Single,System.Single,QuarnEngine.FontStyle,"           \
      "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"             \
      "QuarnEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean)")               \
    X(TextGenerator_INTERNAL_get_rectExtents, "QuarnEngine.TextGenerator::INTERNAL_get_rectExtents(QuarnEngine.Rect&)") \
    X(TextGenerator_get_vertexCount, "QuarnEngine.TextGenerator::get_vertexCount()")                                   \
    X(TextGenerator_get_characterCount, "QuarnEngine.TextGenerator::get_characterCount()")                             \
    X(TextGenerator_get_lineCount, "QuarnEngine.TextGenerator::get_lineCount()")                                       \
    X(TextGenerator_GetVerticesInternal, "QuarnEngine.TextGenerator::GetVerticesInternal(System.Object)")              \
    X(TextGenerator_GetCharactersInternal, "QuarnEngine.TextGenerator::GetCharactersInternal(System.Object)")          \
    X(TextGenerator_GetLinesInternal, "QuarnEngine.TextGenerator::GetLinesInternal(System.Object)")                    \
    X(TextGenerator_GetVerticesArray, "QuarnEngine.TextGenerator::GetVerticesArray()")                                 \
    X(TextGenerator_GetCharactersArray, "QuarnEngine.TextGenerator::GetCharactersArray()")                             \
    X(TextGenerator_GetLinesArray, "QuarnEngine.TextGenerator::GetLinesArray()")                                       \
    X(TextGenerator_get_fontSizeUsedForBestFit, "QuarnEngine.TextGenerator::get_fontSizeUsedForBestFit()")

namespace icall
{
using QuarnEngine::TextGenerator;
void TextGenerator_Init(TextGenerator* self);
void TextGenerator_Dispose_cpp(TextGenerator* self);
bool TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
    TextGenerator* self, mrt::String* str, QuarnEngine::Font* font, QuarnEngine::Color* color, int32_t fontSize,
    float scaleFactor, float lineSpacing, QuarnEngine::FontStyle style, bool richText, bool resizeTextForBestFit,
    int32_t resizeTextMinSize, int32_t resizeTextMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow,
    bool updateBounds, QuarnEngine::TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY,
    bool generateOutOfBounds);
void TextGenerator_INTERNAL_get_rectExtents(TextGenerator* self, QuarnEngine::Rect* value);
int32_t TextGenerator_get_vertexCount(TextGenerator* self);
int32_t TextGenerator_get_characterCount(TextGenerator* self);
int32_t TextGenerator_get_lineCount(TextGenerator* self);
void TextGenerator_GetVerticesInternal(TextGenerator* self, mrt::Object* list);
void TextGenerator_GetCharactersInternal(TextGenerator* self, mrt::Object* list);
void TextGenerator_GetLinesInternal(TextGenerator* self, mrt::Object* list);
mrt::ArrayOf<QuarnEngine::UIVertex>* TextGenerator_GetVerticesArray(TextGenerator* self);
mrt::ArrayOf<QuarnEngine::UICharInfo>* TextGenerator_GetCharactersArray(TextGenerator* self);
mrt::ArrayOf<QuarnEngine::UILineInfo>* TextGenerator_GetLinesArray(TextGenerator* self);
int32_t TextGenerator_get_fontSizeUsedForBestFit(TextGenerator* self);
} // namespace icall

QUARN_TEXT_GENERATOR_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterTextGeneratorInternalCalls();
