// Script fields whose values live in native objects: AnimationCurve,
// Gradient, RectOffset and GUIStyle, single and in arrays, with every back end.
#include "ScriptFieldTestSupport.h"
#include "core/math/AnimationCurve.h"
#include "core/math/Gradient.h"
#include "gui/GUIStyle.h"
#include "gui/RectOffset.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/math/AnimationCurve.h"
#include "scriptapi/math/Gradient.h"
#include "scripting/ScriptFieldSerialization.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <cstring>
#include <map>

using namespace stt;
using namespace sft;
namespace QE = QuarnEngine;

namespace wrapfields
{
using mrt::ArrayOf;

// A global, since the step runs on styles that the read itself creates, where a test has no object
// to pass in. SetUp zeroes it, and a test that counts one read out of several zeroes it again.
int g_Refreshes = 0;

// A style class with the after-read step; the tests make it the style class
// of the common class table.
struct RefreshingStyle : QE::GUIStyle
{
    // The base constructor creates the native style behind m_Ptr. Without this call Native() would
    // dereference null for each style made by Constructed.
    void Constructor() { QE::GUIStyle::Constructor(); }
    void InternalOnAfterDeserialize() { ++g_Refreshes; }
};
MRT_CLASS(RefreshingStyle, QE::GUIStyle, "Game.dll", "WrapperFields", "RefreshingStyle")
{
    c.Method<&RefreshingStyle::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RefreshingStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", mrt::kMethodPrivate);
}

// Holds each wrapper kind once, plus arrays of three of them. The style fields are typed
// RefreshingStyle, so a test calls UseRefreshingStyle before it transfers a Wrapped; the
// serializer knows a style by the class in the common class table.
struct Wrapped : QE::MonoBehaviour
{
    QE::AnimationCurve* curve;
    QE::Gradient* gradient;
    QE::RectOffset* offset;
    RefreshingStyle* style;
    ArrayOf<QE::RectOffset*>* offsets;
    ArrayOf<RefreshingStyle*>* styles;
    ArrayOf<QE::AnimationCurve*>* curves;
};
MRT_CLASS(Wrapped, QE::MonoBehaviour, "Game.dll", "WrapperFields", "Wrapped")
{
    // The stream follows this order of fields. MakeWrapped appends its expected bytes in the same
    // order, so moving or adding a field here means changing that list and the byte offsets worked
    // out in the tests.
    c.Field("curve", &Wrapped::curve);
    c.Field("gradient", &Wrapped::gradient);
    c.Field("offset", &Wrapped::offset);
    c.Field("style", &Wrapped::style);
    c.Field("offsets", &Wrapped::offsets);
    c.Field("styles", &Wrapped::styles);
    c.Field("curves", &Wrapped::curves);
}

// Works with the engine's own style class and needs no change to the class table. Its offset and
// offsets come first, so the curve starts at a fixed 20 bytes when the array is empty: 16 for the
// offset and 4 for the count.
struct Small : QE::MonoBehaviour
{
    QE::RectOffset* offset;
    ArrayOf<QE::RectOffset*>* offsets;
    QE::AnimationCurve* curve;
    QE::GUIStyle* plainStyle;
};
MRT_CLASS(Small, QE::MonoBehaviour, "Game.dll", "WrapperFields", "Small")
{
    c.Field("offset", &Small::offset);
    c.Field("offsets", &Small::offsets);
    c.Field("curve", &Small::curve);
    c.Field("plainStyle", &Small::plainStyle);
}

// ---------------------------------------------------------------------------
// Helpers

// A managed wrapper made by its constructor, as scripts make them.
template<class T>
T* Constructed()
{
    // Running the constructor is what sets m_Ptr. The Native overloads below dereference that
    // pointer unchecked, so they may be used on objects from here or from a read, but not on the
    // bare result of New.
    return static_cast<T*>(NewConstructedScriptObject(mrt::GetClass<T>()));
}

::AnimationCurve& Native(QE::AnimationCurve* w) { return *static_cast<::AnimationCurve*>(w->m_Ptr); }
::Gradient& Native(QE::Gradient* w) { return *static_cast<::Gradient*>(w->m_Ptr); }
::RectOffset& Native(QE::RectOffset* w) { return *static_cast<::RectOffset*>(w->m_Ptr); }
::GUIStyle& Native(QE::GUIStyle* w) { return *static_cast<::GUIStyle*>(w->m_Ptr); }

template<class T>
TypeTree TreeOf(T* instance)
{
    TypeTree tree;
    TypeTreeGenerateVisitor visitor(tree, 0);
    // The root node is opened by hand, because TransferScriptInstance adds just the fields. They
    // become children of "Base", the parent name that RenameNode is given for whole fields.
    visitor.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance(visitor, instance, mrt::GetClass<T>(), nullptr);
    visitor.EndTransfer();
    return tree;
}

// Reads the bytes by the layout that the tree describes, matching fields by name and type instead
// of by position. The tree must describe the bytes as they were written, and the flags must be
// those of the write, or the byte order will not fit.
template<class T>
void SafeRead(T* instance, const TypeTree& tree, const Bytes& bytes, uint32_t flags = 0)
{
    MemoryCacheReader source(bytes);
    SafeReadVisitor reader;
    reader.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), flags, kMemTempAlloc);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    ConversionFunction converter = nullptr;
    // The root must match before its fields can be looked up. A failure here leaves only this
    // helper, so the calling test runs on with an instance that was not read.
    ASSERT_NE(reader.BeginTransfer("Base", "MonoBehaviour", &converter, true), 0);
    TransferScriptInstance(reader, instance, mrt::GetClass<T>(), nullptr);
    reader.EndTransfer();
}

