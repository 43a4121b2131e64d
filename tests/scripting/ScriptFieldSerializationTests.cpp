// Script field serialization: which fields are compiled, their streamed bytes,
// reading back, nested objects, arrays and lists, callbacks, reference remaps.
#include "ScriptFieldTestSupport.h"
#include "core/log/LogOutput.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassIDs.h"
#include "scene/Object.h"
#include "scriptapi/math/Bounds.h"
#include "scriptapi/math/Matrix4x4.h"
#include "scriptapi/math/Vector4.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace stt;
using namespace sft;
namespace QE = QuarnEngine;

namespace fields
{
using mrt::ArrayOf;
using mrt::String;
using IntList = mrt::corlib::List<int32_t>;

// Registered without its values, unlike Level and Stepped, so a stored number can't be checked
// against a list. The round trip of Angry relies on the underlying number 7 alone.
enum class Mood : int32_t
{
    Calm = 0,
    Angry = 7,
};
// Has one byte of storage and is serialized, in contrast to Wide with its eight bytes, which the
// field rules refuse.
enum class Tiny : uint8_t
{
};
// An enumeration of 64 bits is not supported: its field is left out of the stream and of the type
// tree, with a report that names it.
enum class Wide : int64_t
{
};
// Enumerations that declare their values; Bits is a set of flags.
enum class Level : int32_t
{
    Low = 0,
    High = 5,
};
// As a set of flags it accepts 0, 1, 4 and 5, the unions of its bits. The value 2 is no declared
// bit, and 255 contains undeclared ones.
enum class Bits : uint8_t
{
    One = 1,
    Four = 4,
};
// Has no value 0, so a damaged array element can't fall back to 0 and takes First, which is 2.
enum class Stepped : int32_t
{
    First = 2,
    Second = 3,
};

constexpr uint32_t kSerializableClass = mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable;

// Counts runs of Inner's constructor. Tests that care about it reset it just before the step they
// measure.
int g_InnerConstructed = 0;

// A serializable class and a serializable struct of the game.
struct Inner : mrt::Object
{
    int32_t number;
    String* text;
    void Constructor()
    {
        ++g_InnerConstructed;
        // A value the stream doesn't produce by accident. Finding 42 in an Inner shows that the
        // constructor ran somewhere on the way.
        number = 42;
    }
};
// A value type, held inline by its owner: unlike Inner it can't be null, so there is nothing to
// create on write or read.
struct Point
{
    float x;
    int16_t y;
};

// One field of every kind the streamed back ends carry.
struct AllKinds : QE::MonoBehaviour
{
    bool flag;
    char16_t letter;
    int8_t sbyte;
    uint8_t ubyte;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float single;
    double dbl;
    String* text;
    Mood mood;
    Tiny tiny;
    // From here to mask the fields are plain values lying side by side, and the round trip test
    // compares them as one block of memory that ends at texture. A field that holds a pointer must
    // not be placed between them.
    QE::Vector2 v2;
    QE::Vector3 v3;
    QE::Vector4 v4;
    QE::Rect rect;
    QE::Quaternion rotation;
    QE::Matrix4x4 matrix;
    QE::Bounds bounds;
    QE::Color color;
    QE::Color32 color32;
    QE::LayerMask mask;
    QE::Texture* texture;
    // A null nested object is not streamed as null. Writing first puts a constructed instance
    // here, so the stream holds the fields of a real Inner.
    Inner* inner;
    Point point;
    ArrayOf<bool>* flags;
    ArrayOf<char16_t>* letters;
    ArrayOf<int8_t>* sbytes;
    ArrayOf<uint8_t>* bytes;
    ArrayOf<int16_t>* shorts;
    ArrayOf<int32_t>* ints;
    ArrayOf<double>* doubles;
    ArrayOf<String*>* texts;
    ArrayOf<QE::Vector3>* vectors;
    ArrayOf<QE::Matrix4x4>* matrices;
    ArrayOf<QE::Color32>* colors32;
    ArrayOf<Mood>* moods;
    ArrayOf<QE::Texture*>* textures;
    ArrayOf<Inner*>* inners;
    ArrayOf<Point>* points;
    // Streamed like an array of its first size items; spare capacity in the backing array doesn't
    // reach the stream.
    IntList* list;
};

// The alignment cases, in stream order.
struct Packed : QE::MonoBehaviour
{
    // One byte in front of an int32_t, so three padding bytes must follow it in the stream.
    bool flag;
    int32_t number;
    ArrayOf<uint8_t>* bytes;
    ArrayOf<int16_t>* shorts;
    ArrayOf<String*>* texts;
    char16_t letter;
    // Receives a text with a NUL in the middle, of which the stream keeps the part before it.
    String* nul;
    // Memory runs column by column and the stream row by row, so the written order differs from a
    // plain copy.
    QE::Matrix4x4 matrix;
};

// Which fields are serialized.
struct Delegate : mrt::MulticastDelegate {};
// The fields of this class are accepted or refused by their flags, attributes, names and types.
// Those that reach the stream are publicField, markedPrivate, self and last, in this order.
struct Rules : QE::MonoBehaviour
{
    int32_t publicField;
    int32_t privateField;
    int32_t markedPrivate;
    int32_t staticLike;
    int32_t readOnly;
    int32_t notSerialized;
    int32_t dotted;
    Delegate* handler;
    // The class derives from the engine's Object, so this is a reference to an engine object and
    // not a nested copy of Rules. That also keeps it from recursing.
    Rules* self;
    Wide wide;
    // Comes after the refused fields, to show that skipping them doesn't shift what follows.
    int32_t last;
};
struct PrivateAll : QE::MonoBehaviour
{
    int32_t hidden;
};
struct Base : QE::MonoBehaviour
{
    int32_t baseValue;
};
// Declares no serialization flag or attribute of its own. Its stream begins with the field of Base
// and ends with its own.
struct Derived : Base
{
    int32_t derivedValue;
};

// Callbacks, counted per call.
int g_Before = 0;
int g_After = 0;
// Records the order of the calls, which the two counters can't show.
std::vector<std::string> g_CallbackOrder;
// The nested half of the callback test. Its entries start with "inner-", so the order relative to
// the Listener that holds it can be read off.
struct Receiver : mrt::Object
{
    int32_t value;
    void OnBeforeSerialize()
    {
        ++g_Before;
        g_CallbackOrder.push_back("inner-before");
    }
    void OnAfterDeserialize()
    {
        ++g_After;
        g_CallbackOrder.push_back("inner-after");
    }
};
// Derives from Base, so its stream starts with baseValue, followed by the fields of the nested
// receiver.
struct Listener : Base
{
    Receiver* receiver;
    void OnBeforeSerialize()
    {
        ++g_Before;
        g_CallbackOrder.push_back("before");
    }
    void OnAfterDeserialize()
    {
        ++g_After;
        g_CallbackOrder.push_back("after");
    }
};

// A composition cycle: A holds B, B holds A.
struct CycleB;
// Adds 4 bytes for its value at each depth it occupies, while CycleB adds the 12 bytes of a
// vector. The different sizes let the test tell from the length of the stream how often each was
// written.
struct CycleA : mrt::Object
{
    CycleB* b;
    int32_t value;
};
struct CycleB : mrt::Object
{
    CycleA* a;
    QE::Vector3 position;
};
// Its field starts the chain at depth 1. The instances are null at first, and writing creates them
// level by level until the depth limit cuts the chain.
struct CycleRoot : QE::MonoBehaviour
{
    CycleA* a;
};

// References for the remap.
struct Holder : mrt::Object
{
    int32_t number;
    QE::Texture* inside;
};
// Contains no object reference, so the remap has nothing to visit in it and leaves a null field of
// this type as it is.
struct Plain : mrt::Object
{
    int32_t number;
};
// The order of the fields matters: the test on impossible counts addresses them as slots 0 to 3
// and places a zero count for each slot in front of the one it damages.
struct Counts : QE::MonoBehaviour
{
    ArrayOf<int32_t>* ints;
    ArrayOf<String*>* texts;
    ArrayOf<QE::Texture*>* textures;
    ArrayOf<Holder*>* holders;
};
// The type-tree cases.
struct TreeSample : QE::MonoBehaviour
{
    bool flag;
    int32_t number;
    String* text;
    ArrayOf<bool>* flags;
    ArrayOf<int8_t>* sbytes;
    IntList* list;
    QE::Color32 color32;
    QE::LayerMask mask;
    QE::Texture* texture;
    Wide wide;
    Tiny tiny;
    Inner* inner;
    // The element class differs from Inner so that its tree nodes show how an array of nested
    // objects is described.
    ArrayOf<Plain*>* plains;
};
// The same script before and after its fields changed.
struct OldLayout : QE::MonoBehaviour
{
    int32_t number;
    // Has no counterpart in NewLayout. Its length varies, so a reader has to work out its extent
    // from the data to reach the fields behind it.
    String* removed;
    float ratio;
    int32_t asFloat;
    QE::Vector3 v;
    ArrayOf<int32_t>* ints;
    String* name;
    Inner* inner;
    int32_t wasInt;
    ArrayOf<Point>* points;
    QE::Color32 color32;
};
// Matches OldLayout by field name in a different order, with some types changed and some fields
// added. Declaration order here must not influence where a value is read from.
struct NewLayout : QE::MonoBehaviour
{
    String* name;
    float asFloat;
    // The stored field of this name is a float, a change without a conversion to int, so the value
    // already present is kept.
    int32_t ratio;
    // Was a vector of three components. The fourth isn't in the data and keeps what the object
    // had.
    QE::Vector4 v;
    ArrayOf<int32_t>* ints;
    int32_t added;
    int32_t number;
    Inner* inner;
    // Widened from a signed int, so a stored -1 is sign-extended and reads as the largest 64-bit
    // number.
    uint64_t wasInt;
    ArrayOf<Point>* points;
    QE::Color32 color32;
    IntList* addedList;
    ArrayOf<int32_t>* addedArray;
};
// Pairs single fields with arrays, because damage is handled differently in them: a field keeps
// its class's value, while an array element falls back to 0 or the first declared value.
struct Enumerated : QE::MonoBehaviour
{
    Level level;
    Bits bits;
    Stepped stepped;
    ArrayOf<Level>* levels;
    ArrayOf<Stepped>* steps;
};
struct References : QE::MonoBehaviour
{
    int32_t number;
    QE::Texture* first;
    Holder* holder;
    ArrayOf<QE::Texture*>* array;
    Plain* plain;
    ArrayOf<Holder*>* holders;
    // Declared narrower than first, so it can refuse a texture that first accepts.
    QE::Texture2D* typed;
};

MRT_CLASS(Inner, mrt::Object, "Game.dll", "Fields", "Inner")
{
    c.TypeFlags(kSerializableClass);
    c.Field("number", &Inner::number);
    c.Field("text", &Inner::text);
    // Registered as ".ctor", the name under which a managed constructor is found. It makes
    // instances created during a transfer hold 42 in number.
    c.Method<&Inner::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
MRT_VALUETYPE(Point, "Game.dll", "Fields", "Point")
{
    c.TypeFlags(kSerializableClass | mrt::kTypeAttrSealed);
    c.Field("x", &Point::x);
    c.Field("y", &Point::y);
}
// With no values listed there is nothing a stored number could contradict. The same holds for
// Tiny, which is why the round trip may store the undeclared 9 in it.
MRT_ENUM(Mood, "Game.dll", "Fields", "Mood") {}
MRT_ENUM(Tiny, "Game.dll", "Fields", "Tiny") {}
MRT_ENUM(Wide, "Game.dll", "Fields", "Wide") {}
MRT_ENUM(Level, "Game.dll", "Fields", "Level") { c.Value("Low", Level::Low).Value("High", Level::High); }
// Flags() turns the check from membership in the list into a check of bits: 5 passes as One and
// Four together, although 5 itself isn't listed.
MRT_ENUM(Bits, "Game.dll", "Fields", "Bits") { c.Value("One", Bits::One).Value("Four", Bits::Four).Flags(); }
MRT_ENUM(Stepped, "Game.dll", "Fields", "Stepped") { c.Value("First", Stepped::First).Value("Second", Stepped::Second); }
// Makes the list of int32_t known as a managed class, which the IntList fields below need.
MRT_LIST_INSTANCE(int32_t)
MRT_CLASS(Enumerated, QE::MonoBehaviour, "Game.dll", "Fields", "Enumerated")
{
    c.Field("level", &Enumerated::level);
    c.Field("bits", &Enumerated::bits);
    c.Field("stepped", &Enumerated::stepped);
    c.Field("levels", &Enumerated::levels);
    c.Field("steps", &Enumerated::steps);
}

MRT_CLASS(AllKinds, QE::MonoBehaviour, "Game.dll", "Fields", "AllKinds")
{
    c.Field("flag", &AllKinds::flag);
    c.Field("letter", &AllKinds::letter);
    c.Field("sbyte", &AllKinds::sbyte);
    c.Field("ubyte", &AllKinds::ubyte);
    c.Field("i16", &AllKinds::i16);
    c.Field("u16", &AllKinds::u16);
    c.Field("i32", &AllKinds::i32);
    c.Field("u32", &AllKinds::u32);
    c.Field("i64", &AllKinds::i64);
    c.Field("u64", &AllKinds::u64);
    c.Field("single", &AllKinds::single);
    c.Field("dbl", &AllKinds::dbl);
    c.Field("text", &AllKinds::text);
    c.Field("mood", &AllKinds::mood);
    c.Field("tiny", &AllKinds::tiny);
    c.Field("v2", &AllKinds::v2);
    c.Field("v3", &AllKinds::v3);
    c.Field("v4", &AllKinds::v4);
    c.Field("rect", &AllKinds::rect);
    c.Field("rotation", &AllKinds::rotation);
    c.Field("matrix", &AllKinds::matrix);
    c.Field("bounds", &AllKinds::bounds);
    c.Field("color", &AllKinds::color);
    c.Field("color32", &AllKinds::color32);
    c.Field("mask", &AllKinds::mask);
    c.Field("texture", &AllKinds::texture);
    c.Field("inner", &AllKinds::inner);
    c.Field("point", &AllKinds::point);
    c.Field("flags", &AllKinds::flags);
    c.Field("letters", &AllKinds::letters);
    c.Field("sbytes", &AllKinds::sbytes);
    c.Field("bytes", &AllKinds::bytes);
    c.Field("shorts", &AllKinds::shorts);
    c.Field("ints", &AllKinds::ints);
    c.Field("doubles", &AllKinds::doubles);
    c.Field("texts", &AllKinds::texts);
    c.Field("vectors", &AllKinds::vectors);
    c.Field("matrices", &AllKinds::matrices);
    c.Field("colors32", &AllKinds::colors32);
    c.Field("moods", &AllKinds::moods);
    c.Field("textures", &AllKinds::textures);
    c.Field("inners", &AllKinds::inners);
    c.Field("points", &AllKinds::points);
    c.Field("list", &AllKinds::list);
}
MRT_CLASS(Packed, QE::MonoBehaviour, "Game.dll", "Fields", "Packed")
{
    c.Field("flag", &Packed::flag);
    c.Field("number", &Packed::number);
    c.Field("bytes", &Packed::bytes);
    c.Field("shorts", &Packed::shorts);
    c.Field("texts", &Packed::texts);
    c.Field("letter", &Packed::letter);
    c.Field("nul", &Packed::nul);
    c.Field("matrix", &Packed::matrix);
}
MRT_CLASS(Delegate, mrt::MulticastDelegate, "Game.dll", "Fields", "Handler") {}
MRT_CLASS(Rules, QE::MonoBehaviour, "Game.dll", "Fields", "Rules")
{
    c.Field("publicField", &Rules::publicField);
    c.Field("privateField", &Rules::privateField, mrt::kFieldPrivate);
    // The attribute is the sole difference from privateField, and it is enough to bring a private
    // field into the stream.
    c.Field("markedPrivate", &Rules::markedPrivate, mrt::kFieldPrivate, {mrt::Attr<QE::SerializeField>()});
    // A constant of the class, not data of an instance, hence the literal flag. It is not
    // streamed.
    c.Field("staticLike", &Rules::staticLike, mrt::kFieldPublic | mrt::kFieldLiteral | mrt::kFieldNotSerialized);
    c.Field("readOnly", &Rules::readOnly, mrt::kFieldPublic | mrt::kFieldInitOnly);
    c.Field("notSerialized", &Rules::notSerialized, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    // The managed name differs from the C++ member on purpose: the dots in it are what keep the
    // field out of the stream.
    c.Field("Fields.IThing.dotted", &Rules::dotted);
    c.Field("handler", &Rules::handler);
    c.Field("self", &Rules::self);
    c.Field("wide", &Rules::wide);
    c.Field("last", &Rules::last);
}
MRT_CLASS(PrivateAll, QE::MonoBehaviour, "Game.dll", "Fields", "PrivateAll")
{
    // Placed on the class, it has the effect that SerializeField has on one field: the private
    // field inside is streamed.
    c.Attribute<QE::SerializePrivateVariables>();
    c.Field("hidden", &PrivateAll::hidden, mrt::kFieldPrivate);
}
MRT_CLASS(Base, QE::MonoBehaviour, "Game.dll", "Fields", "Base")
{
    c.TypeFlags(kSerializableClass);
    c.Field("baseValue", &Base::baseValue);
}
MRT_CLASS(Derived, Base, "Game.dll", "Fields", "Derived") { c.Field("derivedValue", &Derived::derivedValue); }
MRT_CLASS(Receiver, mrt::Object, "Game.dll", "Fields", "Receiver")
{
    c.TypeFlags(kSerializableClass);
    // Registration of the interface, together with the two methods under their managed names, is
    // what a transfer uses to find the callbacks. The C++ struct alone says nothing about them.
    c.Implements<QE::ISerializationCallbackReceiver>();
    c.Field("value", &Receiver::value);
    c.Method<&Receiver::OnBeforeSerialize>("OnBeforeSerialize", mrt::kMethodPublic | mrt::kMethodVirtual);
    c.Method<&Receiver::OnAfterDeserialize>("OnAfterDeserialize", mrt::kMethodPublic | mrt::kMethodVirtual);
}
MRT_CLASS(Listener, Base, "Game.dll", "Fields", "Listener")
{
    c.Implements<QE::ISerializationCallbackReceiver>();
    c.Field("receiver", &Listener::receiver);
    c.Method<&Listener::OnBeforeSerialize>("OnBeforeSerialize", mrt::kMethodPublic | mrt::kMethodVirtual);
    c.Method<&Listener::OnAfterDeserialize>("OnAfterDeserialize", mrt::kMethodPublic | mrt::kMethodVirtual);
}
MRT_CLASS(CycleA, mrt::Object, "Game.dll", "Fields", "CycleA")
{
    c.TypeFlags(kSerializableClass);
    c.Field("b", &CycleA::b);
    c.Field("value", &CycleA::value);
}
MRT_CLASS(CycleB, mrt::Object, "Game.dll", "Fields", "CycleB")
{
    c.TypeFlags(kSerializableClass);
    c.Field("a", &CycleB::a);
    c.Field("position", &CycleB::position);
}
MRT_CLASS(CycleRoot, QE::MonoBehaviour, "Game.dll", "Fields", "CycleRoot") { c.Field("a", &CycleRoot::a); }
MRT_CLASS(Holder, mrt::Object, "Game.dll", "Fields", "Holder")
{
    c.TypeFlags(kSerializableClass);
    c.Field("number", &Holder::number);
    c.Field("inside", &Holder::inside);
}
MRT_CLASS(Plain, mrt::Object, "Game.dll", "Fields", "Plain")
{
    c.TypeFlags(kSerializableClass);
    c.Field("number", &Plain::number);
}
MRT_CLASS(Counts, QE::MonoBehaviour, "Game.dll", "Fields", "Counts")
{
    c.Field("ints", &Counts::ints);
    c.Field("texts", &Counts::texts);
    c.Field("textures", &Counts::textures);
    c.Field("holders", &Counts::holders);
}
MRT_CLASS(TreeSample, QE::MonoBehaviour, "Game.dll", "Fields", "TreeSample")
{
    c.Field("flag", &TreeSample::flag);
    c.Field("number", &TreeSample::number);
    c.Field("text", &TreeSample::text);
    c.Field("flags", &TreeSample::flags);
    c.Field("sbytes", &TreeSample::sbytes);
    c.Field("list", &TreeSample::list);
    c.Field("color32", &TreeSample::color32);
    c.Field("mask", &TreeSample::mask);
    c.Field("texture", &TreeSample::texture);
    c.Field("wide", &TreeSample::wide);
    c.Field("tiny", &TreeSample::tiny);
    c.Field("inner", &TreeSample::inner);
    c.Field("plains", &TreeSample::plains);
}
MRT_CLASS(OldLayout, QE::MonoBehaviour, "Game.dll", "Fields", "OldLayout")
{
    c.Field("number", &OldLayout::number);
    c.Field("removed", &OldLayout::removed);
    c.Field("ratio", &OldLayout::ratio);
    c.Field("asFloat", &OldLayout::asFloat);
    c.Field("v", &OldLayout::v);
    c.Field("ints", &OldLayout::ints);
    c.Field("name", &OldLayout::name);
    c.Field("inner", &OldLayout::inner);
    c.Field("wasInt", &OldLayout::wasInt);
    c.Field("points", &OldLayout::points);
    c.Field("color32", &OldLayout::color32);
}
MRT_CLASS(NewLayout, QE::MonoBehaviour, "Game.dll", "Fields", "NewLayout")
{
    c.Field("name", &NewLayout::name);
    c.Field("asFloat", &NewLayout::asFloat);
    c.Field("ratio", &NewLayout::ratio);
    c.Field("v", &NewLayout::v);
    c.Field("ints", &NewLayout::ints);
    c.Field("added", &NewLayout::added);
    c.Field("number", &NewLayout::number);
    c.Field("inner", &NewLayout::inner);
    c.Field("wasInt", &NewLayout::wasInt);
    c.Field("points", &NewLayout::points);
    c.Field("color32", &NewLayout::color32);
    c.Field("addedList", &NewLayout::addedList);
    c.Field("addedArray", &NewLayout::addedArray);
}
MRT_CLASS(References, QE::MonoBehaviour, "Game.dll", "Fields", "References")
{
    c.Field("number", &References::number);
    c.Field("first", &References::first);
    c.Field("holder", &References::holder);
    c.Field("array", &References::array);
    c.Field("plain", &References::plain);
    c.Field("holders", &References::holders);
    c.Field("typed", &References::typed);
}

// ---------------------------------------------------------------------------
// Helpers

void PutText(std::vector<uint8_t>& out, const char* text)
{
    // Builds the streamed form of a text: a 32-bit length, the bytes without a terminator, then
    // padding. "ab" takes 4 + 2 + 2 = 8 bytes. The length doesn't count the padding.
    Put(out, int32_t(std::strlen(text)));
    out.insert(out.end(), text, text + std::strlen(text));
    Pad(out);
}
class ScriptFieldTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // The engine's value and wrapper classes the field rules compare with.
        GetMonoManager()->ResolveCommonClasses();
        // The log and the counters are global and outlive a test, so each test starts them from
        // zero here.
        g_Log.clear();
        g_InnerConstructed = 0;
        g_Before = g_After = 0;
        g_CallbackOrder.clear();
    }
    void TearDown() override
    {
        // The engine objects go before the base class takes down what they were created in.
        for (Object* object : m_Objects)
            DestroyTestObject(object);
        ScriptingTest::TearDown();
    }
    // An engine object of the class and its managed wrapper.
    template<class W>
    W* Wrapped(int classID)
    {
        // The object is recorded for TearDown before its wrapper is requested. The cast to W isn't
        // checked, so the caller has to pair a class ID with a wrapper type that fits it.
        Object* object = NewTestObject(classID);
        m_Objects.push_back(object);
        return static_cast<W*>(GetOrCreateScriptingObject(object));
    }
    std::vector<Object*> m_Objects;
};

// ---------------------------------------------------------------------------
// Streamed bytes

TEST_F(ScriptFieldTest, WritesTheAlignmentCasesByteForByte)
{
    Packed* p = New<Packed>();
    p->flag = true;
    p->number = 0x01020304;
    p->bytes = NewArray<uint8_t>({1, 2, 3, 4, 5});
    p->shorts = NewArray<int16_t>({-1, 2, 3});
    p->texts = NewArray<String*>({mrt::StringNew("ab"), mrt::StringNew("c")});
    p->letter = u'\u00e9';
    // Length 3 is given explicitly, so the string really contains x, NUL and y.
    p->nul = mrt::StringNewUtf16(u"x\0y", 3);
    // Treats the sixteen floats as one run starting at m00 and numbers them in memory order, so
    // that each value tells its position: m30 becomes 3 and m03 becomes 12.
    float* m = &p->matrix.m00;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);

