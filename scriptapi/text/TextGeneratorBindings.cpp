// Natives of the text generator, the managed members that call them, and
// their registration.
#include "scriptapi/text/TextGeneratorBindings.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "scriptapi/math/Mathf.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingRuntime.h"
#include "text/Font.h"
#include "text/TextGenerator.h"
#include <algorithm>
#include <cstring>
#include <string>

namespace QE = QuarnEngine;
using EngineTextGenerator = ::TextGenerator;

// FillList and NewArray copy engine records into managed arrays as raw bytes, so each pair must
// have the same size. The asserts compare sizes only: a reordering of fields that keeps the size
// would still compile and mix up the values.
static_assert(sizeof(QE::UIVertex) == sizeof(TextVertex), "UIVertex is the engine's text vertex");
static_assert(sizeof(QE::UICharInfo) == sizeof(EngineTextGenerator::CharacterRecord), "UICharInfo");
static_assert(sizeof(QE::UILineInfo) == sizeof(EngineTextGenerator::LineRecord), "UILineInfo");

namespace
{
// Characters a generator has room for when the script names no capacity. It becomes 51 character
// slots and 204 vertex slots in ConstructorWithCapacity.
const int kDefaultCapacity = 50;
const int kInitialLineCapacity = 20;

// Natives that read or fill the generator come through here. A null wrapper and a wrapper whose
// m_Ptr is null, as after Dispose, raise the same exception, so callers can use the result without
// a check.
EngineTextGenerator* GetRef(QE::TextGenerator* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<EngineTextGenerator*>(self->m_Ptr);
}

// Makes an empty list with room set aside. The backing array is replaced after the constructor has
// run, because the constructor takes no capacity; the list's size is left alone, so the slots are
// room and not elements.
template<class T>
mrt::corlib::List<T>* NewList(int32_t capacity)
{
    auto* list = static_cast<mrt::corlib::List<T>*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<T>>()));
    list->Constructor();
    list->items = mrt::ArrayNewOf<T>(mrt::TypeRefOf<T>().resolve(), capacity);
    return list;
}

// Copies the engine elements to the front of the list's array (a new array
// of exactly their count when the old one is shorter) and sets the size.
template<class T, class Source>
void FillList(mrt::Object* object, const Source* source, int32_t count)
{
    // The list comes from the caller as a plain object and is cast without a type check, so T must
    // match the list that is really passed.
    if (object == nullptr)
        RaiseArgumentException("The results list cannot be null");
    auto* list = static_cast<mrt::corlib::List<T>*>(object);
    // A longer array is kept to save an allocation. With 10 slots and 7 new elements the array
    // stays, the size becomes 7 and the last three slots keep their old contents, out of the
    // list's reach; with 12 new elements an array of 12 is made.
    if (list->items == nullptr || list->items->Length() < count)
        list->items = mrt::ArrayNewOf<T>(mrt::TypeRefOf<T>().resolve(), count);
    // An empty source may have a null data pointer, which memcpy must not be given.
    if (count > 0)
        std::memcpy(list->items->Items(), source, sizeof(T) * size_t(count));
    list->size = count;
    // As in the .NET list, a changed version lets a running enumerator notice that the contents
    // were replaced.
    ++list->version;
}

// Unlike FillList, this makes a new array on each call, so the caller may keep or change it
// without touching the generator's lists. The count is chosen by the caller and must not exceed
// what the source holds.
template<class T, class Source>
mrt::ArrayOf<T>* NewArray(const Source* source, int32_t count)
{
    auto* array = mrt::ArrayNewOf<T>(mrt::TypeRefOf<T>().resolve(), count);
    if (count > 0)
        std::memcpy(array->Items(), source, sizeof(T) * size_t(count));
    return array;
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255. Without the clamp, values outside the range would not fit the byte.
uint8_t ColorByte(float c) { return uint8_t(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f); }

void LogManagedWarning(const char* message) { QE::Debug::LogWarning(mrt::StringNewLen(message, std::strlen(message))); }
} // namespace