// Renames the first node of that name under the node named parent.
void RenameNode(TypeTree& tree, const char* parent, const char* name, const char* newName)
{
    TypeTreeCursor root(tree);
    // A stack instead of recursion: the node pushed last is looked at first. Where several parents
    // share a name, the match found need not be the first in tree order, so callers pass parent
    // names that occur once, such as "style" or "Base".
    std::vector<TypeTreeCursor> pending{root};
    while (!pending.empty())
    {
        TypeTreeCursor node = pending.back();
        pending.pop_back();
        for (TypeTreeCursor child = node.FirstChild(); child.IsValid(); child = child.Next())
        {
            if (std::strcmp(node.Name(), parent) == 0 && std::strcmp(child.Name(), name) == 0)
            {
                // SetFieldName wants an index, while the cursor yields a reference to the node.
                // Comparing addresses finds the index, which works because the cursor points into
                // the tree's own node list.
                for (size_t i = 0; i < tree.Nodes().size(); ++i)
                    if (&tree.Nodes()[i] == &child.GetNode())
                        tree.SetFieldName(int(i), newName);
                return;
            }
            pending.push_back(child);
        }
    }
    ADD_FAILURE() << "no node " << parent << "/" << name;
}

void PutOffset(std::vector<uint8_t>& out, int32_t l, int32_t r, int32_t t, int32_t b)
{
    Put(out, l);
    Put(out, r);
    Put(out, t);
    Put(out, b);
}
// The stored style, written out member by member.
void PutStyle(std::vector<uint8_t>& out, const ::GUIStyle& s)
{
    // A string is its length, its characters and then padding to four bytes: "button" takes 4 + 6
    // + 2 = 12 bytes, an empty name just 4.
    Put(out, int32_t(s.m_Name.size()));
    out.insert(out.end(), s.m_Name.begin(), s.m_Name.end());
    Pad(out);
    for (int i = 0; i < 8; ++i)
    {
        // Each state takes 28 bytes: 12 for the reference (4 of file ID, 8 of path ID) and 16 for
        // the four colour floats. The eight states together make 224.
        Put(out, int32_t(s.GetState(i).m_Background.GetInstanceID())); // file ID: the instance ID
        Put(out, int64_t(0));
        const ColorRGBAf& c = s.GetState(i).m_TextColor;
        for (float f : {c.r, c.g, c.b, c.a})
            Put(out, f);
    }
    for (const RectOffset* o : {&s.m_Border, &s.m_Margin, &s.m_Padding, &s.m_Overflow})
        PutOffset(out, o->m_Left, o->m_Right, o->m_Top, o->m_Bottom);
    Put(out, int32_t(s.m_Font.GetInstanceID()));
    Put(out, int64_t(0));
    Put(out, s.m_FontSize);
    Put(out, s.m_FontStyle);
    Put(out, s.m_Alignment);
    // Two single bytes in a row share one padding: the pair takes 4 bytes, not 8. A Pad between
    // them would shift whatever follows.
    Put(out, s.m_WordWrap);
    Put(out, s.m_RichText);
    Pad(out);
    Put(out, s.m_TextClipping);
    Put(out, s.m_ImagePosition);
    Put(out, s.m_ContentOffset.x);
    Put(out, s.m_ContentOffset.y);
    Put(out, s.m_FixedWidth);
    Put(out, s.m_FixedHeight);
    Put(out, s.m_StretchWidth);
    Put(out, s.m_StretchHeight);
    // Closes the style on a multiple of four, so the next one in an array starts aligned. A style
    // with an empty name comes to 348 bytes in all.
    Pad(out);
}
class ScriptFieldWrapperTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        CommonScriptingClasses& common = GetMonoManager()->GetCommonClasses();
        // Resolving fills the table that common refers to, so the style class has to be read after
        // this call for TearDown to have the right one to put back.
        GetMonoManager()->ResolveCommonClasses();
        m_EngineStyle = common.guiStyle;
        g_Log.clear();
        g_Refreshes = 0;
    }
    void TearDown() override
    {
        // The class table belongs to the manager and not to the fixture. Left in place, the test's
        // style class would carry over to tests that expect the engine's.
        GetMonoManager()->GetCommonClasses().guiStyle = m_EngineStyle;
        ScriptingTest::TearDown();
    }
    // The test's style class takes the place of the engine's.
    void UseRefreshingStyle() { GetMonoManager()->GetCommonClasses().guiStyle = mrt::GetClass<RefreshingStyle>(); }

    // Every kind set to values unlike the defaults; the expected stream in
    // `expected`.
    Wrapped* MakeWrapped(std::vector<uint8_t>& expected)
    {
        // New leaves each field null, so every wrapper is made with Constructed before its native
        // value is set. Curves stays null on purpose, to cover a missing array.
        Wrapped* w = New<Wrapped>();
        w->curve = Constructed<QE::AnimationCurve>();
        ::AnimationCurve& curve = Native(w->curve);
        curve.AddKey(::Keyframe(0.0f, 1.0f));
        curve.AddKey(::Keyframe(2.0f, 3.0f));
        // The slopes are set after both AddKey calls, on the keys inside the curve. Only one slope
        // per key is set, so a swap of inSlope and outSlope would show in the stream.
        curve.GetKey(0).inSlope = 0.5f;
        curve.GetKey(1).outSlope = -4.0f;
        curve.m_PreInfinity = 0;
        curve.m_PostInfinity = 1;
        w->gradient = Constructed<QE::Gradient>();
        ::Gradient& gradient = Native(w->gradient);
        gradient.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
        gradient.m_ColorTimes[1] = 0x1234;
        gradient.m_AlphaTimes[2] = 0x0102;
        // Raises the colour keys from the default 2 to 3 and leaves the alpha keys at 2, so the
        // two count bytes differ and cannot be mixed up unseen.
        gradient.m_NumColorKeys = 3;
        w->offset = Constructed<QE::RectOffset>();
        Native(w->offset) = RectOffset{5, 7, 11, 13};
        w->style = Constructed<RefreshingStyle>();
        ::GUIStyle& style = Native(w->style);
        style.m_Name = "button";
        style.m_Active.m_Background = PPtr<Texture2D>(77);
        style.m_Hover.m_TextColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f);
        style.m_Margin = RectOffset{1, 2, 3, 4};
        style.m_Font = PPtr<Font>(88);
        style.m_FontSize = 14;
        style.m_FontStyle = 1;
        style.m_Alignment = 4;
        style.m_WordWrap = 1;
        style.m_TextClipping = 1;
        style.m_ImagePosition = 2;
        style.m_ContentOffset = Vector2f(1.5f, -2.0f);
        style.m_FixedWidth = 64.0f;
        style.m_StretchWidth = 1;
        QE::RectOffset* o1 = Constructed<QE::RectOffset>();
        QE::RectOffset* o2 = Constructed<QE::RectOffset>();
        Native(o1) = RectOffset{1, 1, 1, 1};
        Native(o2) = RectOffset{2, 3, 4, 5};
        w->offsets = NewArray<QE::RectOffset*>({o1, o2});
        w->styles = NewArray<RefreshingStyle*>({Constructed<RefreshingStyle>(), Constructed<RefreshingStyle>(),
                                                Constructed<RefreshingStyle>()});
        // Lengths 1, 2 and 3 need 3, 2 and 1 bytes of padding, so the elements cover each case of
        // a padded name.
        const char* names[] = {"a", "bb", "ccc"};
        for (int i = 0; i < 3; ++i)
        {
            Native(w->styles->Items()[i]).m_Name = names[i];
            Native(w->styles->Items()[i]).m_Padding.m_Top = i;
        }
        w->curves = nullptr;

        expected.clear();
        Put(expected, int32_t(2)); // curve: keys, then the wrap modes
        // Per key: time, value, inSlope, outSlope. The first four floats are the key at 0, the
        // last four the key at 2.
        for (float f : {0.0f, 1.0f, 0.5f, 0.0f, 2.0f, 3.0f, 0.0f, -4.0f})
            Put(expected, f);
        Put(expected, int32_t(0));
        Put(expected, int32_t(1));
        for (uint8_t b : {10, 20, 30, 40, 255, 255, 255, 255}) // gradient: key colours as bytes
            Put(expected, b);
        // The list above holds two of the eight colour keys. The other six are zero, 6 * 4 = 24
        // bytes, although only three keys count as used: the arrays are stored at full length.
        expected.insert(expected.end(), 24, 0);
        for (uint16_t t : {0, 0x1234, 0, 0, 0, 0, 0, 0})
            Put(expected, t);
        // The 0xffff is the default time of the second alpha key. The colour times above have no
        // such value, since their second entry was overwritten with 0x1234.
        for (uint16_t t : {0, 0xffff, 0x0102, 0, 0, 0, 0, 0})
            Put(expected, t);
        Put(expected, uint8_t(3));
        Put(expected, uint8_t(2));
        // The gradient has 32 + 16 + 16 + 2 = 66 bytes, and the curve before it 44. Padding takes
        // the stream from 110 to 112.
        Pad(expected);
        PutOffset(expected, 5, 7, 11, 13);
        PutStyle(expected, style);
        Put(expected, int32_t(2));
        PutOffset(expected, 1, 1, 1, 1);
        PutOffset(expected, 2, 3, 4, 5);
        Put(expected, int32_t(3));
        for (int i = 0; i < 3; ++i)
            PutStyle(expected, Native(w->styles->Items()[i]));
        Put(expected, int32_t(0)); // a null array is written empty
        return w;
    }

    ScriptingClassPtr m_EngineStyle = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(ScriptFieldWrapperTest, WritesTheNativeFormsAndReadsThemIntoNewObjects)
{
    UseRefreshingStyle();
    std::vector<uint8_t> expected;
    Wrapped* w = MakeWrapped(expected);
    const Bytes written = Write(w);
    EXPECT_EQ(ToVector(written), expected);
    EXPECT_EQ(g_Refreshes, 0); // writing runs no after-read step

    // Every field null: each gets a new object holding the stored value.
    Wrapped* back = New<Wrapped>();
    // The returned end shows that the read used up the whole stream. Values that merely looked
    // right could still leave bytes behind.
    EXPECT_EQ(Read(back, written), written.size());
    ASSERT_NE(back->curve, nullptr);
    ASSERT_EQ(Native(back->curve).GetKeyCount(), 2);
    EXPECT_EQ(Native(back->curve).GetKey(1).outSlope, -4.0f);
    EXPECT_EQ(Native(back->curve).m_PostInfinity, 1);
    EXPECT_EQ(Native(back->gradient).m_Keys[0].b, 30);
    EXPECT_EQ(Native(back->offset).m_Bottom, 13);
    EXPECT_EQ(Native(back->style).m_Name, "button");
    EXPECT_EQ(Native(back->style).m_Active.m_Background.GetInstanceID(), 77);
    EXPECT_EQ(Native(back->style).m_Font.GetInstanceID(), 88);
    ASSERT_EQ(back->styles->Length(), 3);
    EXPECT_EQ(Native(back->styles->Items()[2]).m_Name, "ccc");
    // Null does not survive the round trip: it is written as a count of 0, and a count of 0 reads
    // back as an empty array.
    ASSERT_NE(back->curves, nullptr);
    EXPECT_EQ(back->curves->Length(), 0);
    // One after-read step per style: the field and the three elements.
    EXPECT_EQ(g_Refreshes, 4);
    // Writing the copy again compares all stored members at once, including those without an
    // expectation of their own above.
    EXPECT_EQ(ToVector(Write(back)), expected);
    // The copies are the objects' own: the source is not shared.
    EXPECT_NE(back->curve->m_Ptr, w->curve->m_Ptr);
    EXPECT_NE(Native(back->curve).m_Curve.data(), Native(w->curve).m_Curve.data());
}