    // Put together by hand and not by a second call of the writer, so that the layout itself is
    // pinned down.
    std::vector<uint8_t> expected;
    Put(expected, uint8_t(1)); // bool, 3 padding bytes
    Pad(expected);
    Put(expected, int32_t(0x01020304));
    Put(expected, int32_t(5)); // 5 bytes, 3 padding bytes
    for (uint8_t b = 1; b <= 5; ++b)
        Put(expected, b);
    // Padding follows the whole array and not its single elements: five bytes stay adjacent and
    // get three bytes behind them.
    Pad(expected);
    Put(expected, int32_t(3)); // 3 shorts, 2 padding bytes
    Put(expected, int16_t(-1));
    Put(expected, int16_t(2));
    Put(expected, int16_t(3));
    Pad(expected);
    Put(expected, int32_t(2)); // strings align one by one
    PutText(expected, "ab");
    PutText(expected, "c");
    // The character is written as a 16-bit number, not as UTF-8, and padded to 4 bytes.
    Put(expected, uint16_t(0xe9));
    Pad(expected);
    PutText(expected, "x"); // cut at the NUL
    // Row by row: e00 e01 e02 e03 is memory 0 4 8 12.
    for (int k = 0; k < 16; ++k)
        Put(expected, float((k / 4) + 4 * (k % 4)));

