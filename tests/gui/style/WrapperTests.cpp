// The managed style, style-state, offset, content and skin wrappers over
// their native records.
#include "StyleTestSupport.h"
#include "gui/GUIState.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUIStyleState.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/text/FontBindings.h"
#include "scripting/ScriptFieldSerialization.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "text/Font.h"

using sat::Raised;
using sat::Str;
using sat::Text;
namespace qe = QuarnEngine;

namespace styletest
{
// Counts the skin-changed notifications.
struct SkinListener : mrt::Object
{
    // The handler runs through a delegate with no target object, so the count has to be static. It
    // carries over between raises, and a test must zero it before raising the event.
    static inline int changes = 0;
    static void OnSkinChanged() { ++changes; }
};
// Registers the class with the managed runtime, which lets a test look the handler up by the
// string "OnSkinChanged" and bind it to a delegate.
MRT_CLASS(SkinListener, mrt::Object, "Game.dll", "Game", "SkinListener")
{
    c.Method<&SkinListener::OnSkinChanged>("OnSkinChanged", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace styletest

namespace
{
// Adds shortcuts between the managed wrappers and the native records they point to. Tests write
// through one side and read through the other, which shows that both sides work on the same memory
// and not on copies.
class WrapperTest : public styletest::StyleTest
{
protected:
    // Valid only while the wrapper has its record: Finalize sets m_Ptr to null, and the reference
    // must not be used after that.
    static ::GUIStyle& Native(qe::GUIStyle* style) { return *static_cast<::GUIStyle*>(style->m_Ptr); }

    // The order is left, right, top, bottom, so NewOffset(5, 7, 11, 13) has 5 and 7 on the
    // horizontal sides. The result owns its record, unlike an offset taken from a style.
    static qe::RectOffset* NewOffset(int l, int r, int t, int b)
    {
        qe::RectOffset* offset = NewOrRaise<qe::RectOffset>();
        offset->Constructor(l, r, t, b);
        return offset;
    }

    // EXPECT_NE records a failure but does not stop the test, so callers that go on to use the
    // skin assert that it is not null themselves.
    qe::GUISkin* NewSkin()
    {
        qe::GUISkin* skin = qe::ScriptableObject::CreateInstance<qe::GUISkin>();
        EXPECT_NE(skin, nullptr);
        return skin;
    }
};

TEST_F(WrapperTest, EveryCallResolvesByItsFullName)
{
// Expands once for each entry of the three call lists. The name is resolved the way a slot does it
// at run time, and the address found must be that of the icall function listed beside it; a
// misspelt name or a swapped pair fails and prints the name.
#define CHECK_ICALL(native, name)                                                                                      \
    {                                                                                                                  \
        InternalCallSlot slot(name);                                                                                   \
        EXPECT_EQ(ResolveInternalCallSlot(slot), reinterpret_cast<void*>(&icall::native)) << name;                     \
    }
    QUARN_GUISTYLE_INTERNAL_CALLS(CHECK_ICALL)
    QUARN_GUISTYLESTATE_INTERNAL_CALLS(CHECK_ICALL)
    QUARN_RECTOFFSET_INTERNAL_CALLS(CHECK_ICALL)
#undef CHECK_ICALL
}

TEST_F(WrapperTest, RectOffsetValuesRemoveAndNullRecord)
{
    qe::RectOffset* offset = NewOffset(5, 7, 11, 13);
    // Each total adds the two opposite sides: 5 + 7 = 12 and 11 + 13 = 24.
    EXPECT_EQ(offset->get_horizontal(), 12);
    EXPECT_EQ(offset->get_vertical(), 24);
    // Remove moves the corner in by left and top and shrinks the size by the totals: x = 0 + 5, y
    // = 0 + 11, width = 100 - 12 = 88, height = 50 - 24 = 26.
    qe::Rect r = offset->Remove(qe::Rect(0, 0, 100, 50));
    EXPECT_EQ(r.m_X, 5.0f);
    EXPECT_EQ(r.m_Y, 11.0f);
    EXPECT_EQ(r.m_Width, 88.0f);
    EXPECT_EQ(r.m_Height, 26.0f);
    // Four different values again, so mixing up two sides would show: width = 100 - (2 + 3) = 95
    // and height = 50 - (4 + 5) = 41.
    r = NewOffset(2, 3, 4, 5)->Remove(qe::Rect(0, 0, 100, 50));
    EXPECT_EQ(r.m_X, 2.0f);
    EXPECT_EQ(r.m_Y, 4.0f);
    EXPECT_EQ(r.m_Width, 95.0f);
    EXPECT_EQ(r.m_Height, 41.0f);
    EXPECT_EQ(Text(offset->ToString()), "RectOffset (l:5 r:7 t:11 b:13)");

    qe::RectOffset* fresh = NewOrRaise<qe::RectOffset>();
    fresh->Constructor();
    EXPECT_EQ(fresh->get_left() + fresh->get_right() + fresh->get_top() + fresh->get_bottom(), 0);

    // Finalized, an owned offset frees its record; its accessors then raise.
    fresh->Finalize();
    EXPECT_EQ(fresh->m_Ptr, nullptr);
    // Raised gives the exception class and a text. The text "GetRef" is what these tests expect
    // wherever a wrapper is used after its pointer became null, so the failure is a managed
    // exception and not a read through null.
    EXPECT_EQ(Raised([&] { fresh->get_left(); }), std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
    EXPECT_EQ(Raised([&] { fresh->Remove(qe::Rect(0, 0, 1, 1)); }).second, "GetRef");
}

TEST_F(WrapperTest, HandlesFromAStyleAreCachedAndBorrowTheStyleRecords)
{
    qe::GUIStyle* style = qe::GUIStyle::New();
    ::GUIStyle& native = Native(style);

    qe::RectOffset* margin = style->get_margin();
    // The second call returns the same wrapper. Its pointer leads into the style's own record, so
    // set_left(9) below changes the style at once with no step to write it back.
    EXPECT_EQ(style->get_margin(), margin);
    EXPECT_EQ(margin->m_Ptr, &native.m_Margin);
    // The link to the style marks the handle as borrowed.
    EXPECT_EQ(margin->m_SourceStyle, style);
    margin->set_left(9);
    EXPECT_EQ(native.m_Margin.m_Left, 9);
    EXPECT_EQ(style->get_padding()->m_Ptr, &native.m_Padding);
    EXPECT_EQ(style->get_border()->m_Ptr, &native.m_Border);
    EXPECT_EQ(style->get_overflow()->m_Ptr, &native.m_Overflow);

    qe::GUIStyleState* hover = style->get_hover();
    EXPECT_EQ(style->get_hover(), hover);
    EXPECT_EQ(hover->m_Ptr, &native.m_Hover);
    EXPECT_EQ(style->get_active()->m_Ptr, &native.m_Active);
    EXPECT_EQ(style->get_onFocused()->m_Ptr, &native.m_OnFocused);

    // Dropping a borrowed handle frees nothing of the style.
    hover->Finalize();
    margin->Finalize();
    // Contrast with an owned offset, whose pointer becomes null: finalizing a borrowed handle
    // leaves even its pointer alone, because the memory belongs to the style.
    EXPECT_EQ(hover->m_Ptr, &native.m_Hover);
    EXPECT_EQ(margin->m_Ptr, &native.m_Margin);
    EXPECT_EQ(style->m_Ptr, &native);

    // Assigning an offset copies its values: later changes stay with it.
    qe::RectOffset* free = NewOffset(1, 2, 3, 4);
    // The four numbers are copied into the record, and the record stays where it is. The handle
    // cached earlier therefore still points to it and reads the new left value, 1, and not the 50
    // set later on the source.
    style->set_margin(free);
    EXPECT_EQ(native.m_Margin.m_Left, 1);
    EXPECT_EQ(native.m_Margin.m_Bottom, 4);
    free->set_left(50);
    EXPECT_EQ(native.m_Margin.m_Left, 1);
    EXPECT_EQ(style->get_margin()->get_left(), 1);
    EXPECT_EQ(sat::RaisedClass([&] { style->set_margin(nullptr); }), "NullReferenceException");

    // Indexes outside the records are refused.
    EXPECT_EQ(sat::RaisedClass([&] { QUARN_ICALL(GUIStyle_GetStyleStatePtr)(style, 8); }), "IndexOutOfRangeException");
    // Both ends of the range are tried: -1 lies below it, while 8 for states and 4 for offsets are
    // the first indexes past the last record. Accepting one would give out a pointer to memory
    // that is not a state or an offset.
    EXPECT_EQ(sat::RaisedClass([&] { QUARN_ICALL(GUIStyle_GetRectOffsetPtr)(style, -1); }), "IndexOutOfRangeException");
    EXPECT_EQ(sat::RaisedClass([&] { QUARN_ICALL(GUIStyle_AssignRectOffset)(style, 4, free->m_Ptr); }),
              "IndexOutOfRangeException");

    // The style frees its record once.
    style->Finalize();
    // The pointer is set to null by the first Finalize, so the second call finds nothing left to
    // free.
    EXPECT_EQ(style->m_Ptr, nullptr);
    style->Finalize();
    EXPECT_EQ(Raised([&] { style->get_name(); }).second, "GetRef");
    EXPECT_EQ(Raised([&] { style->get_wordWrap(); }).second, "GetRef");
}

// The scripting clean-up frees what the wrappers still alive own, the styles
// the statics keep among them; handles borrowed from a style free nothing.
TEST_F(WrapperTest, CleanupFreesTheRecordsOfLiveWrappers)
{
    qe::GUIStyle* style = qe::GUIStyle::New();
    qe::RectOffset* margin = style->get_margin();
    qe::GUIStyleState* hover = style->get_hover();
    qe::RectOffset* offset = NewOffset(1, 2, 3, 4);
    // The none and error styles are made on first request, so they are asked for here to exist
    // before the clean-up runs.
    qe::GUIStyle* none = qe::GUIStyle::get_none();
    qe::GUIStyle* error = qe::GUISkin::get_error();
    ASSERT_NE(margin->m_Ptr, nullptr);

    // Frees the native records, while the managed wrapper objects stay readable. That is why their
    // fields can still be inspected afterwards.
    ReleaseInternalCallStatics();
    for (qe::GUIStyle* freed : {style, none, error})
        EXPECT_EQ(freed->m_Ptr, nullptr);
    EXPECT_EQ(offset->m_Ptr, nullptr);
    // Only the link to the style is checked. The handle's own pointer led into the record that was
    // just freed, so nothing may be read through it now.
    EXPECT_EQ(margin->m_SourceStyle, style) << "a borrowed offset is left to its style";
    EXPECT_EQ(hover->m_SourceStyle, style);

    // The statics make new styles when next asked.
    EXPECT_NE(qe::GUIStyle::get_none(), none);
    EXPECT_NE(qe::GUIStyle::get_none()->m_Ptr, nullptr);
    EXPECT_NE(qe::GUISkin::get_error(), error);
}

TEST_F(WrapperTest, StyleStatesOwnOrBorrow)
{
    // Made on its own, a state owns its record, and Finalize frees it. The same type taken from a
    // style only points into that style, as the second half of the test shows.
    qe::GUIStyleState* state = NewOrRaise<qe::GUIStyleState>();
    state->Constructor();
    EXPECT_EQ(state->get_background(), nullptr);
    const qe::Color black = state->get_textColor();
    // The colour parts add up to zero while alpha is 1, so a new state has opaque black text and
    // not a fully transparent colour.
    EXPECT_EQ(black.r + black.g + black.b, 0.0f);
    EXPECT_EQ(black.a, 1.0f);
    state->set_textColor(qe::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(static_cast<::GUIStyleState*>(state->m_Ptr)->m_TextColor.g, 0.5f);

    // The background keeps the texture's instance ID and the wrapper.
    Texture2D* texture = MakeBackground();
    qe::Texture2D* wrapper = WrapperOf<qe::Texture2D>(texture);
    ASSERT_NE(wrapper, nullptr);
    state->set_background(wrapper);
    // The native side stores an instance ID and the managed side keeps the wrapper object, so both
    // must be updated together. Clearing the background stores ID 0.
    EXPECT_EQ(static_cast<::GUIStyleState*>(state->m_Ptr)->m_Background.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(state->get_background(), wrapper);
    state->set_background(nullptr);
    EXPECT_EQ(static_cast<::GUIStyleState*>(state->m_Ptr)->m_Background.GetInstanceID(), 0);

    state->Finalize();
    EXPECT_EQ(state->m_Ptr, nullptr);
    EXPECT_EQ(Raised([&] { state->set_textColor(qe::Color(1, 1, 1, 1)); }).second, "GetRef");

    // A state taken from a style caches the style's background on creation.
    qe::GUIStyle* style = qe::GUIStyle::New();
    // Has to be set before get_normal is first called, because the handle picks up the background
    // when it is created.
    Native(style).m_Normal.m_Background = PPtr<Texture2D>(texture);
    qe::GUIStyleState* normal = style->get_normal();
    EXPECT_EQ(normal->get_background(), wrapper);
    // After serialization rewrote the record, the cached background follows.
    Native(style).m_Normal.m_Background = PPtr<Texture2D>();
    // Writing to the record directly goes past the handle, which still returns the old wrapper.
    // InternalOnAfterDeserialize is the step that refreshes it, so code that rewrites records
    // underneath live handles depends on that call.
    EXPECT_EQ(normal->get_background(), wrapper);
    style->InternalOnAfterDeserialize();
    EXPECT_EQ(normal->get_background(), nullptr);
}

TEST_F(WrapperTest, StylePropertiesReadAndWriteTheRecord)
{
    qe::GUIStyle* style = qe::GUIStyle::New();
    ::GUIStyle& native = Native(style);
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());
    EXPECT_EQ(native.m_RichText, 1);

    style->set_name(Str("Title"));
    EXPECT_EQ(native.m_Name, "Title");
    EXPECT_EQ(Text(style->get_name()), "Title");
    EXPECT_EQ(Text(style->ToString()), "GUIStyle 'Title'");
    // A null name is accepted and stored as an empty string, unlike a null margin, which raises.
    style->set_name(nullptr);
    EXPECT_EQ(native.m_Name, "");

    style->set_alignment(qe::TextAnchor::LowerRight);
    style->set_wordWrap(true);
    style->set_fontSize(21);
    style->set_fontStyle(qe::FontStyle::BoldAndItalic);
    style->set_fixedWidth(12.5f);
    style->set_stretchHeight(true);
    // The record keeps enums and flags as plain numbers: LowerRight is stored as 8, BoldAndItalic
    // as 3 and true as 1. Reordering the managed enums would change what existing records mean.
    EXPECT_EQ(native.m_Alignment, 8);
    EXPECT_EQ(native.m_WordWrap, 1);
    EXPECT_EQ(native.m_FontSize, 21);
    EXPECT_EQ(native.m_FontStyle, 3);
    EXPECT_EQ(style->get_fixedWidth(), 12.5f);
    EXPECT_TRUE(style->get_stretchHeight());
    EXPECT_EQ(style->get_alignment(), qe::TextAnchor::LowerRight);

    // Height depends on width only with word wrap, no fixed height and text.
    EXPECT_TRUE(style->get_heightDependsOnWidth());
    // Image position 2 shows no text, so there is nothing to wrap although word wrap is still on.
    // It is put back to 0 afterwards so that the fixed height alone causes the next false result.
    native.m_ImagePosition = 2;
    EXPECT_FALSE(style->get_heightDependsOnWidth());
    native.m_ImagePosition = 0;
    style->set_fixedHeight(12.0f);
    EXPECT_FALSE(style->get_heightDependsOnWidth());

    // GUIStyle.none is one shared style.
    EXPECT_EQ(qe::GUIStyle::get_none(), qe::GUIStyle::get_none());
    EXPECT_NE(qe::GUIStyle::get_none(), style);
    EXPECT_TRUE(qe::GetGUIStyleStatics()->showKeyboardFocus);
}

TEST_F(WrapperTest, LineHeightRoundsHalvesToEven)
{
    qe::GUIStyle* style = qe::GUIStyle::New();
    // The first two pairs are exact halves: 13.5 goes up to 14 but 12.5 goes down to 12, both
    // even. Rounding halves up would give 13 for the second. The other two are not halves and go
    // to the nearest whole number.
    const std::pair<float, float> cases[] = {{13.5f, 14.0f}, {12.5f, 12.0f}, {12.4f, 12.0f}, {12.6f, 13.0f}};
    for (const auto& c : cases)
    {
        Font* font = Produce<Font>();
        // The spacing is written straight into a bare font, so this test needs no font installed
        // on the system.
        font->m_LineSpacing = c.first;
        Native(style).m_Font = PPtr<Font>(font);
        EXPECT_EQ(style->get_lineHeight(), c.second) << c.first;
    }
}

TEST_F(WrapperTest, SizesThroughTheManagedStyle)
{
    qe::GUIStyle* style = qe::GUIStyle::New();
    // With both dimensions fixed, neither the padding nor the text counts: the size is exactly 40
    // by 20. The measurements therefore do not depend on a font either.
    Native(style).m_Padding = ::RectOffset{1, 2, 3, 4};
    Native(style).m_FixedWidth = 40.0f;
    Native(style).m_FixedHeight = 20.0f;
    const qe::Vector2 size = style->CalcSize(qe::GUIContent::Temp(Str("anything")));
    EXPECT_EQ(size.x, 40.0f);
    EXPECT_EQ(size.y, 20.0f);
    // The fixed height also overrides the width passed in; 100 has no effect on the result.
    EXPECT_EQ(style->CalcHeight(qe::GUIContent::get_none(), 100.0f), 20.0f);
    float minWidth = 0, maxWidth = 0;
    style->CalcMinMaxWidth(qe::GUIContent::get_none(), &minWidth, &maxWidth);
    // A fixed width leaves no room between the limits, so minimum and maximum are both 40.
    EXPECT_EQ(minWidth, 40.0f);
    EXPECT_EQ(maxWidth, 40.0f);
    // The natives taking a style pointer refuse a null one.
    EXPECT_EQ(Raised([&] { QUARN_ICALL(GUIStyle_Internal_CalcHeight)(nullptr, nullptr, 1.0f); }).second, "GetRef");
}

TEST_F(WrapperTest, ContentConversionAndTemporaries)
{
    // A null content warns and converts as empty.
    const GUIContent& empty = MonoGUIContentToTempNative(nullptr);
    // Null gives usable empty content plus one warning, so native code that receives the result
    // needs no null check of its own.
    EXPECT_TRUE(empty.m_Text.IsEmpty());
    EXPECT_TRUE(empty.m_Tooltip.IsEmpty());
    EXPECT_EQ(empty.m_Image, 0);
    EXPECT_EQ(scenetest::CountLog("GUIContent is null. Use GUIContent.none."), 1);

    // Text and tooltip are borrowed from the managed strings; the image is
    // the texture's instance ID while it lives.
    Texture2D* texture = MakeBackground();
    qe::GUIContent* content = NewOrRaise<qe::GUIContent>();
    content->Constructor(Str("Play"), reinterpret_cast<qe::Texture*>(WrapperOf<qe::Texture2D>(texture)), Str("tip"));
    const GUIContent& native = MonoGUIContentToTempNative(content);
    // The pointers are equal, so no characters were copied. The native content must not free this
    // text, which is what the false owns flag records, and it may use it only as long as the
    // managed string lives.
    EXPECT_EQ(native.m_Text.text, content->m_Text->chars);
    EXPECT_FALSE(native.m_Text.owns);
    EXPECT_EQ(native.m_Text.length, 4);
    EXPECT_EQ(native.m_Tooltip.length, 3);
    EXPECT_EQ(native.m_Image, texture->GetInstanceID());
    // The content still holds the wrapper after its texture is destroyed. Converting again gives
    // image 0, so native code does not receive the ID of a dead texture.
    Destroy(texture);
    EXPECT_EQ(MonoGUIContentToTempNative(content).m_Image, 0);

    // The shared temporaries and none.
    qe::GUIContent* none = qe::GUIContent::get_none();
    EXPECT_EQ(none, qe::GUIContent::get_none());
    EXPECT_EQ(Text(none->get_text()), "");
    qe::GUIContent* temp = qe::GUIContent::Temp(Str("one"));
    // Temp hands out one shared object and overwrites it, so the text "one" is gone after this
    // call. A caller must use the result before the next Temp call and must not store it.
    EXPECT_EQ(qe::GUIContent::Temp(Str("two")), temp);
    EXPECT_EQ(Text(temp->get_text()), "two");
    EXPECT_EQ(Text(temp->get_tooltip()), "");
    qe::GUIContent::ClearTempContents();
    // Clearing leaves the text null, not empty, which lets go of the string that was passed in.
    EXPECT_EQ(temp->get_text(), nullptr);

    // The copy constructor copies; a null source raises.
    qe::GUIContent* copy = NewOrRaise<qe::GUIContent>();
    copy->Constructor(content);
    EXPECT_EQ(Text(copy->get_text()), "Play");
    EXPECT_EQ(copy->get_image(), content->get_image());
    // Unlike the conversion to native content, which treats null as empty, copying from null is an
    // error.
    EXPECT_EQ(sat::RaisedClass([&] { copy->Constructor(static_cast<qe::GUIContent*>(nullptr)); }),
              "NullReferenceException");

    // An owned UTF-16 string copies; an empty one has no buffer.
    UTF16String owned("héllo");
    EXPECT_TRUE(owned.owns);
    EXPECT_EQ(owned.length, 5);
    UTF16String copied = owned;
    // Each owning string has its own buffer. Sharing one would make two owners free the same
    // memory.
    EXPECT_NE(copied.text, owned.text);
    EXPECT_EQ(copied.text[1], u'é');
    EXPECT_EQ(UTF16String("").text, nullptr);
}

TEST_F(WrapperTest, DrawWithNullContentLogsAndDrawsNothing)
{
    qe::GUIStyle* style = qe::GUIStyle::New();
    // The cast picks the overload that takes a GUIContent, since a bare null could match others.
    style->Draw(qe::Rect(0, 0, 10, 10), static_cast<qe::GUIContent*>(nullptr), 5);
    EXPECT_EQ(scenetest::CountLog("Style.Draw may not be called with GUIContent that is null."), 1);
    // The conversion's own warning is missing, which shows that Draw turns null away before it
    // converts the content.
    EXPECT_EQ(scenetest::CountLog("GUIContent is null. Use GUIContent.none."), 0);
}

TEST_F(WrapperTest, SkinBuildsItsStyleTable)
{
    qe::GUISkin* skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->m_CustomStyles, nullptr);
    // A new skin starts with one custom slot that holds null, so building the table has to cope
    // with empty slots. The Apply below must do so without logging anything.
    EXPECT_EQ(skin->m_CustomStyles->Length(), 1);
    EXPECT_EQ(skin->m_CustomStyles->Items()[0], nullptr);
    ASSERT_NE(skin->get_settings(), nullptr);
    EXPECT_EQ(skin->get_settings()->get_cursorFlashSpeed(), -1.0f);
    EXPECT_EQ(skin->get_settings()->get_selectionColor().b, 1.0f);
    scenetest::ClearLog();
    skin->Apply();
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Standard styles are named and found without regard to case.
    qe::GUIStyle* button = skin->get_button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Text(button->get_name()), "button");
    EXPECT_EQ(skin->FindStyle(Str("BUTTON")), button);
    EXPECT_EQ(skin->FindStyle(Str("ScrollView")), skin->get_scrollView());
    EXPECT_EQ(skin->FindStyle(Str("nothing")), nullptr);
    EXPECT_EQ(sat::RaisedClass([&] { skin->FindStyle(nullptr); }), "ArgumentNullException");

    // A custom style named like a standard one replaces it in the table only.
    qe::GUIStyle* custom = qe::GUIStyle::New();
    custom->set_name(Str("Button"));
    qe::GUIStyle* other = qe::GUIStyle::New();
    other->set_name(Str("mine"));
    // Slot 1 is left unset, so the rebuild has to step over a gap between two real styles.
    auto* customs = mrt::ArrayNewOf<qe::GUIStyle*>(mrt::GetClass<qe::GUIStyle>(), 3);
    customs->Items()[0] = custom;
    customs->Items()[2] = other;
    // The setter rebuilds the table itself; the lookups below work without a call to Apply.
    skin->set_customStyles(customs);
    // "Button" and "button" are the same key because case is ignored, so the custom style takes
    // over the entry. The skin's own field is not touched, and get_button still returns the
    // standard style.
    EXPECT_EQ(skin->FindStyle(Str("button")), custom);
    EXPECT_EQ(skin->get_button(), button);
    EXPECT_EQ(skin->FindStyle(Str("MINE")), other);

    // The enumerator walks the table: twenty standard entries and one more.
    mrt::Object* enumerator = reinterpret_cast<mrt::Object*>(skin->GetEnumerator());
    auto* styles = reinterpret_cast<qe::GUISkinStyleEnumerator*>(enumerator);
    int count = 0;
    while (styles->MoveNext())
    {
        EXPECT_NE(styles->get_Current(), nullptr);
        ++count;
    }
    // Two custom styles were added to the twenty standard ones, but "Button" took an existing
    // entry and the null slot adds none: 20 + 1 = 21.
    EXPECT_EQ(count, 21);

    // A style field set to null gets a new empty style on the next Apply.
    skin->m_Label = nullptr;
    skin->Apply();
    ASSERT_NE(skin->get_label(), nullptr);
    EXPECT_EQ(Text(skin->get_label()->get_name()), "label");

    // No custom styles: each Apply says so and still rebuilds.
    scenetest::ClearLog();
    skin->set_customStyles(nullptr);
    skin->Apply();
    // One message comes from the setter, which applies the skin, and one from the explicit Apply:
    // 1 + 1 = 2.
    EXPECT_EQ(scenetest::TakeLog().size(), 2u);
    // With the custom array gone, the rebuilt table leads back to the standard button that the
    // custom one had replaced.
    EXPECT_EQ(skin->FindStyle(Str("button")), button);
}

// The text-editing settings are stored with the skin: what a skin writes, a
// new skin reads back into its own settings object.
TEST_F(WrapperTest, SkinSettingsRoundTripWithTheSkin)
{
    qe::GUISkin* skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    qe::GUISkinSettings* settings = skin->get_settings();
    // Every setting is given a value other than the one a new skin starts with, for example 2.5
    // against a flash speed of -1, so a field left out of the transfer would show up.
    settings->m_DoubleClickSelectsWord = false;
    settings->m_TripleClickSelectsLine = false;
    settings->m_CursorColor = qe::Color(0.25f, 0.5f, 0.75f, 1.0f);
    settings->m_CursorFlashSpeed = 2.5f;
    settings->m_SelectionColor = qe::Color(0.1f, 0.2f, 0.3f, 0.4f);
    // Declared outside both blocks, because the bytes must outlive the writer that fills them and
    // the reader that uses them.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamWriteVisitor writer(0);
        writer.GetCachedWriter().Init(&sink);
        TransferScriptInstance(writer, skin, mrt::GetClass<qe::GUISkin>(), nullptr);
        // The cached writer has to be ended before the array is used, since its size is taken
        // below as the length of the input.
        writer.GetCachedWriter().End();
    }

    qe::GUISkin* copy = NewSkin();
    ASSERT_NE(copy, nullptr);
    // The copy starts with double-click selection on, so a false value after reading can only have
    // come from the bytes.
    EXPECT_TRUE(copy->get_settings()->get_doubleClickSelectsWord());
    {
        MemoryCacheReader source(bytes);
        StreamReadVisitor reader(0, kMemTempAlloc);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        TransferScriptInstance(reader, copy, mrt::GetClass<qe::GUISkin>(), nullptr);
        // Reading must stop exactly at the end. A different position would mean that the reader
        // and the writer walk different sets of fields.
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    }
    const qe::GUISkinSettings* read = copy->get_settings();
    ASSERT_NE(read, nullptr);
    // The values are read into the copy's own object; sharing the first skin's settings would make
    // a change to one skin show in both.
    EXPECT_NE(read, settings);
    EXPECT_FALSE(read->get_doubleClickSelectsWord());
    EXPECT_FALSE(read->get_tripleClickSelectsLine());
    EXPECT_EQ(read->get_cursorColor().g, 0.5f);
    EXPECT_EQ(read->get_cursorColor().b, 0.75f);
    EXPECT_EQ(read->get_cursorFlashSpeed(), 2.5f);
    EXPECT_EQ(read->get_selectionColor().r, 0.1f);
    EXPECT_EQ(read->get_selectionColor().a, 0.4f);
}

TEST_F(WrapperTest, MissingStylesYieldTheErrorStyle)
{
    qe::GUISkin* skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    // The error style is one shared object, so the tests below can recognise it by its address. It
    // is fetched before the log is cleared, which keeps anything logged by its creation out of the
    // count.
    qe::GUIStyle* error = qe::GUISkin::get_error();
    EXPECT_EQ(qe::GUISkin::get_error(), error);

    scenetest::ClearLog();
    EXPECT_EQ(skin->GetStyle(Str("nope")), error);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    // This one is an assertion because the next line indexes the first entry, which must exist.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].message.find("'nope'"), std::string::npos) << log[0].message;
    EXPECT_TRUE(error->get_stretchHeight());
    EXPECT_EQ(error->get_normal()->get_textColor().r, 1.0f);
    EXPECT_EQ(error->get_normal()->get_textColor().g, 0.0f);

    // By string: no current skin logs an error and yields the error style.
    EXPECT_EQ(qe::GUIStyle::op_Implicit(Str("button")), error);
    // TakeLog also empties the log, so the single entry counted here belongs to the conversion
    // alone and not to the failed lookup before it.
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);

    // Made current, its font becomes the default font and listeners hear.
    Font* font = Produce<Font>();
    // The skin is not current yet, so it just keeps the font; MakeCurrent is what turns it into
    // the default.
    skin->set_font(WrapperOf<qe::Font>(font));
    // The lookup goes by name and by a parameter count of zero. The handler is static, so the
    // delegate is created with a null target.
    const mrt::MethodInfo* handler = mrt::ClassFindMethod(mrt::GetClass<styletest::SkinListener>(), "OnSkinChanged", 0, 0);
    ASSERT_NE(handler, nullptr);
    qe::GetGUISkinStatics()->m_SkinChanged = static_cast<qe::GUISkin::SkinChangedCallback*>(
        mrt::DelegateNew(mrt::GetClass<qe::GUISkin::SkinChangedCallback>(), nullptr, handler));
    styletest::SkinListener::changes = 0;
    skin->MakeCurrent();
    // The delegate sits in a static that outlives this test, so it is removed as soon as the event
    // has been raised.
    qe::GetGUISkinStatics()->m_SkinChanged = nullptr;
    EXPECT_EQ(styletest::SkinListener::changes, 1);
    EXPECT_EQ(qe::GUISkin::GetCurrent(), skin);
    EXPECT_EQ(::GUIStyle::GetDefaultFont(), font);
    // With a current skin, the conversion from a string searches that skin's table, again ignoring
    // case, so "Toggle" finds the standard toggle style.
    EXPECT_EQ(qe::GUIStyle::op_Implicit(Str("Toggle")), skin->get_toggle());
    // Changing the current skin's font changes the default font.
    Font* second = Produce<Font>();
    // The same setter as before now has a wider effect: because this skin is current, the default
    // font changes at once, without another MakeCurrent.
    skin->set_font(WrapperOf<qe::Font>(second));
    EXPECT_EQ(::GUIStyle::GetDefaultFont(), second);
}
} // namespace