// Covers both directions for null wrappers: the write puts out default values, and the read
// creates the objects.
TEST_F(ScriptFieldWrapperTest, ANullCurveIsWrittenAsTheDefaultAndReadAsANewCurve)
{
    Small* s = New<Small>();
    const Bytes written = Write(s);
    // The write must not fill the null fields of the instance with the defaults that it puts into
    // the stream.
    EXPECT_EQ(s->curve, nullptr);
    EXPECT_EQ(s->offset, nullptr);
    std::vector<uint8_t> expected;
    PutOffset(expected, 0, 0, 0, 0);
    Put(expected, int32_t(0)); // no offsets
    Put(expected, int32_t(0)); // the default curve: no keys, both modes clamp
    Put(expected, int32_t(2));
    Put(expected, int32_t(2));
    PutStyle(expected, ::GUIStyle());
    EXPECT_EQ(ToVector(written), expected);

    // Stored keys read into a null field give a new curve with those keys.
    std::vector<uint8_t> stored(expected.begin(), expected.begin() + 20);
    // The 20 bytes copied above are the offset (16) and the empty array's count (4). From here on
    // the curve differs: one key with time 0.25 and value 8, then wrap modes 1 and 0 instead of 2
    // and 2.
    Put(stored, int32_t(1));
    for (float f : {0.25f, 8.0f, 0.0f, 0.0f})
        Put(stored, f);
    Put(stored, int32_t(1));
    Put(stored, int32_t(0));
    PutStyle(stored, ::GUIStyle());
    Small* back = New<Small>();
    EXPECT_EQ(Read(back, ToBytes(stored)), stored.size());
    ASSERT_NE(back->curve, nullptr);
    ASSERT_EQ(Native(back->curve).GetKeyCount(), 1);
    // Evaluated exactly at the time of the only key, so the result is the key's value and the
    // comparison needs no tolerance.
    EXPECT_EQ(Native(back->curve).Evaluate(0.25f), 8.0f);
    // The engine's own style class has no after-read step: read all the same.
    ASSERT_NE(back->plainStyle, nullptr);
    EXPECT_EQ(Native(back->plainStyle).m_Normal.m_TextColor.a, 1.0f);
}