    // Adds up to 128 bytes: 4 for the flag, 4 for the number, 12 for the bytes, 12 for the shorts,
    // 20 for the texts, 4 for the letter, 8 for the cut string and 64 for the matrix.
    const Bytes written = Write(p);
    EXPECT_EQ(ToVector(written), expected);

    Packed* back = New<Packed>();
    // Read returns the number of bytes it consumed. Equality with the size shows that the reader
    // stepped over the same padding the writer inserted.
    EXPECT_EQ(Read(back, written), written.size());
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->number, 0x01020304);
    ASSERT_NE(back->bytes, nullptr);
    EXPECT_EQ(back->bytes->Length(), 5);
    EXPECT_EQ(back->shorts->Items()[0], -1);
    EXPECT_EQ(Utf8(back->texts->Items()[1]), "c");
    EXPECT_EQ(back->letter, u'\u00e9');
    EXPECT_EQ(Utf8(back->nul), "x");
    // Checks that reading undoes the reordering. Stream position 1 carries memory position 1 / 4 +
    // 4 * (1 % 4) = 4, so a reader copying straight through would put 12 here instead of 3.
    EXPECT_EQ(back->matrix.m30, 3.0f);
    EXPECT_EQ(back->matrix.m03, 12.0f);
    // Writing the object that was read must give the same bytes, which covers the elements not
    // compared one by one above.
    EXPECT_EQ(ToVector(Write(back)), expected);
}