namespace icall
{
void TextGenerator_Init(TextGenerator* self) { CreateOwnedNativeValue<EngineTextGenerator>(self); }

// The pointer is cleared before the generator is freed, so a second call
// (Dispose, then the finalizer) frees nothing.
void TextGenerator_Dispose_cpp(TextGenerator* self) { FreeOwnedNativeValue<EngineTextGenerator>(self); }

// Gathers the flat argument list into the engine's Settings and lays out the text at once. The
// managed caller has already dropped the size, style and best fit that a font without dynamic
// glyphs cannot honour; nothing is checked again here.
bool TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
    TextGenerator* self, mrt::String* str, QE::Font* font, QE::Color* color, int32_t fontSize, float scaleFactor,
    float lineSpacing, QE::FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
    int32_t resizeTextMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds,
    QE::TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds)
{
    EngineTextGenerator* generator = GetRef(self);
    // The converted copy must outlive the Populate call below, which receives a pointer into it
    // and its length in bytes.
    const std::string text = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(str));
    EngineTextGenerator::Settings settings;
    settings.color = ColorRGBA32(ColorByte(color->r), ColorByte(color->g), ColorByte(color->b), ColorByte(color->a));
    settings.fontSize = fontSize;
    settings.style = int(style);
    settings.richText = richText;
    settings.bestFit = resizeTextForBestFit;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.minimumSize = resizeTextMinSize;
    settings.maximumSize = resizeTextMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.anchor = int(anchor);
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.keepGoing = generateOutOfBounds;
    // A null script font reaches the engine as a null font instead of raising here.
    generator->Populate(text.data(), text.size(), UnwrapOrNull<::Font>(font), settings);
    return generator->IsValid();
}

void TextGenerator_INTERNAL_get_rectExtents(TextGenerator* self, QE::Rect* value)
{
    // The engine keeps only a width and a height, so the rectangle starts at 0, 0.
    const Vector2f extents = GetRef(self)->GetRectExtents();
    *value = QE::Rect(0, 0, extents.x, extents.y);
}

// The three counts report zero while the generator is not valid, whatever its buffers hold. The
// array getters below rely on this to return empty arrays after a failed layout.
int32_t TextGenerator_get_vertexCount(TextGenerator* self)
{
    EngineTextGenerator* generator = GetRef(self);
    return generator->IsValid() ? generator->GetVertexCount() : 0;
}
int32_t TextGenerator_get_characterCount(TextGenerator* self)
{
    EngineTextGenerator* generator = GetRef(self);
    return generator->IsValid() ? int32_t(generator->GetCharacters().size()) : 0;
}
int32_t TextGenerator_get_lineCount(TextGenerator* self)
{
    EngineTextGenerator* generator = GetRef(self);
    return generator->IsValid() ? int32_t(generator->GetLines().size()) : 0;
}

// The list forms take the length of the engine's own buffer, without the validity test that the
// counts make.
void TextGenerator_GetVerticesInternal(TextGenerator* self, mrt::Object* list)
{
    const dynamic_array<TextVertex>& vertices = GetRef(self)->GetVertices();
    FillList<QE::UIVertex>(list, vertices.data(), int32_t(vertices.size()));
}
void TextGenerator_GetCharactersInternal(TextGenerator* self, mrt::Object* list)
{
    const auto& characters = GetRef(self)->GetCharacters();
    FillList<QE::UICharInfo>(list, characters.data(), int32_t(characters.size()));
}
void TextGenerator_GetLinesInternal(TextGenerator* self, mrt::Object* list)
{
    const auto& lines = GetRef(self)->GetLines();
    FillList<QE::UILineInfo>(list, lines.data(), int32_t(lines.size()));
}

// Copies as many vertices as get_vertexCount reports, so an invalid generator yields an array of
// length zero, not null.
mrt::ArrayOf<QE::UIVertex>* TextGenerator_GetVerticesArray(TextGenerator* self)
{
    return NewArray<QE::UIVertex>(GetRef(self)->GetVertices().data(), TextGenerator_get_vertexCount(self));
}
mrt::ArrayOf<QE::UICharInfo>* TextGenerator_GetCharactersArray(TextGenerator* self)
{
    return NewArray<QE::UICharInfo>(GetRef(self)->GetCharacters().data(), TextGenerator_get_characterCount(self));
}
mrt::ArrayOf<QE::UILineInfo>* TextGenerator_GetLinesArray(TextGenerator* self)
{
    return NewArray<QE::UILineInfo>(GetRef(self)->GetLines().data(), TextGenerator_get_lineCount(self));
}

int32_t TextGenerator_get_fontSizeUsedForBestFit(TextGenerator* self) { return GetRef(self)->GetFontSizeUsedForBestFit(); }
} // namespace icall