// Swapping reorders bytes inside a value but changes no width, so the sizes must agree while the
// contents differ.
TEST_F(ScriptFieldWrapperTest, DataOfTheOtherByteOrderReadsTheSameValues)
{
    UseRefreshingStyle();
    std::vector<uint8_t> expected;
    Wrapped* w = MakeWrapped(expected);
    const Bytes swapped = Write(w, kTransferSwapEndianess);
    ASSERT_EQ(swapped.size(), expected.size());
    EXPECT_NE(ToVector(swapped), expected);
    // Gradient key colours keep their byte order (bytes 44..47 of the stream).
    EXPECT_EQ(swapped[44], 10);
    EXPECT_EQ(swapped[47], 40);
    Wrapped* back = New<Wrapped>();
    EXPECT_EQ(ReadSwapped(back, swapped), swapped.size());
    // Written without the swap flag, so a match with the host-order bytes proves that each value
    // was swapped back.
    EXPECT_EQ(ToVector(Write(back)), expected);
    EXPECT_EQ(g_Refreshes, 4);
}

// Scripts may hold on to an array or to its elements, so the test compares object identity as well
// as values.
TEST_F(ScriptFieldWrapperTest, ArraysOfTheSameLengthKeepTheirElementObjects)
{
    UseRefreshingStyle();
    std::vector<uint8_t> expected;
    Wrapped* w = MakeWrapped(expected);
    const Bytes written = Write(w);

    Wrapped* back = New<Wrapped>();
    QE::RectOffset* first = Constructed<QE::RectOffset>();
    QE::RectOffset* second = Constructed<QE::RectOffset>();
    // Starts with values that the stream does not hold, so the 1 found later can only come from
    // the read.
    Native(first) = RectOffset{9, 9, 9, 9};
    ArrayOf<QE::RectOffset*>* offsets = NewArray<QE::RectOffset*>({first, second});
    back->offsets = offsets;
    RefreshingStyle* kept = Constructed<RefreshingStyle>();
    // Three slots match the stored count of 3, so the array is reused. Slots 0 and 2 share one
    // object, and slot 1 is null.
    ArrayOf<RefreshingStyle*>* styles = NewArray<RefreshingStyle*>({kept, nullptr, kept});
    back->styles = styles;
    // Of another length: replaced.
    back->curves = NewArray<QE::AnimationCurve*>({Constructed<QE::AnimationCurve>()});
    // The old array has length 1 and the stored one length 0. Its address is kept to show that the
    // field gets another array instead.
    ArrayOf<QE::AnimationCurve*>* curves = back->curves;
    Read(back, written);

    EXPECT_EQ(back->offsets, offsets);
    EXPECT_EQ(back->offsets->Items()[0], first);
    EXPECT_EQ(back->offsets->Items()[1], second);
    EXPECT_EQ(Native(first).m_Left, 1);
    EXPECT_EQ(Native(second).m_Bottom, 5);
    EXPECT_EQ(back->styles, styles);
    ASSERT_NE(back->styles->Items()[1], nullptr); // a null slot gets a new style
    EXPECT_NE(back->styles->Items()[1], kept);
    EXPECT_EQ(Native(back->styles->Items()[1]).m_Name, "bb");
    // The same object in two slots takes the later element's value.
    EXPECT_EQ(Native(kept).m_Name, "ccc");
    EXPECT_NE(back->curves, curves);
    EXPECT_EQ(back->curves->Length(), 0);
}