TEST_F(ScriptFieldTest, EveryKindRoundTripsThroughWriteAndRead)
{
    QE::Texture* texture = Wrapped<QE::Texture>(ClassID::Texture3D);
    AllKinds* a = New<AllKinds>();
    a->flag = true;
    a->letter = u'Z';
    a->sbyte = -5;
    // Above the signed range of its width, as are u16, u32 and u64 below. A read through the
    // signed type of the same size would bring back a negative number.
    a->ubyte = 200;
    a->i16 = -300;
    a->u16 = 60000;
    a->i32 = -70000;
    a->u32 = 4000000000u;
    a->i64 = -(int64_t(1) << 40);
    a->u64 = uint64_t(1) << 63;
    a->single = 1.5f;
    a->dbl = -2.25;
    // The two escaped bytes are one character in UTF-8, so text conversion in both directions is
    // covered and not just plain ASCII.
    a->text = mrt::StringNew("h\xc3\xa9llo");
    a->mood = Mood::Angry;
    a->tiny = Tiny(9);
    a->v2 = {1, 2};
    a->v3 = {3, 4, 5};
    a->v4.x = 6;
    a->v4.w = 9;
    a->rect.m_X = 10;
    a->rect.m_Height = 13;
    a->rotation.w = 1;
    a->matrix.m12 = 7;
    a->bounds.m_Extents.z = 3;
    a->color.a = 0.5f;
    a->color32 = QE::Color32(1, 2, 3, 4);
    a->mask.m_Mask = 0x30;
    a->texture = texture;
    a->inner = New<Inner>();
    a->inner->number = 17;
    a->inner->text = mrt::StringNew("in");
    a->point = {2.5f, -4};
    a->flags = NewArray<bool>({true, false, true});
    a->letters = NewArray<char16_t>({u'a', u'b'});
    a->sbytes = NewArray<int8_t>({-1});
    // An empty array, whereas shorts is left null. Both are expected to come back as arrays of
    // length 0.
    a->bytes = NewArray<uint8_t>({});
    a->ints = NewArray<int32_t>({1, -2, 3});
    // Negative zero compares equal to zero, so the check further down looks at the sign bit.
    a->doubles = NewArray<double>({-0.0, 1e300});
    a->texts = NewArray<String*>({nullptr, mrt::StringNew("t")});
    a->vectors = NewArray<QE::Vector3>({QE::Vector3{1, 2, 3}});
    QE::Matrix4x4 m = {};
    m.m31 = 8;
    a->matrices = NewArray<QE::Matrix4x4>({m});
    a->colors32 = NewArray<QE::Color32>({QE::Color32(5, 6, 7, 8)});
    a->moods = NewArray<Mood>({Mood::Angry, Mood::Calm});
    a->textures = NewArray<QE::Texture*>({texture, nullptr});
    Inner* element = New<Inner>();
    element->number = 3;
    // The second element is null. Writing puts a constructed Inner in its place, and the reader
    // therefore finds 42 there.
    a->inners = NewArray<Inner*>({element, nullptr});
    a->points = NewArray<Point>({Point{1, 2}, Point{3, 4}});
    a->list = New<IntList>();
    // Eight slots but a size of 3: the five spare ones must not be written.
    a->list->items = NewArray<int32_t>({4, 5, 6, 0, 0, 0, 0, 0});
    a->list->size = 3;

    const Bytes written = Write(a);
    AllKinds* b = New<AllKinds>();
    EXPECT_EQ(Read(b, written), written.size());
    EXPECT_TRUE(b->flag);
    EXPECT_EQ(b->letter, u'Z');
    EXPECT_EQ(b->sbyte, -5);
    EXPECT_EQ(b->ubyte, 200);
    EXPECT_EQ(b->i16, -300);
    EXPECT_EQ(b->u16, 60000);
    EXPECT_EQ(b->i32, -70000);
    EXPECT_EQ(b->u32, 4000000000u);
    EXPECT_EQ(b->i64, a->i64);
    EXPECT_EQ(b->u64, a->u64);
    EXPECT_EQ(b->single, 1.5f);
    EXPECT_EQ(b->dbl, -2.25);
    EXPECT_EQ(Utf8(b->text), "h\xc3\xa9llo");
    EXPECT_EQ(b->mood, Mood::Angry);
    EXPECT_EQ(int(b->tiny), 9);
    // The distance in bytes from v2 to texture, which takes in the value fields from v2 to mask.
    // One comparison then covers the components that are not looked at singly.
    const size_t valueBytes = size_t(reinterpret_cast<char*>(&a->texture) - reinterpret_cast<char*>(&a->v2));
    EXPECT_EQ(std::memcmp(&b->v2, &a->v2, valueBytes), 0);
    EXPECT_EQ(b->texture, texture);
    ASSERT_NE(b->inner, nullptr);
    EXPECT_EQ(b->inner->number, 17);
    EXPECT_EQ(Utf8(b->inner->text), "in");
    EXPECT_EQ(b->point.y, -4);
    EXPECT_EQ(b->flags->Length(), 3);
    EXPECT_EQ(b->letters->Items()[1], u'b');
    EXPECT_EQ(b->bytes->Length(), 0);
    EXPECT_EQ(b->shorts->Length(), 0); // null written as empty
    EXPECT_EQ(b->ints->Items()[1], -2);
    EXPECT_TRUE(std::signbit(b->doubles->Items()[0]));
    EXPECT_EQ(Utf8(b->texts->Items()[0]), ""); // null element as empty text
    EXPECT_EQ(b->vectors->Items()[0].z, 3);
    EXPECT_EQ(b->matrices->Items()[0].m31, 8);
    EXPECT_EQ(b->colors32->Items()[0].a, 8);
    EXPECT_EQ(b->moods->Items()[0], Mood::Angry);
    EXPECT_EQ(b->textures->Items()[0], texture);
    EXPECT_EQ(b->textures->Items()[1], nullptr);
    ASSERT_EQ(b->inners->Length(), 2);
    EXPECT_EQ(b->inners->Items()[0]->number, 3);
    EXPECT_EQ(b->inners->Items()[1]->number, 42); // the null element was constructed on write
    EXPECT_EQ(b->points->Items()[1].y, 4);
    ASSERT_NE(b->list, nullptr);
    EXPECT_EQ(b->list->size, 3);
    // The new list gets a backing array of exactly the stored count, not the capacity of 8 the
    // writer had.
    EXPECT_EQ(b->list->items->Length(), 3);
    EXPECT_EQ(b->list->items->Items()[2], 6);
    EXPECT_EQ(ToVector(Write(b)), ToVector(written));
}

// A stored number that is not one, or infinite, means nothing to any script:
// each field holding one is named once, whatever kind of value holds the
// floats (a vector, a matrix, a nested struct, an array's elements). Such a
// field keeps the value its class gave it (here 0 throughout); in an array
// the damaged number reads as 0 and the finite numbers around it are kept.
TEST_F(ScriptFieldTest, NumbersThatAreNoNumbersReadAsZeroAndAreNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    AllKinds* a = New<AllKinds>();
    a->single = nan;
    a->dbl = -std::numeric_limits<double>::infinity();
    // One infinite component spoils the field as a whole: on reading, the finite 3 and 5 are
    // dropped with it.
    a->v3 = {3, -inf, 5};
    a->matrix.m12 = nan;
    // A finite number in a damaged matrix, so the test can tell that the entire field falls back
    // and not just m12.
    a->matrix.m00 = 2;
    // The control: a finite value among damaged fields has to arrive unchanged.
    a->color.a = 0.5f;
    // The members of a nested struct count as fields of their own. Only x is damaged and named,
    // and y still reads as 7.
    a->point = {inf, 7};
    a->doubles = NewArray<double>({1e300, std::numeric_limits<double>::quiet_NaN()});
    // Arrays are repaired number by number: the elements become {1, 0, 3} and {0, 2, 0}. Three bad
    // numbers still give one report for the field.
    a->vectors = NewArray<QE::Vector3>({QE::Vector3{1, nan, 3}, QE::Vector3{inf, 2, nan}});
    const Bytes written = Write(a);
    // Cleared between writing and reading, so that the counts below concern the read alone.
    g_Log.clear();
    AllKinds* b = New<AllKinds>();
    EXPECT_EQ(Read(b, written), written.size());
    EXPECT_EQ(b->single, 0.0f);
    EXPECT_EQ(b->dbl, 0.0);
    EXPECT_EQ(b->v3.x, 0.0f);
    EXPECT_EQ(b->v3.y, 0.0f);
    EXPECT_EQ(b->v3.z, 0.0f);
    EXPECT_EQ(b->matrix.m12, 0.0f);
    EXPECT_EQ(b->matrix.m00, 0.0f);
    EXPECT_EQ(b->color.a, 0.5f);
    EXPECT_EQ(b->point.x, 0.0f);
    EXPECT_EQ(b->point.y, 7.0f);
    EXPECT_EQ(b->doubles->Items()[0], 1e300);
    EXPECT_EQ(b->doubles->Items()[1], 0.0);
    EXPECT_EQ(b->vectors->Items()[0].y, 0.0f);
    EXPECT_EQ(b->vectors->Items()[1].x, 0.0f);
    EXPECT_EQ(b->vectors->Items()[1].y, 2.0f);
    EXPECT_EQ(b->vectors->Items()[1].z, 0.0f);
    // One line a field, however many of its numbers are damaged.
    EXPECT_EQ(CountLog("is damaged"), 7);
    // These are the seven fields of the total above. The damaged part of point appears under its
    // member name x.
    for (const char* field : {"single", "dbl", "v3", "matrix", "x", "doubles", "vectors"})
        EXPECT_EQ(CountLog(std::string("A value read in field ") + field + " is damaged"), 1) << field;
    EXPECT_EQ(CountLog("A value read in field single is damaged: the value nan, which the maths it feeds cannot use: "
                       "it reads as its default"),
              1);
    // Finite numbers read as they are.
    g_Log.clear();
    AllKinds* c = New<AllKinds>();
    // What was read before holds finite numbers, so writing and reading it again must produce no
    // report.
    Read(c, Write(b));
    EXPECT_EQ(CountLog("is damaged"), 0);
}

// Past the bound a game states for its scripts' numbers, a stored number is
// damage as one that is no number is: named once a field, which keeps its
// class's value (0 here; an array's element reads as 0). A bool stored as
// other than 0 or 1 is damage whatever the bound. Numbers at the bound, and
// every number while none is stated, are kept.
TEST_F(ScriptFieldTest, NumbersPastTheStatedBoundAndBoolsOtherThanZeroOrOneAreNamedAndKeepTheirDefault)
{
    // The bound is a setting shared by the process. This guard remembers it on construction and
    // puts it back on destruction, also when the test is left early.
    struct Bound
    {
        double previous = GetMaxStoredScriptNumber();
        ~Bound() { SetMaxStoredScriptNumber(previous); }
    } restore;
    AllKinds* a = New<AllKinds>();
    a->i32 = INT32_MAX;
    // Twice the later bound of 1e6, though far inside the range of its type.
    a->u32 = 2000000;
    a->single = 1e7f;
    a->dbl = -1e8;
    // The outer components lie exactly on the later bound of 1e6 and would be accepted. The middle
    // one alone is past it.
    a->v3 = {1e6f, -1e8f, -1e6f};
    // A value inside, one past and one exactly at the bound. The expected result is 5, 0 and
    // -1000000: the negative side is bounded like the positive one.
    a->ints = NewArray<int32_t>({5, INT32_MIN, -1000000});
    // Writes the byte behind the bool directly. An assignment would convert 2 to true and store 1.
    std::memset(static_cast<void*>(&a->flag), 2, 1);
    const Bytes written = Write(a);

    SetMaxStoredScriptNumber(0.0); // none: every number is kept
    g_Log.clear();
    AllKinds* kept = New<AllKinds>();
    Read(kept, written);
    EXPECT_EQ(kept->i32, INT32_MAX);
    EXPECT_EQ(kept->single, 1e7f);
    EXPECT_EQ(CountLog("is damaged"), 1); // the bool alone
    EXPECT_EQ(CountLog("A value read in field flag is damaged: a bool stored as 2, which is neither 0 nor 1: it reads as its default"), 1);

    // The same bytes are read again, so the different outcome comes from the bound alone.
    SetMaxStoredScriptNumber(1e6);
    g_Log.clear();
    AllKinds* b = New<AllKinds>();
    Read(b, written);
    EXPECT_EQ(b->i32, 0);
    EXPECT_EQ(b->u32, 0u);
    EXPECT_EQ(b->single, 0.0f);
    EXPECT_EQ(b->dbl, 0.0);
    EXPECT_EQ(b->v3.x, 0.0f); // one component past the bound: the field keeps its default
    EXPECT_EQ(b->v3.y, 0.0f);
    EXPECT_EQ(b->v3.z, 0.0f);
    EXPECT_EQ(b->ints->Items()[0], 5);
    EXPECT_EQ(b->ints->Items()[1], 0);
    EXPECT_EQ(b->ints->Items()[2], -1000000);
    EXPECT_FALSE(b->flag);
    // i32, u32, single, dbl, v3, ints and flag. The bool is on the list with the bound and without
    // it.
    EXPECT_EQ(CountLog("is damaged"), 7);
    EXPECT_EQ(CountLog("A value read in field i32 is damaged: the value 2147483647, past any number a script is written "
                       "for (1e+06): it reads as its default"),
              1);
    // Matches the beginning of the report; the full wording is checked on i32.
    EXPECT_EQ(CountLog("A value read in field single is damaged: the value 1e+07, past any number"), 1);
    for (const char* field : {"u32", "dbl", "v3", "ints", "flag"})
        EXPECT_EQ(CountLog(std::string("A value read in field ") + field + " is damaged"), 1) << field;
}