namespace QuarnEngine
{
const char* const kTextGeneratorSizeStyleWarning =
    "Font size and style overrides are only supported for dynamic fonts.";
const char* const kTextGeneratorBestFitWarning = "Best fit is only supported for dynamic fonts.";

namespace
{
// Compares with a tolerance, so rounding noise in extents or pivot does not force a new layout.
bool SameVector(Vector2 a, Vector2 b) { return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y); }
// Colours are compared as bytes per channel. Two colours that differ by less than a byte step can
// therefore count as equal, which avoids a new layout for a difference too small to store in a
// vertex colour.
bool SameColor(Color a, Color b)
{
    const Color32 x = Color::op_Implicit_Color32(a);
    const Color32 y = Color::op_Implicit_Color32(b);
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
} // namespace

// Decides whether Populate may reuse its last result, so a new option that affects the layout must
// be added here or a change to it would be ignored. Floats are compared with a tolerance,
// integers, enums and flags exactly, and fonts through the equality operator of Object.
bool TextGenerationOptions::Equals(TextGenerationOptions other) const
{
    return SameColor(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && Mathf::Approximately(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && textAnchor == other.textAnchor &&
           resizeTextForBestFit == other.resizeTextForBestFit && updateBounds == other.updateBounds &&
           horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
           SameVector(generationExtents, other.generationExtents) && SameVector(pivot, other.pivot) &&
           generateOutOfBounds == other.generateOutOfBounds && Object::op_Equality(font, other.font);
}

void TextGenerator::Constructor() { ConstructorWithCapacity(kDefaultCapacity); }

void TextGenerator::ConstructorWithCapacity(int32_t capacity)
{
    // Four vertices per character, with one character more than asked for: a capacity of 50 gives
    // (50 + 1) * 4 = 204 vertices. These are starting sizes only, as FillList makes a larger array
    // when needed.
    m_Verts = NewList<UIVertex>((capacity + 1) * 4);
    m_Characters = NewList<UICharInfo>(capacity + 1);
    m_Lines = NewList<UILineInfo>(kInitialLineCapacity);
    // Creates the engine generator this object owns. Until it has run, GetRef has no pointer to
    // return and raises.
    Init();
}

void TextGenerator::Init() { QUARN_ICALL(TextGenerator_Init)(this); }
void TextGenerator::Dispose_cpp() { QUARN_ICALL(TextGenerator_Dispose_cpp)(this); }
void TextGenerator::Dispose() { Dispose_cpp(); }
// Covers generators that a script never disposed; it takes the same release path as Dispose.
void TextGenerator::Finalize()
{
    FinalizeAfterCleanup(this, [this] { Dispose_cpp(); });
}

// Lays out the text only when something changed. Reading the results afterwards is separate: the
// getters copy them on first use.
bool TextGenerator::Populate(mrt::String* str, TextGenerationOptions settings)
{
    // The flag is needed because the remembered string and settings mean nothing before the first
    // layout. A match returns the remembered outcome even when it was false, so a failed layout is
    // not tried again for the same input.
    if (m_HasGenerated && mrt::corlib::OrdinalEquals(str, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateInternal(str, settings);
}

bool TextGenerator::PopulateInternal(mrt::String* str, TextGenerationOptions settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    // The lists still hold the previous text. Lowering the flags makes the next get_verts,
    // get_characters or get_lines copy again; a flag left up would hand out stale elements.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Stored as requested, before the changes below. For a static font asked for size 24, the size
    // used becomes 0; had that been remembered, the next identical call would compare 24 with 0,
    // lay out again and repeat the warning.
    m_LastSettings = settings;

    // Size, style and best fit need a dynamic font.
    ::Font* font = UnwrapOrNull<::Font>(settings.font);
    // A missing font is treated like a static one. The settings are a copy, so the corrections do
    // not reach the caller's value.
    if (font == nullptr || !font->IsDynamic())
    {
        // A size of 0 with the normal style means no override, so it passes without a warning.
        if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
        {
            LogManagedWarning(kTextGeneratorSizeStyleWarning);
            settings.fontSize = 0;
            settings.fontStyle = FontStyle::Normal;
        }
        // Tested apart from size and style, so one call can log both warnings.
        if (settings.resizeTextForBestFit)
        {
            LogManagedWarning(kTextGeneratorBestFitWarning);
            settings.resizeTextForBestFit = false;
        }
    }
    // The colour goes by address, pointing into this call's copy of the settings. Mind the order:
    // verticalOverflow comes before horizontalOverflow, and as both are plain integers the
    // compiler would not notice a swap.
    m_LastValid = QUARN_ICALL(TextGenerator_INTERNAL_CALL_Populate_Internal_cpp)(
        this, str, settings.font, &settings.color, settings.fontSize, settings.scaleFactor, settings.lineSpacing,
        settings.fontStyle, settings.richText, settings.resizeTextForBestFit, settings.resizeTextMinSize,
        settings.resizeTextMaxSize, settings.verticalOverflow, settings.horizontalOverflow, settings.updateBounds,
        settings.textAnchor, settings.generationExtents.x, settings.generationExtents.y, settings.pivot.x,
        settings.pivot.y, settings.generateOutOfBounds);
    return m_LastValid;
}

// Measures by doing a real layout with both overflow modes set to 1 and bounds updating on, then
// reading the width. The measured layout replaces the generator's current one, so vertices read
// afterwards belong to the measurement until Populate is called again with the display settings.
float TextGenerator::GetPreferredWidth(mrt::String* str, TextGenerationOptions settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().m_Width;
}

// Only the vertical overflow is changed here; the horizontal mode stays as the caller set it, so
// the height is the one for that mode. Like GetPreferredWidth, this replaces the current layout.
float TextGenerator::GetPreferredHeight(mrt::String* str, TextGenerationOptions settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().m_Height;
}

// Copies from the engine on the first read after a layout and returns the same list object each
// time. A caller that keeps the list will see its contents change at the first read after a later
// layout.
mrt::corlib::List<UIVertex>* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVerticesInternal(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}
mrt::corlib::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharactersInternal(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}
// Each of the three lists has its own flag, so reading the lines does not pay for copying vertices
// or characters.
mrt::corlib::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLinesInternal(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

int32_t TextGenerator::get_characterCountVisible()
{
    // Also guards the length read below against a null string, before anything has been laid out.
    if (m_LastString == nullptr || m_LastString->length == 0)
        return 0;
    // Takes four vertices per character and leaves out one final group of four. A string of 5 with
    // 24 vertices gives (24 - 4) / 4 = 5; with 12 vertices it gives 2. No vertices would give -1,
    // which the inner max raises to 0, and the outer min keeps the count within the string.
    return std::min(m_LastString->length, std::max(0, (get_vertexCount() - 4) / 4));
}

Rect TextGenerator::get_rectExtents()
{
    Rect value;
    // The internal call returns the rectangle through a pointer, and this wrapper turns it into a
    // return value for scripts.
    INTERNAL_get_rectExtents(&value);
    return value;
}
void TextGenerator::INTERNAL_get_rectExtents(Rect* value) { QUARN_ICALL(TextGenerator_INTERNAL_get_rectExtents)(this, value); }
// The counts ask the engine each time and are not covered by the cached flags, so they follow the
// latest layout without the lists being read.
int32_t TextGenerator::get_vertexCount() { return QUARN_ICALL(TextGenerator_get_vertexCount)(this); }
int32_t TextGenerator::get_characterCount() { return QUARN_ICALL(TextGenerator_get_characterCount)(this); }
int32_t TextGenerator::get_lineCount() { return QUARN_ICALL(TextGenerator_get_lineCount)(this); }
int32_t TextGenerator::get_fontSizeUsedForBestFit() { return QUARN_ICALL(TextGenerator_get_fontSizeUsedForBestFit)(this); }
void TextGenerator::GetVerticesInternal(mrt::Object* list) { QUARN_ICALL(TextGenerator_GetVerticesInternal)(this, list); }
void TextGenerator::GetCharactersInternal(mrt::Object* list) { QUARN_ICALL(TextGenerator_GetCharactersInternal)(this, list); }
void TextGenerator::GetLinesInternal(mrt::Object* list) { QUARN_ICALL(TextGenerator_GetLinesInternal)(this, list); }
// The array getters bypass the cached lists and their flags: each call copies from the engine
// anew.
mrt::ArrayOf<UIVertex>* TextGenerator::GetVerticesArray() { return QUARN_ICALL(TextGenerator_GetVerticesArray)(this); }
mrt::ArrayOf<UICharInfo>* TextGenerator::GetCharactersArray() { return QUARN_ICALL(TextGenerator_GetCharactersArray)(this); }
mrt::ArrayOf<UILineInfo>* TextGenerator::GetLinesArray() { return QUARN_ICALL(TextGenerator_GetLinesArray)(this); }

// Describes the options to the runtime by name and member. A field added to the struct must be
// listed here before the runtime knows of it.
MRT_VALUETYPE(TextGenerationOptions, kQuarnEngineImage, "QuarnEngine", "TextGenerationOptions")
{
    c.Field("font", &TextGenerationOptions::font);
    c.Field("color", &TextGenerationOptions::color);
    c.Field("fontSize", &TextGenerationOptions::fontSize);
    c.Field("lineSpacing", &TextGenerationOptions::lineSpacing);
    c.Field("richText", &TextGenerationOptions::richText);
    c.Field("scaleFactor", &TextGenerationOptions::scaleFactor);
    c.Field("fontStyle", &TextGenerationOptions::fontStyle);
    c.Field("textAnchor", &TextGenerationOptions::textAnchor);
    c.Field("resizeTextForBestFit", &TextGenerationOptions::resizeTextForBestFit);
    c.Field("resizeTextMinSize", &TextGenerationOptions::resizeTextMinSize);
    c.Field("resizeTextMaxSize", &TextGenerationOptions::resizeTextMaxSize);
    c.Field("updateBounds", &TextGenerationOptions::updateBounds);
    c.Field("verticalOverflow", &TextGenerationOptions::verticalOverflow);
    c.Field("horizontalOverflow", &TextGenerationOptions::horizontalOverflow);
    c.Field("generationExtents", &TextGenerationOptions::generationExtents);
    c.Field("pivot", &TextGenerationOptions::pivot);
    c.Field("generateOutOfBounds", &TextGenerationOptions::generateOutOfBounds);
    c.Method<&TextGenerationOptions::Equals>("Equals", mrt::kMethodPublic | mrt::kMethodHideBySig);
}

MRT_CLASS(TextGenerator, mrt::Object, kQuarnEngineImage, "QuarnEngine", "TextGenerator")
{
    using mrt::kFieldPrivate;
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // The native pointer and the remembered state are registered as private, so they are known to
    // the runtime without being part of the public interface.
    c.Field("m_Ptr", &TextGenerator::m_Ptr, kFieldPrivate);
    c.Field("m_LastString", &TextGenerator::m_LastString, kFieldPrivate);
    c.Field("m_LastSettings", &TextGenerator::m_LastSettings, kFieldPrivate);
    c.Field("m_HasGenerated", &TextGenerator::m_HasGenerated, kFieldPrivate);
    c.Field("m_LastValid", &TextGenerator::m_LastValid, kFieldPrivate);
    c.Field("m_Verts", &TextGenerator::m_Verts, kFieldPrivate);
    c.Field("m_Characters", &TextGenerator::m_Characters, kFieldPrivate);
    c.Field("m_Lines", &TextGenerator::m_Lines, kFieldPrivate);
    c.Field("m_CachedVerts", &TextGenerator::m_CachedVerts, kFieldPrivate);
    c.Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, kFieldPrivate);
    c.Field("m_CachedLines", &TextGenerator::m_CachedLines, kFieldPrivate);
    // Both constructors carry the runtime's one constructor name and are told apart by their
    // parameters: none, or a capacity.
    c.Method<&TextGenerator::Constructor>(".ctor", kManagedSpecial);
    c.Method<&TextGenerator::ConstructorWithCapacity>(".ctor", kManagedSpecial);
    // Registered as virtual with the name the runtime's finalizer has, so that it takes the place
    // of the one in the base object.
    c.Method<&TextGenerator::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::Dispose>("Dispose", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::Populate>("Populate", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::GetPreferredWidth>("GetPreferredWidth", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::GetPreferredHeight>("GetPreferredHeight", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::Invalidate>("Invalidate", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::get_verts>("get_verts", kManagedSpecial);
    c.Method<&TextGenerator::get_characters>("get_characters", kManagedSpecial);
    c.Method<&TextGenerator::get_lines>("get_lines", kManagedSpecial);
    c.Method<&TextGenerator::GetVertices>("GetVertices", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::GetCharacters>("GetCharacters", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::GetLines>("GetLines", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::get_characterCountVisible>("get_characterCountVisible", kManagedSpecial);
    c.Method<&TextGenerator::get_rectExtents>("get_rectExtents", kManagedSpecial);
    c.Method<&TextGenerator::get_vertexCount>("get_vertexCount", kManagedSpecial);
    c.Method<&TextGenerator::get_characterCount>("get_characterCount", kManagedSpecial);
    c.Method<&TextGenerator::get_lineCount>("get_lineCount", kManagedSpecial);
    c.Method<&TextGenerator::get_fontSizeUsedForBestFit>("get_fontSizeUsedForBestFit", kManagedSpecial);
    c.Method<&TextGenerator::GetVerticesArray>("GetVerticesArray", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::GetCharactersArray>("GetCharactersArray", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&TextGenerator::GetLinesArray>("GetLinesArray", mrt::kMethodPublic | mrt::kMethodHideBySig);
}

// The closed list types that NewList creates and FillList fills, one for each element type of the
// generator.
MRT_LIST_INSTANCE(QuarnEngine::UIVertex)
MRT_LIST_INSTANCE(QuarnEngine::UICharInfo)
MRT_LIST_INSTANCE(QuarnEngine::UILineInfo)
} // namespace QuarnEngine

// Expands the header's list of natives into one registration each, filling the slots that the
// managed members above call through.
void RegisterTextGeneratorInternalCalls() { QUARN_TEXT_GENERATOR_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