// The tree is what SafeRead relies on to find stored data, so names, sizes, order and flags are
// compared as text. A changed line here means that the stored layout has changed.
TEST_F(ScriptFieldWrapperTest, TypeTreeMatchesTheNodeDump)
{
    Small* small = New<Small>();
    TypeTree tree = TreeOf(small);
    char dump[16384];
    tree.Dump(dump, sizeof(dump));
    std::string text(dump);
    // The offset, the offset array and the curve in full; the style's head.
    const std::string expected =
        "MonoBehaviour Base -1 0 1 0 0x8000\n"
        "  RectOffset offset 16 1 1 0 0x800\n"
        "    int m_Left 4 2 1 0 0x800\n"
        "    int m_Right 4 3 1 0 0x800\n"
        "    int m_Top 4 4 1 0 0x800\n"
        "    int m_Bottom 4 5 1 0 0x800\n"
        "  vector offsets -1 6 1 0 0x800\n"
        "    Array Array -1 7 1 1 0x800\n"
        "      int size 4 8 1 0 0x800\n"
        "      RectOffset data 16 9 1 0 0x800\n"
        "        int m_Left 4 10 1 0 0x800\n"
        "        int m_Right 4 11 1 0 0x800\n"
        "        int m_Top 4 12 1 0 0x800\n"
        "        int m_Bottom 4 13 1 0 0x800\n"
        "  AnimationCurve curve -1 14 2 0 0x800\n"
        "    vector m_Curve -1 15 1 0 0x801\n"
        "      Array Array -1 16 1 1 0x801\n"
        "        int size 4 17 1 0 0x801\n"
        "        Keyframe data 16 18 1 0 0x801\n"
        "          float time 4 19 1 0 0x801\n"
        "          float value 4 20 1 0 0x801\n"
        "          float inSlope 4 21 1 0 0x801\n"
        "          float outSlope 4 22 1 0 0x801\n"
        "    int m_PreInfinity 4 23 1 0 0x801\n"
        "    int m_PostInfinity 4 24 1 0 0x801\n"
        "  GUIStyle plainStyle -1 25 1 0 0x8800\n"
        "    string m_Name -1 26 1 0 0xc800\n"
        "      Array Array -1 27 1 1 0x4801\n"
        "        int size 4 28 1 0 0x801\n"
        "        char data 1 29 1 0 0x801\n"
        "    GUIStyleState m_Normal 28 30 1 0 0x800\n"
        "      PPtr<Texture2D> m_Background 12 31 1 0 0x800\n"
        "        int m_FileID 4 32 1 0 0x801\n"
        "        SInt64 m_PathID 8 33 1 0 0x801\n"
        "      ColorRGBA m_TextColor 16 34 1 0 0x200800\n"
        "        float r 4 35 1 0 0x200801\n"
        "        float g 4 36 1 0 0x200801\n"
        "        float b 4 37 1 0 0x200801\n"
        "        float a 4 38 1 0 0x200801\n";
    // Only the beginning of the dump is compared, up to the first style state. The rest of the
    // style is checked through the member list below.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // The style's members in stored order, with the nodes that align.
    std::vector<std::string> members;
    // Three steps past the first child, since plainStyle is the fourth field of Small. The name
    // check on the next line fails if the fields are reordered.
    TypeTreeCursor styleNode = TypeTreeCursor(tree).FirstChild().Next().Next().Next();
    ASSERT_STREQ(styleNode.Name(), "plainStyle");
    for (TypeTreeCursor child = styleNode.FirstChild(); child.IsValid(); child = child.Next())
        members.push_back(std::string(child.Type()) + " " + child.Name() +
                          ((child.GetNode().m_MetaFlag & 0x4000) != 0 ? " |" : ""));
    // The mark "|" stands after a member that is followed by padding. In a run of bools only the
    // last one has it, in line with PutStyle, which pads after m_RichText and after
    // m_StretchHeight.
    const std::vector<std::string> expectedMembers = {
        "string m_Name |", "GUIStyleState m_Normal", "GUIStyleState m_Hover", "GUIStyleState m_Active",
        "GUIStyleState m_Focused", "GUIStyleState m_OnNormal", "GUIStyleState m_OnHover", "GUIStyleState m_OnActive",
        "GUIStyleState m_OnFocused", "RectOffset m_Border", "RectOffset m_Margin", "RectOffset m_Padding",
        "RectOffset m_Overflow", "PPtr<Font> m_Font", "int m_FontSize", "int m_FontStyle", "int m_Alignment",
        "bool m_WordWrap", "bool m_RichText |", "int m_TextClipping", "int m_ImagePosition",
        "Vector2f m_ContentOffset", "float m_FixedWidth", "float m_FixedHeight", "bool m_StretchWidth",
        "bool m_StretchHeight |"};
    EXPECT_EQ(members, expectedMembers);
    EXPECT_NE(text.find("  Vector2f m_ContentOffset 8 "), std::string::npos);
    // The name x alone could match elsewhere, so the search takes in the end of the parent's line
    // and ties the float to the node directly above it.
    EXPECT_NE(text.find(" 1 0 0x200800\n      float x 4 "), std::string::npos);

    // The gradient's node and the arrays of styles.
    UseRefreshingStyle();
    // The expected bytes are of no use here; MakeWrapped just needs somewhere to put them.
    std::vector<uint8_t> unused;
    TypeTree wrappedTree = TreeOf(MakeWrapped(unused));
    char wrappedDump[65536];
    wrappedTree.Dump(wrappedDump, sizeof(wrappedDump));
    const std::string wrappedText(wrappedDump);
    // 66 is the size without the two padding bytes that follow in the stream: 32 for colours, 32
    // for times and 2 for the counts.
    EXPECT_NE(wrappedText.find("\n  GradientNEW gradient 66 "), std::string::npos);
    EXPECT_NE(wrappedText.find("\n  vector styles -1 "), std::string::npos);
    EXPECT_NE(wrappedText.find("\n      GUIStyle data -1 "), std::string::npos);
    EXPECT_NE(wrappedText.find("\n      AnimationCurve data -1 "), std::string::npos);
}