// A stored value of an enumeration that declares its values and is none of
// them is damage in the streamed reads of both byte orders and in the read by
// type tree: named once a field, the field keeps its class's value; in an
// array the element reads as 0, or as the first value where 0 is none. A set
// of flags takes any union of its bits. Declared values read as they are.
TEST_F(ScriptFieldTest, EnumerationValuesTheyDoNotDeclareAreNamedAndKeepTheirDefault)
{
    struct Case
    {
        int32_t level;
        uint8_t bits;
        int32_t stepped;
        std::vector<int32_t> levels, steps;
        std::vector<const char*> damaged;  // the fields named
    };
    // The first and last rows are entirely valid: 5 is One with Four, and 0 is the empty set of
    // flags. The second mixes declared and undeclared values inside the arrays, the third uses
    // extremes of the number range. In both of these rows all five fields have to be named.
    const Case cases[] = {
        {5, 5, 3, {0, 5}, {2, 3}, {}},
        {3, 2, 0, {7, 5}, {2, -1}, {"level", "bits", "stepped", "levels", "steps"}},
        {-1, 255, INT32_MAX, {INT32_MIN}, {4}, {"level", "bits", "stepped", "levels", "steps"}},
        {0, 0, 2, {}, {}, {}},
    };
    TypeTree tree;
    {
        // The tree describes the class and not the values, so one sample serves the cases below.
        Enumerated* sample = New<Enumerated>();
        TypeTreeGenerateVisitor generate(tree, 0);
        generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptInstance(generate, sample, ClassOf<Enumerated>(), nullptr);
        generate.EndTransfer();
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        Enumerated* a = New<Enumerated>();
        a->level = Level(c.level);
        a->bits = Bits(c.bits);
        a->stepped = Stepped(c.stepped);
        // The arrays are created with the length of the case and filled through a cast, which lets
        // undeclared numbers into them.
        a->levels = mrt::ArrayNewOf<Level>(mrt::TypeRefOf<Level>().resolve(), int64_t(c.levels.size()));
        for (size_t i = 0; i < c.levels.size(); ++i)
            a->levels->Items()[i] = Level(c.levels[i]);
        a->steps = mrt::ArrayNewOf<Stepped>(mrt::TypeRefOf<Stepped>().resolve(), int64_t(c.steps.size()));
        for (size_t i = 0; i < c.steps.size(); ++i)
            a->steps->Items()[i] = Stepped(c.steps[i]);
        // Form 0 reads the bytes in native order, form 1 in swapped order and form 2 by the type
        // tree. All three have to agree on the same case.
        for (int form = 0; form < 3; ++form)
        {
            SCOPED_TRACE(form);
            const Bytes bytes = Write(a, form == 1 ? uint32_t(kTransferSwapEndianess) : 0u);
            g_Log.clear();
            Enumerated* b = New<Enumerated>();
            // Stepped has no value 0, and a fresh object would hold 0. Presetting 3 shows that a
            // damaged field keeps what was there and isn't set to the first declared value.
            b->stepped = Stepped::Second;  // the class's value here
            if (form == 0)
                Read(b, bytes);
            else if (form == 1)
                ReadSwapped(b, bytes);
            else
            {
                MemoryCacheReader source(bytes);
                SafeReadVisitor reader;
                // The extent of the data is given twice, here to the reader and in the next line
                // to its cache. Both must cover the same bytes.
                reader.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
                reader.GetCachedReader().Init(&source, 0, bytes.size());
                ConversionFunction converter = nullptr;
                // Enters the root node under the name and type the tree was generated with.
                // Without a match there are no fields to read, so the test stops here.
                ASSERT_NE(reader.BeginTransfer("Base", "MonoBehaviour", &converter, true), 0);
                TransferScriptInstance(reader, b, ClassOf<Enumerated>(), nullptr);
                reader.EndTransfer();
            }
            // One report for a field, even where an array contains several bad elements.
            EXPECT_EQ(CountLog("is damaged"), int(c.damaged.size()));
            for (const char* field : c.damaged)
                EXPECT_EQ(CountLog(std::string("A value read in field ") + field + " is damaged: the value "), 1) << field;
            if (c.damaged.empty())
            {
                EXPECT_EQ(int32_t(b->level), c.level);
                EXPECT_EQ(int(b->bits), int(c.bits));
                EXPECT_EQ(int32_t(b->stepped), c.stepped);
                ASSERT_EQ(b->levels->Length(), int32_t(c.levels.size()));
                for (size_t i = 0; i < c.levels.size(); ++i)
                    EXPECT_EQ(int32_t(b->levels->Items()[i]), c.levels[i]);
                continue;
            }
            EXPECT_EQ(b->level, Level::Low);
            EXPECT_EQ(int(b->bits), 0);
            EXPECT_EQ(b->stepped, Stepped::Second);
            ASSERT_EQ(b->levels->Length(), int32_t(c.levels.size()));
            // 5 is the one value other than 0 that Level declares, so {7, 5} reads as {0, 5}.
            for (size_t i = 0; i < c.levels.size(); ++i)
                EXPECT_EQ(int32_t(b->levels->Items()[i]), c.levels[i] == 5 ? 5 : 0) << i;
            ASSERT_EQ(b->steps->Length(), int32_t(c.steps.size()));
            // The fallback for Stepped is 2, its first value, so {2, -1} reads as {2, 2} and {4}
            // as {2}.
            for (size_t i = 0; i < c.steps.size(); ++i)
                EXPECT_EQ(int32_t(b->steps->Items()[i]), c.steps[i] == 2 || c.steps[i] == 3 ? c.steps[i] : 2) << i;
        }
    }
}

TEST_F(ScriptFieldTest, ReadingCreatesAndReusesObjectsArraysAndLists)
{
    AllKinds* a = New<AllKinds>();
    a->ints = NewArray<int32_t>({1, 2});
    a->list = New<IntList>();
    a->list->items = NewArray<int32_t>({9, 9, 9, 9});
    a->list->size = 2;
    // The list's version is not part of the stream. It differs from the reader's 5 to expose a
    // copy.
    a->list->version = 77;
    const Bytes written = Write(a);
    EXPECT_NE(a->inner, nullptr); // a null nested field is filled on write too
    EXPECT_EQ(a->bytes, nullptr); // null arrays stay null on write

    // Same lengths: the same array objects are refilled.
    AllKinds* b = New<AllKinds>();
    // Same length as the stored array, so the reader can fill it in place and the pointer stays
    // valid for others who hold it.
    ArrayOf<int32_t>* ints = NewArray<int32_t>({0, 0});
    Inner* inner = New<Inner>();
    IntList* list = New<IntList>();
    // Larger than the two stored items. The list keeps a backing array that has room and changes
    // its size field instead.
    ArrayOf<int32_t>* backing = NewArray<int32_t>({0, 0, 0, 0, 0});
    list->items = backing;
    list->size = 2;
    list->version = 5;
    b->ints = ints;
    b->inner = inner;
    b->list = list;
    // Reset after New<Inner>, so the count below covers the read alone.
    g_InnerConstructed = 0;
    Read(b, written);
    EXPECT_EQ(b->ints, ints);
    EXPECT_EQ(b->inner, inner);
    EXPECT_EQ(b->list, list);
    EXPECT_EQ(list->items, backing);
    EXPECT_EQ(backing->Items()[1], 9);
    EXPECT_EQ(list->version, 5);
    // An Inner that is already there is overwritten field by field and not constructed a second
    // time.
    EXPECT_EQ(g_InnerConstructed, 0);

    // Null fields: new arrays (empty ones for a count of 0), a new list, a
    // new constructed nested object.
    AllKinds* c = New<AllKinds>();
    Read(c, written);
    ASSERT_NE(c->bytes, nullptr);
    EXPECT_EQ(c->bytes->Length(), 0);
    ASSERT_NE(c->list, nullptr);
    EXPECT_EQ(c->list->size, 2);
    EXPECT_EQ(c->list->items->Length(), 2);
    ASSERT_NE(c->inner, nullptr);
    EXPECT_EQ(g_InnerConstructed, 1);
    EXPECT_EQ(c->inner->number, 42); // constructed, then read: the writer's new instance held 42

    // Other length: a new array of exactly that length.
    AllKinds* d = New<AllKinds>();
    // One element too long. An array has no separate size as a list has, so a surplus can't be
    // hidden and a new array replaces it.
    ArrayOf<int32_t>* longer = NewArray<int32_t>({0, 0, 0});
    d->ints = longer;
    Read(d, written);
    EXPECT_NE(d->ints, longer);
    EXPECT_EQ(d->ints->Length(), 2);
}