TEST_F(ScriptFieldWrapperTest, SafeReadFindsStoredFieldsAndReplacesValuesAsAWhole)
{
    // The converters are global state, so the test registers them first and clears them at its
    // end.
    RegisterBuiltinTypeConverters();
    UseRefreshingStyle();
    std::vector<uint8_t> expected;
    Wrapped* w = MakeWrapped(expected);
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianess)})
    {
        SCOPED_TRACE(flags);
        // Zeroed in each pass, because the 4 expected below is the count of a single read.
        g_Refreshes = 0;
        const TypeTree tree = TreeOf(w);
        const Bytes bytes = Write(w, flags);
        Wrapped* back = New<Wrapped>();
        SafeRead(back, tree, bytes, flags);
        EXPECT_EQ(ToVector(Write(back)), expected);
        EXPECT_EQ(g_Refreshes, 4);
    }

    // A stored tree without some members and fields: the absent fields keep
    // their objects and values, the stored values replace the managed ones
    // whole (absent members take the native defaults).
    TypeTree tree = TreeOf(w);
    // Renaming makes the read miss a member, while its bytes stay in the stream. The reader still
    // has to step over them to reach the members behind.
    RenameNode(tree, "offset", "m_Bottom", "m_Lower");
    RenameNode(tree, "style", "m_RichText", "m_Rich");
    RenameNode(tree, "style", "m_Padding", "m_Pad");
    RenameNode(tree, "Base", "curve", "removedCurve");
    RenameNode(tree, "Base", "offsets", "removedOffsets");
    // Changed after the tree was made, which is fine because the tree describes types and not
    // values. The write below picks up the new values.
    Native(w->style).m_RichText = 0; // the stored value under another name
    Native(w->style).m_Padding = RectOffset{6, 6, 6, 6};
    const Bytes bytes = Write(w);
    Wrapped* back = New<Wrapped>();
    back->curve = Constructed<QE::AnimationCurve>();
    QE::AnimationCurve* keptCurve = back->curve;
    Native(keptCurve).AddKey(::Keyframe(5.0f, 5.0f));
    back->offset = Constructed<QE::RectOffset>();
    Native(back->offset) = RectOffset{0, 0, 0, 99};
    back->style = Constructed<RefreshingStyle>();
    // Both the stream and this object now hold 0. Only a style that starts again from the native
    // defaults gives the value expected below.
    Native(back->style).m_RichText = 0; // not the native default
    g_Refreshes = 0;
    SafeRead(back, tree, bytes);
    EXPECT_EQ(back->curve, keptCurve);
    EXPECT_EQ(Native(keptCurve).GetKeyCount(), 1);
    // A field absent from the tree is left alone and stays null, unlike a stored empty array,
    // which creates one.
    EXPECT_EQ(back->offsets, nullptr);
    EXPECT_EQ(Native(back->offset).m_Left, 5);
    // The old value 99 must be gone: the offset is replaced as a whole, and its missing member
    // takes the default 0.
    EXPECT_EQ(Native(back->offset).m_Bottom, 0);
    EXPECT_EQ(Native(back->style).m_RichText, ::GUIStyle().m_RichText);
    EXPECT_EQ(Native(back->style).m_Padding.m_Left, 0);
    EXPECT_EQ(Native(back->style).m_FontSize, 14);
    EXPECT_EQ(Native(back->style).m_Font.GetInstanceID(), 88);
    EXPECT_EQ(g_Refreshes, 4);
    ClearTypeConverters();
}