TEST_F(ScriptFieldTest, DataOfTheOtherByteOrderReadsTheSameValues)
{
    // Small values with distinct bytes, so the swapped layout can be spelled out by hand below.
    Packed* p = New<Packed>();
    p->flag = true;
    p->number = 0x01020304;
    p->shorts = NewArray<int16_t>({0x0102});
    p->matrix.m01 = 2.0f;
    const Bytes big = Write(p, kTransferSwapEndianess);
    // The flag and its padding, the number with its high byte first, a count of 0 for the null
    // bytes, a count of 1, then the short 0x0102. Alignment is the same as in native order; the
    // bytes inside each number are what changes.
    const std::vector<uint8_t> head = {1, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2};
    EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + long(head.size())), head);

    AllKinds* a = New<AllKinds>();
    a->i64 = 0x0102030405060708;
    a->u16 = 0x0a0b;
    // Four separate byte channels. They have to come back in the same order, in the field and in
    // the array, even if the colour travels as one 32-bit number.
    a->color32 = QE::Color32(1, 2, 3, 4);
    a->matrix.m21 = 5;
    a->text = mrt::StringNew("swap");
    a->doubles = NewArray<double>({1.25});
    a->colors32 = NewArray<QE::Color32>({QE::Color32(9, 8, 7, 6)});
    a->list = New<IntList>();
    a->list->items = NewArray<int32_t>({0x11223344});
    a->list->size = 1;
    const Bytes native = Write(a);
    const Bytes swapped = Write(a, kTransferSwapEndianess);
    // Without this check the test would also pass if the swap flag had no effect on either side.
    EXPECT_NE(ToVector(native), ToVector(swapped));
    AllKinds* b = New<AllKinds>();
    ReadSwapped(b, swapped);
    EXPECT_EQ(b->color32.r, 1);
    EXPECT_EQ(b->colors32->Items()[0].r, 9);
    // Comparing the native form of the result with the first write covers the fields not examined
    // one by one.
    EXPECT_EQ(ToVector(Write(b)), ToVector(native));
}

// ---------------------------------------------------------------------------
// The field rules and the compiled lists

TEST_F(ScriptFieldTest, SerializesOnlyTheFieldsTheRulesAccept)
{
    Rules* r = New<Rules>();
    r->publicField = 1;
    r->privateField = 2;
    r->markedPrivate = 3;
    r->last = 4;
    // The expected stream is 24 bytes: 4 for publicField, 4 for markedPrivate, 12 for the
    // reference and 4 for last. privateField was set to 2, so it would be visible if it slipped
    // in.
    std::vector<uint8_t> expected;
    Put(expected, int32_t(1));
    Put(expected, int32_t(3));
    // "self": the declaring class derives from the engine's Object, so the
    // field is an object reference (null).
    Put(expected, int32_t(0));
    // A reference consists of a 32-bit file ID and a 64-bit path ID, both 0 for null.
    Put(expected, int64_t(0));
    Put(expected, int32_t(4));
    EXPECT_EQ(ToVector(Write(r)), expected);
    // Of the refused fields, wide is the one that is reported, once, with its name in the text.
    EXPECT_EQ(CountLog("Unsupported enum type"), 1);
    EXPECT_EQ(CountLog("used for field 'wide' in class"), 1);

    PrivateAll* p = New<PrivateAll>();
    p->hidden = 6;
    EXPECT_EQ(Write(p).size(), 4u);

    Derived* d = New<Derived>();
    d->baseValue = 1;
    d->derivedValue = 2;
    std::vector<uint8_t> ordered;
    Put(ordered, int32_t(1));
    Put(ordered, int32_t(2));
    EXPECT_EQ(ToVector(Write(d)), ordered);
}

TEST_F(ScriptFieldTest, CallbacksRunOncePerObjectForEachBackEnd)
{
    Listener* l = New<Listener>();
    // Set by hand, so both objects exist before the transfer and two calls are expected for it.
    l->receiver = New<Receiver>();
    const Bytes written = Write(l);
    EXPECT_EQ(g_Before, 2);
    EXPECT_EQ(g_After, 0);
    // Before writing, the outer object is called first, so it can still prepare its nested
    // objects. After reading the order is reversed, and the outer one sees its nested objects
    // complete.
    EXPECT_EQ(g_CallbackOrder, (std::vector<std::string>{"before", "inner-before"}));

    g_Before = g_After = 0;
    g_CallbackOrder.clear();
    Read(New<Listener>(), written);
    EXPECT_EQ(g_Before, 0);
    EXPECT_EQ(g_CallbackOrder, (std::vector<std::string>{"inner-after", "after"}));

    // A remap that only observes still needs the state prepared for serialization, but changes
    // nothing and so makes no call afterwards. One that writes back makes both calls on both
    // objects.
    for (bool writeBack : {false, true})
    {
        g_Before = g_After = 0;
        RecordingFunctor functor;
        PPtrRemapVisitor remap(functor, writeBack);
        TransferScriptInstance(remap, l, ClassOf<Listener>(), nullptr);
        EXPECT_EQ(g_Before, 2) << writeBack;
        EXPECT_EQ(g_After, writeBack ? 2 : 0) << writeBack;
        // Listener holds no engine reference. The callbacks run even though the functor has
        // nothing to answer.
        EXPECT_TRUE(functor.calls.empty());
    }
}

TEST_F(ScriptFieldTest, DepthLimitCutsTheCycleAndReportsOnce)
{
    // Holds no cycle yet. The fields start null and the writer's own filling of null nested
    // objects would go on without end if depth weren't limited.
    CycleRoot* root = New<CycleRoot>();
    const Bytes written = Write(root);
    // a(1) b(2) a(3) ... : class fields at depth 8 are left out; the vector of
    // each CycleB and the int of each CycleA are still written.
    EXPECT_EQ(CountLog("Serialization depth limit exceeded at 'Fields::"), 1);
    EXPECT_EQ(CountLog("There may be an object composition cycle in one or more of your serialized classes."), 1);
    // Depths 1..8 hold A, B alternately: A at 1, 3, 5, 7 (4 bytes each), B at
    // 2, 4, 6, 8 (12 bytes each); the field at depth 8 is B's "a", cut.
    EXPECT_EQ(written.size(), 4u * 4 + 4u * 12);
    // Walks the instances the write created. At even counts the current object is a CycleA and at
    // odd ones a CycleB, so the cast follows the count. Eight objects show that nothing was
    // created past the cut.
    int depth = 0;
    for (mrt::Object* at = root->a; at != nullptr; ++depth)
        at = (depth % 2 == 0) ? static_cast<mrt::Object*>(static_cast<CycleA*>(at)->b)
                              : static_cast<mrt::Object*>(static_cast<CycleB*>(at)->a);
    EXPECT_EQ(depth, 8);

    // A cached table reports once for all its back ends.
    g_Log.clear();
    // Acquiring takes a reference, which is given back at the end of the test. Both writes below
    // go through this one cache.
    MonoScriptCache* cache = AcquireScriptMethodCache(ClassOf<CycleRoot>(), 0, nullptr);
    ASSERT_NE(cache, nullptr);
    Write(New<CycleRoot>(), 0, cache);
    Write(New<CycleRoot>(), 0, cache);
    // The log was cleared before the two writes, so a second report from the second write would
    // make this 2.
    EXPECT_EQ(CountLog("Serialization depth limit exceeded"), 1);
    MonoScriptCache::Release(cache);
}

// ---------------------------------------------------------------------------
// Type trees

TEST_F(ScriptFieldTest, TypeTreeMatchesTheNodeDump)
{
    TreeSample* sample = New<TreeSample>();
    TypeTree tree;
    TypeTreeGenerateVisitor visitor(tree, 0);
    // Opens the root node, since the transfer of the instance adds just the script's own fields
    // below it. The matching EndTransfer closes it.
    visitor.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance(visitor, sample, ClassOf<TreeSample>(), nullptr);
    visitor.EndTransfer();
    // Must hold the whole dump; it is compared as one string, so a cut text would fail.
    char dump[8192];
    tree.Dump(dump, sizeof(dump));
    // type name, byte size, index, version, array flag, meta flags; children
    // carry their parents' flags.
    const char* expected =
        "MonoBehaviour Base -1 0 1 0 0x8000\n"
        "  UInt8 flag 1 1 1 0 0x4900\n"
        "  int number 4 2 1 0 0x800\n"
        "  string text -1 3 1 0 0x8800\n"
        "    Array Array -1 4 1 1 0x4801\n"
        "      int size 4 5 1 0 0x801\n"
        "      char data 1 6 1 0 0x801\n"
        "  vector flags -1 7 1 0 0xc900\n"
        "    Array Array -1 8 1 1 0x4900\n"
        "      int size 4 9 1 0 0x900\n"
        "      UInt8 data 1 10 1 0 0x900\n"
        "  vector sbytes -1 11 1 0 0x4800\n"
        "    Array Array -1 12 1 1 0x800\n"
        "      int size 4 13 1 0 0x800\n"
        "      SInt8 data 1 14 1 0 0x800\n"
        "  vector list -1 15 1 0 0x800\n"
        "    Array Array -1 16 1 1 0x800\n"
        "      int size 4 17 1 0 0x800\n"
        "      int data 4 18 1 0 0x800\n"
        "  ColorRGBA color32 4 19 2 0 0x800\n"
        "    unsigned int rgba 4 20 1 0 0x801\n"
        "  BitField mask 4 21 2 0 0x800\n"
        "    unsigned int m_Bits 4 22 1 0 0x400801\n"
        "  PPtr<$Texture> texture 12 23 1 0 0x800\n"
        "    int m_FileID 4 24 1 0 0x801\n"
        "    SInt64 m_PathID 8 25 1 0 0x801\n"
        "  UInt8 tiny 1 26 1 0 0x4800\n"
        "  Inner inner -1 27 1 0 0x8800\n"
        "    int number 4 28 1 0 0x800\n"
        "    string text -1 29 1 0 0x8800\n"
        "      Array Array -1 30 1 1 0x4801\n"
        "        int size 4 31 1 0 0x801\n"
        "        char data 1 32 1 0 0x801\n"
        "  Plain plains -1 33 1 0 0x800\n"
        "    Array Array -1 34 1 1 0x800\n"
        "      int size 4 35 1 0 0x800\n"
        "      Generic Mono data 4 36 1 0 0x800\n"
        "        int number 4 37 1 0 0x800\n";
    // The field wide has no node: texture ends with index 25 and tiny follows with 26. The indices
    // run in depth-first order, so a field added to TreeSample shifts the numbers of the nodes
    // after it.
    EXPECT_STREQ(dump, expected);
    EXPECT_EQ(CountLog("used for field 'wide' in class 'TreeSample'"), 1);
    // A null nested field of a live instance is filled with a constructed one.
    ASSERT_NE(sample->inner, nullptr);
    EXPECT_EQ(sample->inner->number, 42);
    // A null list is described from its type alone. Unlike the nested object above, it isn't
    // filled in.
    EXPECT_EQ(sample->list, nullptr);
}

TEST_F(ScriptFieldTest, SafeReadFollowsAddedRemovedReorderedAndRetypedFields)
{
    // The change from int to float and to a 64-bit number goes through registered converters. They
    // are global, so they are cleared again at the end of the test.
    RegisterBuiltinTypeConverters();
    OldLayout* old = New<OldLayout>();
    old->number = 11;
    // Stored between fields that NewLayout does read. If its length or padding were skipped
    // wrongly, ratio and what follows would be read from the wrong place.
    old->removed = mrt::StringNew("gone, with a variable size");
    old->ratio = 2.5f;
    old->asFloat = 7;
    old->v = QE::Vector3(1, 2, 3);
    old->ints = NewArray<int32_t>({4, 5, 6});
    old->name = mrt::StringNew("named");
    old->inner = New<Inner>();
    old->inner->number = 99;
    old->wasInt = -1;
    old->points = NewArray<Point>({Point{1.5f, 2}, Point{3.5f, 4}});
    old->color32 = QE::Color32(1, 2, 3, 4);
    // Describes the data as OldLayout wrote it. The reader finds fields through this tree, while
    // NewLayout determines which ones it asks for.
    TypeTree tree;
    TypeTreeGenerateVisitor generate(tree, 0);
    generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance(generate, old, ClassOf<OldLayout>(), nullptr);
    generate.EndTransfer();

    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianess)})
    {
        SCOPED_TRACE(flags);
        const Bytes bytes = Write(old, flags);
        NewLayout* fresh = New<NewLayout>();
        // Preset, like v.w and added, with values not in the data, so that a field left untouched
        // can be told from one read as 0.
        fresh->ratio = 8;
        fresh->v.w = 9;
        fresh->added = 13;
        MemoryCacheReader source(bytes);
        SafeReadVisitor reader;
        // The flags of the write are passed on to the reader. They tell it whether the numbers of
        // this pass have to be swapped; the tree is the same for both.
        reader.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), flags, kMemTempAlloc);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        ConversionFunction converter = nullptr;
        ASSERT_NE(reader.BeginTransfer("Base", "MonoBehaviour", &converter, true), 0);
        TransferScriptInstance(reader, fresh, ClassOf<NewLayout>(), nullptr);
        reader.EndTransfer();

        EXPECT_EQ(Utf8(fresh->name), "named");
        EXPECT_EQ(fresh->asFloat, 7.0f);  // "int" converts to a float
        EXPECT_EQ(fresh->ratio, 8);       // "float" has no conversion to "int"
        EXPECT_EQ(fresh->v.x, 1.0f);
        EXPECT_EQ(fresh->v.z, 3.0f);
        EXPECT_EQ(fresh->v.w, 9.0f);      // not stored: kept
        ASSERT_NE(fresh->ints, nullptr);
        EXPECT_EQ(fresh->ints->Length(), 3);
        EXPECT_EQ(fresh->ints->Items()[2], 6);
        EXPECT_EQ(fresh->added, 13);
        EXPECT_EQ(fresh->number, 11);
        ASSERT_NE(fresh->inner, nullptr);
        EXPECT_EQ(fresh->inner->number, 99);
        // -1 is widened with its sign before it becomes unsigned, which gives 2 to the power of 64
        // minus 1. Widening without the sign would give 4294967295.
        EXPECT_EQ(fresh->wasInt, 18446744073709551615ull);
        ASSERT_NE(fresh->points, nullptr);
        ASSERT_EQ(fresh->points->Length(), 2);
        EXPECT_EQ(fresh->points->Items()[1].x, 3.5f);
        EXPECT_EQ(fresh->points->Items()[1].y, 4);
        EXPECT_EQ(fresh->color32.r, 1);
        EXPECT_EQ(fresh->color32.a, 4);
        // Missing from the data: a null list becomes an empty list, a null
        // array stays null.
        ASSERT_NE(fresh->addedList, nullptr);
        EXPECT_EQ(fresh->addedList->size, 0);
        ASSERT_NE(fresh->addedList->items, nullptr);
        EXPECT_EQ(fresh->addedList->items->Length(), 0);
        EXPECT_EQ(fresh->addedArray, nullptr);
    }

    // A stored tree whose arrays lack their "size": nothing is looped over,
    // every node entered is left, and the fields after them still read.
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
        if (std::strcmp(tree.GetString(tree.Nodes()[i].m_NameStrOffset), "size") == 0)
            tree.SetFieldName(int(i), "sizf");
    // The bytes are still in the regular format. Just the tree was changed, so the array nodes no
    // longer offer a child with the name the reader looks for.
    const Bytes bytes = Write(old);
    NewLayout* fresh = New<NewLayout>();
    // Three elements to begin with, so an empty result proves that the array was replaced and not
    // simply left as it was.
    fresh->points = NewArray<Point>({Point{7, 7}, Point{7, 7}, Point{7, 7}});
    MemoryCacheReader source(bytes);
    SafeReadVisitor reader;
    reader.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    ConversionFunction converter = nullptr;
    ASSERT_NE(reader.BeginTransfer("Base", "MonoBehaviour", &converter, true), 0);
    TransferScriptInstance(reader, fresh, ClassOf<NewLayout>(), nullptr);
    reader.EndTransfer();
    EXPECT_EQ(fresh->points->Length(), 0);
    EXPECT_EQ(fresh->ints->Length(), 0);
    // Fields that are not arrays have to read correctly after the failed ones, which requires that
    // each node entered was left again.
    EXPECT_EQ(fresh->number, 11);
    EXPECT_EQ(fresh->color32.b, 3);
    ClearTypeConverters();
}

TEST_F(ScriptFieldTest, SafeReadWidensLayerMasksOfTheFirstVersion)
{
    TreeSample* sample = New<TreeSample>();
    // Both bits lie in the lower half, so bits set by the widening can't be confused with stored
    // ones.
    sample->mask.m_Mask = 0x21;
    TypeTree tree;
    TypeTreeGenerateVisitor generate(tree, 0);
    generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance(generate, sample, ClassOf<TreeSample>(), nullptr);
    generate.EndTransfer();
    const Bytes bytes = Write(sample);
    // Version 2 is what the generator writes, and it reads the mask unchanged. Version 1 comes
    // second because the loop edits the nodes of the shared tree in place.
    for (int version : {2, 1})
    {
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
            if (std::strcmp(tree.GetString(tree.Nodes()[i].m_TypeStrOffset), "BitField") == 0)
                tree.Nodes()[i].m_Version = uint16_t(version);
        TreeSample* back = New<TreeSample>();
        MemoryCacheReader source(bytes);
        SafeReadVisitor reader;
        reader.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        ConversionFunction converter = nullptr;
        ASSERT_NE(reader.BeginTransfer("Base", "MonoBehaviour", &converter, true), 0);
        TransferScriptInstance(reader, back, ClassOf<TreeSample>(), nullptr);
        reader.EndTransfer();
        // For version 1 the upper 16 bits are set: 0xffff0000 together with 0x21 gives 0xffff0021.
        EXPECT_EQ(uint32_t(back->mask.m_Mask), version == 1 ? 0xffff0021u : 0x21u);
    }
}

// ---------------------------------------------------------------------------
// Reference remapping

TEST_F(ScriptFieldTest, RemapVisitsReferencesInOrderWithTheirMetaFlags)
{
    QE::Texture* t1 = Wrapped<QE::Texture>(ClassID::Texture3D);
    QE::Texture* t2 = Wrapped<QE::Texture>(ClassID::Texture3D);
    QE::Texture* t3 = Wrapped<QE::Texture>(ClassID::Texture3D);
    References* r = New<References>();
    r->first = t1;
    r->holder = New<Holder>();
    r->holder->inside = t2;
    r->array = NewArray<QE::Texture*>({t3, nullptr});
    // A null array of nested objects, which contributes no call to the functor.
    r->holders = nullptr;

    RecordingFunctor functor;
    // The functor answers for t1 with t3. The same answer is in place for both passes, and the
    // second one alone may store it.
    functor.answers[t1->m_InstanceID] = t3->m_InstanceID;
    PPtrRemapVisitor observe(functor, false);
    TransferScriptInstance(observe, r, ClassOf<References>(), nullptr);
    // The order is that of the fields: first, the texture inside holder, the two elements of
    // array, then typed. Null references are visited too, with an ID of 0.
    const std::vector<std::pair<int, uint32_t>> expected = {
        {t1->m_InstanceID, 0x800}, {t2->m_InstanceID, 0x800}, {t3->m_InstanceID, 0x800}, {0, 0x800}, {0, 0x800}};
    EXPECT_EQ(functor.calls, expected);
    EXPECT_EQ(r->first, t1); // observed only
    EXPECT_EQ(r->holders, nullptr);
    EXPECT_EQ(r->plain, nullptr); // no references: no command, not created
    // Holder was there already. The check on plain above is about a null object without
    // references, which the remap must not create.
    ASSERT_NE(r->holder, nullptr);

    functor.calls.clear();
    PPtrRemapVisitor replace(functor, true);
    TransferScriptInstance(replace, r, ClassOf<References>(), nullptr);
    EXPECT_EQ(r->first, t3);
    ASSERT_NE(r->holders, nullptr); // write-back stores an empty array
    // The null array of holders changes with write-back, although it contains nothing to remap.
    // Observation left it null.
    EXPECT_EQ(r->holders->Length(), 0);
}