// Each case changes the type name in the tree and the bytes in the stream to match, then reads
// into a fresh object.
TEST_F(ScriptFieldWrapperTest, StyleMembersOfOtherStoredTypesConvertOrKeepTheirDefaults)
{
    RegisterBuiltinTypeConverters();
    UseRefreshingStyle();
    std::vector<uint8_t> unused;
    Wrapped* w = MakeWrapped(unused);
    struct Case
    {
        const char* member;
        const char* storedType;
        std::vector<uint8_t> value; // the member's stored bytes
        int32_t expected;
    };
    // The same byte 2 gives two results: read as a bool it stays 2, converted from UInt8 it
    // becomes 1. The bytes of the last case are the float 1.0, so neither 1 nor the raw bits may
    // end up in the font size.
    const Case cases[] = {
        {"m_WordWrap", "bool", {2}, 2},                  // a bool keeps its byte
        {"m_WordWrap", "UInt8", {2}, 1},                 // converted to bool
        {"m_FontSize", "unsigned int", {7, 0, 0, 0}, 7}, // converted to int
        {"m_FontSize", "float", {0, 0, 0x80, 0x3f}, 0},  // no conversion: the default
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.member) + " " + c.storedType);
        TypeTree tree = TreeOf(w);
        // Retype the member (same width) and patch its bytes in the stream.
        const std::vector<uint8_t> original = ToVector(Write(w));
        // Stream offset of the style's member: curve 44, gradient 68, offset 16.
        size_t at = 44 + 68 + 16 + 4 + 8 + 8 * 28 + 4 * 16 + 12;
        // The sum above is 440, where m_FontSize starts. Font size, font style and alignment take
        // 4 bytes each, which puts m_WordWrap at 452.
        if (std::strcmp(c.member, "m_WordWrap") == 0)
            at += 12;
        std::vector<uint8_t> patched = original;
        std::memcpy(&patched[at], c.value.data(), c.value.size());
        // The first node of that name belongs to the field style, which comes before the array
        // styles. Stopping there leaves the array elements with their true type, as their bytes
        // are not patched.
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
            if (std::strcmp(tree.GetString(tree.Nodes()[i].m_NameStrOffset), c.member) == 0)
            {
                tree.SetTypeName(int(i), c.storedType);
                break;
            }
        Wrapped* back = New<Wrapped>();
        SafeRead(back, tree, ToBytes(patched));
        ASSERT_NE(back->style, nullptr);
        const ::GUIStyle& style = Native(back->style);
        EXPECT_EQ(std::strcmp(c.member, "m_WordWrap") == 0 ? int32_t(style.m_WordWrap) : style.m_FontSize, c.expected);
        // Stored behind both patched members, so it would be wrong if the read had lost its place
        // in the stream.
        EXPECT_EQ(style.m_ImagePosition, 2); // later members still found
    }
    ClearTypeConverters();
}

// Two passes over the same object: the first only reports the references, the second also stores
// the answers.
TEST_F(ScriptFieldWrapperTest, RemapVisitsEachStyleBackgroundThenItsFont)
{
    UseRefreshingStyle();
    std::vector<uint8_t> unused;
    Wrapped* w = MakeWrapped(unused);
    Native(w->styles->Items()[1]).m_OnFocused.m_Background = PPtr<Texture2D>(55);
    w->styles->Items()[2] = nullptr;
    RecordingFunctor functor;
    // Only 77 and 55 have an answer. Other IDs, such as the font's 88, come back from the functor
    // unchanged.
    functor.answers[77] = 78;
    functor.answers[55] = 56;
    PPtrRemapVisitor observe(functor, false);
    TransferScriptInstance(observe, w, mrt::GetClass<Wrapped>(), nullptr);
    // Nine calls per style, backgrounds in state order, then the font; the
    // null element is visited with its default value.
    std::vector<std::pair<int, uint32_t>> expected;
    // State 2 is m_Active and state 7 is m_OnFocused, the two that the test fills; the other
    // backgrounds are 0. The four calls below stand for the field style and then the three array
    // elements.
    auto addStyle = [&](int active, int onFocused, int font) {
        for (int state = 0; state < 8; ++state)
            expected.emplace_back(state == 2 ? active : state == 7 ? onFocused : 0, 0x800);
        expected.emplace_back(font, 0x800);
    };
    addStyle(77, 0, 88);
    addStyle(0, 0, 0);
    addStyle(0, 55, 0);
    addStyle(0, 0, 0);
    EXPECT_EQ(functor.calls, expected);
    EXPECT_EQ(Native(w->style).m_Active.m_Background.GetInstanceID(), 77);
    // The observing pass runs the after-read step too, and the count of 4 includes the null
    // element.
    EXPECT_EQ(g_Refreshes, 4);

    PPtrRemapVisitor replace(functor, true);
    TransferScriptInstance(replace, w, mrt::GetClass<Wrapped>(), nullptr);
    EXPECT_EQ(Native(w->style).m_Active.m_Background.GetInstanceID(), 78);
    EXPECT_EQ(Native(w->styles->Items()[1]).m_OnFocused.m_Background.GetInstanceID(), 56);
    EXPECT_EQ(Native(w->style).m_Font.GetInstanceID(), 88);
    // Only styles hold references: the other wrappers get no remap command.
    EXPECT_EQ(functor.calls.size(), 2 * expected.size());
}