TEST_F(ScriptFieldTest, CachedListsServeEveryTransferOfTheScript)
{
    MonoScriptCache* cache = AcquireScriptMethodCache(ClassOf<Packed>(), 0, nullptr);
    ASSERT_NE(cache, nullptr);
    uint8_t reported = 0;
    // Lists are compiled on request for one kind of transfer and then kept by the cache: the
    // second request has to return the same pointer.
    const ScriptFieldCommandList* read = GetScriptCommandList(cache, kScriptBackendStreamRead, reported);
    ASSERT_NE(read, nullptr);
    // One command for each of the eight fields of Packed. Adding a field there changes this
    // number.
    EXPECT_EQ(read->commands.size(), 8u);
    EXPECT_EQ(GetScriptCommandList(cache, kScriptBackendStreamRead, reported), read);
    EXPECT_NE(GetScriptCommandList(cache, kScriptBackendStreamWrite, reported), nullptr);
    const ScriptFieldCommandList* remap = GetScriptCommandList(cache, kScriptKeyRemapReferences, reported);
    ASSERT_NE(remap, nullptr);
    // No references in Packed, so its list is empty but still exists. An empty list means nothing
    // to do, while null means no cached list.
    EXPECT_TRUE(remap->commands.empty());
    // Swapped reads have no cached list, and neither has a call without a cache. Callers must be
    // prepared for null.
    EXPECT_EQ(GetScriptCommandList(cache, kScriptBackendSwappedRead, reported), nullptr);
    EXPECT_EQ(GetScriptCommandList(nullptr, kScriptBackendStreamRead, reported), nullptr);

    Packed* p = New<Packed>();
    p->number = 12;
    Packed* q = New<Packed>();
    const Bytes written = Write(p, 0, cache);
    MemoryCacheReader source(written);
    StreamReadVisitor reader(0, kMemTempAlloc);
    reader.GetCachedReader().Init(&source, 0, written.size());
    TransferScriptInstance(reader, q, ClassOf<Packed>(), cache);
    EXPECT_EQ(q->number, 12);
    // Given back after the last transfer, because the command lists used above belong to the
    // cache.
    MonoScriptCache::Release(cache);
}

// ---------------------------------------------------------------------------
// Damaged or hostile data

TEST_F(ScriptFieldTest, ImpossibleCountsReadAsEmptyAndReportOnce)
{
    // Elements need at least 4 bytes (ints), 4 (strings), 12 (references)
    // and, for nested objects, the bytes of their fields.
    struct Case
    {
        // Position of the damaged array among the fields of Counts. The slots before it get a
        // count of 0, so the reader arrives at it in good order.
        int slot;
        uint32_t count;
        size_t payload; // bytes that follow the count
    };
    // In each case the payload is too short: 3 ints need 12 bytes and have 8, 2 strings need 8 and
    // have 4, a reference needs 12 and has 8, and 2 holders of 16 bytes have 4. The last count
    // would overflow a 32-bit size if multiplied by the element size.
    for (const Case& c : {Case{0, 3, 8}, Case{1, 2, 4}, Case{2, 1, 8}, Case{3, 2, 4}, Case{0, 0xffffffffu, 64}})
    {
        SCOPED_TRACE(c.slot);
        std::vector<uint8_t> bytes;
        for (int slot = 0; slot < c.slot; ++slot)
            Put(bytes, int32_t(0));
        Put(bytes, c.count);
        bytes.insert(bytes.end(), c.payload, 0);
        g_Log.clear();
        Counts* b = New<Counts>();
        Read(b, ToBytes(bytes));
        // Arrays after the damaged one run out of data as well, but one read gives one report.
        EXPECT_EQ(CountLog("is corrupted!"), 1);
        for (mrt::Array* array : {static_cast<mrt::Array*>(b->ints), static_cast<mrt::Array*>(b->texts),
                                  static_cast<mrt::Array*>(b->textures), static_cast<mrt::Array*>(b->holders)})
        {
            // The damaged array and those after it become empty arrays and not null, so script
            // code can use them without a check.
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(array->Length(), 0);
        }
    }
}

TEST_F(ScriptFieldTest, ReferencesToObjectsOfAnotherClassReadAsNull)
{
    QE::Texture2D* texture2D = Wrapped<QE::Texture2D>(ClassID::Texture2D);
    // The native object is a RenderTexture, and its wrapper is a plain Texture because no closer
    // managed class stands for it. That makes it a valid Texture but not a Texture2D.
    QE::Texture* renderTexture = Wrapped<QE::Texture>(ClassID::RenderTexture);
    References* r = New<References>();
    r->first = renderTexture; // a Texture field: any texture fits
    // The cast forces a reference past the C++ type system, to give the writer what damaged data
    // could contain: an ID of an existing object of the wrong class.
    r->typed = reinterpret_cast<QE::Texture2D*>(renderTexture); // not a Texture2D
    Bytes written = Write(r);
    References* back = New<References>();
    Read(back, written);
    EXPECT_EQ(back->first, renderTexture);
    EXPECT_EQ(back->typed, nullptr);

    r->typed = texture2D;
    // The same field accepts an object of its own class, so the null above came from the class
    // check and not from the field as such.
    Read(back, Write(r));
    EXPECT_EQ(back->typed, texture2D);

    // The remap screens the functor's answer the same way.
    RecordingFunctor functor;
    // Maps a valid reference to an object that doesn't fit the field. With write-back on, the
    // field must become null and must not receive the wrong object.
    functor.answers[texture2D->m_InstanceID] = renderTexture->m_InstanceID;
    PPtrRemapVisitor remap(functor, true);
    TransferScriptInstance(remap, back, ClassOf<References>(), nullptr);
    EXPECT_EQ(back->typed, nullptr);
}

TEST_F(ScriptFieldTest, ReferenceTypeNamesAreBounded)
{
    char buffer[16];
    // Filled with a visible character, so a missing terminator would show in the comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    MakeScriptPPtrTypeName(ClassOf<Receiver>(), buffer, sizeof(buffer));
    // Fits exactly: 6 characters in front, 8 of the name and the closing bracket make 15, plus the
    // terminator 16.
    EXPECT_STREQ(buffer, "PPtr<$Receiver>");
    // Too small for the full name. The name is cut and the closing bracket kept: 6 + 4 + 1 = 11
    // characters and the terminator fill the 12 bytes.
    char small[12];
    MakeScriptPPtrTypeName(ClassOf<References>(), small, sizeof(small));
    EXPECT_STREQ(small, "PPtr<$Refe>");
}

TEST_F(ScriptFieldTest, ATruncatedStreamGivesZerosAndOneReport)
{
    Packed* p = New<Packed>();
    p->number = 5;
    p->texts = NewArray<String*>({mrt::StringNew("abc")});
    Bytes written = Write(p);
    std::vector<uint8_t> cut = ToVector(written);
    // Leaves the flag and its padding, so the stream ends exactly where number would begin.
    cut.resize(4);
    g_Log.clear();
    Packed* back = New<Packed>();
    // Not 0, to tell a field overwritten with zero from one the reader skipped.
    back->number = 99;
    Read(back, ToBytes(cut));
    // Each of the fields after the flag lacks its data, yet the read reports it once.
    EXPECT_EQ(CountLog("is corrupted!"), 1);
    EXPECT_EQ(back->number, 0);
    EXPECT_EQ(back->texts->Length(), 0);
    EXPECT_EQ(Utf8(back->nul), "");
}
} // namespace fields

namespace fields
{
// Random and mutated streams: whatever the bytes, a read stays inside its
// data and leaves well-formed managed values behind.
TEST_F(ScriptFieldTest, ArbitraryBytesNeverReadOutsideTheData)
{
    AllKinds* a = New<AllKinds>();
    a->ints = NewArray<int32_t>({1, 2, 3});
    a->texts = NewArray<String*>({mrt::StringNew("abc")});
    // Null elements become constructed objects on write, so the valid stream contains nested
    // objects with strings for the mutation to hit.
    a->inners = NewArray<Inner*>({nullptr, nullptr});
    a->points = NewArray<Point>({Point{1, 2}});
    a->list = New<IntList>();
    const std::vector<uint8_t> valid = ToVector(Write(a));
    // A fixed start value makes the 200 streams the same on each run, so a failure can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period. Dropping eight of them
        // gives better lengths and positions.
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> bytes = valid;
        // Even rounds are also shortened, to a length between 0 and the full size. Odd rounds keep
        // their length and differ in up to four bytes.
        if (round % 2 == 0)
            bytes.resize(next() % (valid.size() + 1));
        // The test for empty bytes protects the remainder below, which would divide by zero after
        // a cut to length 0.
        for (int flips = 0; flips < 4 && !bytes.empty(); ++flips)
            bytes[next() % bytes.size()] = uint8_t(next());
        AllKinds* b = New<AllKinds>();
        Read(b, ToBytes(bytes));
        for (mrt::Array* array : {static_cast<mrt::Array*>(b->ints), static_cast<mrt::Array*>(b->texts),
                                  static_cast<mrt::Array*>(b->inners), static_cast<mrt::Array*>(b->points)})
            ASSERT_NE(array, nullptr);
        ASSERT_NE(b->list, nullptr);
        // A list whose size exceeds its backing array would let scripts index past the end, so
        // this must hold for damaged counts too.
        EXPECT_LE(b->list->size, b->list->items->Length());
    }
}
} // namespace fields