// Covers wrapper objects that exist but have a null m_Ptr, which is not the same as a null field.
TEST_F(ScriptFieldWrapperTest, WrappersWithoutTheirNativeValueAreNeverReadOrWrittenThrough)
{
    Small* s = New<Small>();
    s->offset = New<QE::RectOffset>(); // made without its constructor: no native value
    s->curve = Constructed<QE::AnimationCurve>();
    s->curve->m_Ptr = nullptr;
    const Bytes written = Write(s);
    // Offset values 1 to 4 differ from the defaults on purpose: the read has to consume them even
    // though there is no native offset to hold them.
    std::vector<uint8_t> stored;
    PutOffset(stored, 1, 2, 3, 4);
    Put(stored, int32_t(0));
    Put(stored, int32_t(0));
    Put(stored, int32_t(2));
    Put(stored, int32_t(2));
    PutStyle(stored, ::GUIStyle());
    EXPECT_EQ(written.size(), stored.size());
    // The first 16 bytes are the offset, written as zeros in place of the missing native value.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(Read(s, ToBytes(stored)), stored.size()); // consumed in step
    EXPECT_EQ(s->offset->m_Ptr, nullptr);
    EXPECT_EQ(s->curve->m_Ptr, nullptr);
}

// The count is checked against the bytes that remain before it is used as an array length.
TEST_F(ScriptFieldWrapperTest, ImpossibleElementCountsReadAsEmptyAndReportOnce)
{
    // Offsets take 16 bytes each: a count of 3 with 40 bytes left is corrupt.
    std::vector<uint8_t> bytes;
    PutOffset(bytes, 0, 0, 0, 0);
    Put(bytes, int32_t(3));
    // Three offsets would need 48 bytes, 8 more than are put here.
    bytes.insert(bytes.end(), 40, 0);
    Small* s = New<Small>();
    // The array starts with one element, so a length of 0 afterwards shows that the failed count
    // cleared it and did not just skip the field.
    s->offsets = NewArray<QE::RectOffset*>({Constructed<QE::RectOffset>()});
    Read(s, ToBytes(bytes));
    EXPECT_EQ(CountLog("is corrupted!"), 1);
    ASSERT_NE(s->offsets, nullptr);
    EXPECT_EQ(s->offsets->Length(), 0);
}

TEST_F(ScriptFieldWrapperTest, TheManagedClassesCreateAndFreeTheirNativeValues)
{
    QE::RectOffset* offset = Constructed<QE::RectOffset>();
    ASSERT_NE(offset->m_Ptr, nullptr);
    EXPECT_EQ(Native(offset).GetHorizontal(), 0);
    QE::Gradient* gradient = Constructed<QE::Gradient>();
    ASSERT_NE(gradient->m_Ptr, nullptr);
    EXPECT_EQ(Native(gradient).m_NumColorKeys, 2);
    QE::GUIStyle* style = Constructed<QE::GUIStyle>();
    ASSERT_NE(style->m_Ptr, nullptr);
    EXPECT_EQ(Native(style).m_OnActive.m_TextColor.a, 1.0f);
    QE::AnimationCurve* curve = Constructed<QE::AnimationCurve>();
    ASSERT_NE(curve->m_Ptr, nullptr);
    EXPECT_EQ(Native(curve).m_PreInfinity, 2);
    // Finalizing frees the value once; a second clean-up finds nothing.
    curve->Finalize();
    EXPECT_EQ(curve->m_Ptr, nullptr);
    // Finalize sets m_Ptr to null when it frees, which is what lets this second call pass without
    // freeing again.
    curve->Finalize();
    style->Finalize();
    gradient->Finalize();
    offset->Finalize();
    EXPECT_EQ(style->m_Ptr, nullptr);
    // An offset that belongs to a style is not the offset's to free.
    QE::RectOffset* borrowed = New<QE::RectOffset>();
    ::GUIStyle owner;
    // The pointer leads into the middle of a local style, which was never allocated on its own.
    // Freeing it would corrupt memory.
    borrowed->m_Ptr = &owner.m_Margin;
    // A set m_SourceStyle marks the offset as borrowed. Finalize then leaves the pointer as it is,
    // which the last check confirms.
    borrowed->m_SourceStyle = Constructed<QE::GUIStyle>();
    borrowed->Finalize();
    EXPECT_EQ(borrowed->m_Ptr, &owner.m_Margin);
}
} // namespace wrapfields
