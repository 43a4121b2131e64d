// Strings, arrays, boxing, delegates, monitors and internal calls.
#include "RuntimeTestSupport.h"

using namespace rtt;

namespace
{
using Objects = RuntimeTest;

// Copies by the stored length, so units after an embedded zero are kept in the comparison.
std::u16string Units(mrt::String* s) { return std::u16string(s->chars, static_cast<size_t>(s->length)); }
} // namespace

// Checks the conversion in both directions, from empty text up to four-byte sequences, and the
// in-memory shape that code reading the string directly relies on.
TEST_F(Objects, StringLayoutAndUtf8RoundTrip)
{
    const char* texts[] = {"", "plain", "Grüße €", "\xF0\x9F\x98\x80 smile", "日本語"};
    for (const char* text : texts)
    {
        mrt::String* s = mrt::StringNew(text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Utf8(s), text);
        EXPECT_EQ(s->chars[s->length], u'\0'); // terminating unit not counted
        EXPECT_EQ(reinterpret_cast<int32_t*>(s)[4], s->length); // length at +16
    }
    // A code point above U+FFFF takes two units: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten bits 0xDE00.
    EXPECT_EQ(Units(mrt::StringNew("\xF0\x9F\x98\x80")), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(Units(mrt::StringNew("\xC3\xA9\xE2\x82\xAC")), std::u16string(u"\u00E9\u20AC"));

    // Unpaired surrogates encode as their own three bytes.
    char16_t lone[] = {u'a', 0xD800};
    EXPECT_EQ(Utf8(mrt::StringNewUtf16(lone, 2)), "a\xED\xA0\x80");
    // The expected literal is split before the b because b is a hex digit and would otherwise be
    // taken into the \x80 escape.
    char16_t lowFirst[] = {0xDC00, u'b'};
    EXPECT_EQ(Utf8(mrt::StringNewUtf16(lowFirst, 2)), "\xED\xB0\x80" "b");
}

// Malformed input never makes the conversion fail here: bad bytes turn into U+FFFD and decoding
// goes on with the text after them.
TEST_F(Objects, Utf8DecodingIsLenientAndBounded)
{
    struct Case
    {
        std::string bytes;
        std::u16string units;
    };
    // A sequence cut short after a valid beginning gives one U+FFFD, as E2 82 does. Where the
    // second byte already rules the sequence out, as in ED A0 80, each byte is replaced by itself,
    // giving three.
    const Case cases[] = {
        {"a\xFF" "b", u"a\uFFFD" "b"},                  // illegal byte
        {"\xC3", u"\uFFFD"},                           // truncated at the end
        {"x\xE2\x82", u"x\uFFFD"},                     // truncated three-byte sequence
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // encoded surrogate
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // overlong form
        {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},            // broken continuation re-read as a lead byte
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        // The length is passed explicitly, so the zero byte in the last case is content and not an
        // end mark.
        mrt::String* s = mrt::StringNewLen(c.bytes.data(), c.bytes.size());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Units(s), c.units) << c.bytes;
    }
    // Nothing past the given length is read.
    const char buffer[] = {'o', 'k', '\xE2', '\x82', '\xAC'};
    // The buffer holds a complete euro sign, but length 3 stops after its first byte; reading on
    // would give U+20AC in place of U+FFFD.
    EXPECT_EQ(Units(mrt::StringNewLen(buffer, 3)), std::u16string(u"ok\uFFFD"));
}

// Covers a one-dimensional array, which has no separate bounds record, along with the exceptions
// that element access and allocation raise.
TEST_F(Objects, ArraysHaveBoundsAndRaiseOnBadIndexesAndLengths)
{
    auto* a = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Length(), 3);
    EXPECT_EQ(a->bounds, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(a->Items()) - reinterpret_cast<char*>(a), 32);
    EXPECT_EQ(a->klass, mrt::ArrayClassGet(mrt::GetClass<int32_t>(), 1));
    EXPECT_EQ(a->klass->elementSize, 4u);
    a->At(2) = 9;
    EXPECT_EQ(a->Items()[2], 9);
    EXPECT_EQ(a->Items()[0], 0);

    // 3 is the first index past the end, while -1 and INT32_MIN would slip past a signed
    // comparison against the upper bound alone.
    for (int32_t index : {3, -1, INT32_MIN})
    {
        try
        {
            a->At(index);
            ADD_FAILURE() << index;
        }
        catch (const mrt::ManagedException& e)
        {
            EXPECT_STREQ(e.Get()->klass->name, "IndexOutOfRangeException");
        }
    }
    try
    {
        // A negative length has to be refused before any storage is sized from it, and the
        // exception type differs from that of a bad index.
        mrt::ArrayNew(mrt::GetClass<int32_t>(), -1);
        ADD_FAILURE();
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_STREQ(e.Get()->klass->name, "OverflowException");
        EXPECT_EQ(Utf8(e.Get()->message), "Arithmetic operation resulted in an overflow.");
    }
    // Value types are stored inline, so an element is as large as Point itself, two floats of four
    // bytes.
    auto* points = mrt::ArrayNewOf<Point>(mrt::GetClass<Point>(), 2);
    EXPECT_EQ(points->klass->elementSize, 8u);
    auto* strings = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 0);
    EXPECT_EQ(strings->Length(), 0);
    EXPECT_STREQ(strings->klass->name, "String[]");
}

TEST_F(Objects, BoxingAndEnums)
{
    Point p{1.0f, 2.0f};
    mrt::Object* boxed = mrt::Box(mrt::GetClass<Point>(), &p);
    // Unbox returns a pointer to the value inside the box, which is why it is cast and read in
    // place.
    EXPECT_EQ(static_cast<Point*>(mrt::Unbox(boxed))->x, 1.0f);
    Color c = Color::Green;
    mrt::Object* boxedColor = mrt::Box(mrt::GetClass<Color>(), &c);
    // The value follows the 16-byte object header, so the fifth int32_t is the enum's number, 2
    // for Green.
    EXPECT_EQ(reinterpret_cast<int32_t*>(boxedColor)[4], 2);
    // Animal is a reference type, so an instance of it holds no boxed value to point at.
    EXPECT_THROW(mrt::Unbox(mrt::ObjectNew(mrt::GetClass<Animal>())), mrt::ManagedException);
}

namespace
{
// Each action appends its own letter, so the string records both which entries ran and in what
// order.
std::string g_ActionLog;

struct Counter : mrt::Object
{
    int32_t value;
    // Changes the receiver as well as the log, which shows that the delegate passed its target
    // through.
    void Bump()
    {
        ++value;
        g_ActionLog += "c";
    }
};

void StaticAction() { g_ActionLog += "s"; }
void ThrowingAction() { mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "stop"); }

struct ActionHolder : mrt::Object
{
};
} // namespace

// The names given here are the ones ClassFindMethod searches for when the delegates are built.
MRT_CLASS(Counter, mrt::Object, "Tests.dll", "Zoo", "Counter")
{
    c.Field("value", &Counter::value);
    c.Method<&Counter::Bump>("Bump");
}

MRT_CLASS(ActionHolder, mrt::Object, "Tests.dll", "Zoo", "ActionHolder")
{
    c.Method<&StaticAction>("StaticAction");
    c.Method<&ThrowingAction>("ThrowingAction");
}

// Follows a delegate's invocation list through combining, removal and an exception raised part of
// the way.
TEST_F(Objects, DelegatesCombineRemoveAndInvokeInOrder)
{
    mrt::Class* action = mrt::GetClass<mrt::corlib::Action>();
    Counter* counter = static_cast<Counter*>(mrt::ObjectNew(mrt::GetClass<Counter>()));
    mrt::Delegate* bump = mrt::DelegateNew(action, counter, mrt::ClassFindMethod(counter->klass, "Bump", 0, 0));
    mrt::Delegate* stat = mrt::DelegateNew(action, nullptr, mrt::ClassFindMethod(mrt::GetClass<ActionHolder>(), "StaticAction", 0, 0));
    // The list becomes bump, stat, bump; the same delegate may appear twice, so the log reads csc
    // and the counter reaches 2.
    mrt::Delegate* all = mrt::DelegateCombine(mrt::DelegateCombine(bump, stat), bump);
    EXPECT_EQ(mrt::DelegateEntryCount(all), 3);
    g_ActionLog.clear();
    mrt::Exception* exc = nullptr;
    mrt::DelegateInvokeDynamic(all, nullptr, &exc);
    EXPECT_EQ(g_ActionLog, "csc");
    EXPECT_EQ(counter->value, 2);

    // Taking away the first occurrence instead would leave sc, so the order of the log tells the
    // two apart.
    mrt::Delegate* removed = mrt::DelegateRemove(all, bump); // the last occurrence
    g_ActionLog.clear();
    mrt::DelegateInvokeDynamic(removed, nullptr, &exc);
    EXPECT_EQ(g_ActionLog, "cs");
    // Once the last entry is gone the result is null, not a delegate with an empty list.
    EXPECT_EQ(mrt::DelegateRemove(mrt::DelegateRemove(removed, stat), bump), nullptr);

    mrt::Delegate* thrower = mrt::DelegateNew(action, nullptr, mrt::ClassFindMethod(mrt::GetClass<ActionHolder>(), "ThrowingAction", 0, 0));
    g_ActionLog.clear();
    // The exception comes back through exc instead of being thrown to the caller. The thrower is
    // placed first, so a letter s in the log would mean that the list had carried on after it.
    mrt::DelegateInvokeDynamic(mrt::DelegateCombine(thrower, stat), nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(g_ActionLog, ""); // stops at the first exception
}

// Two enters need two exits: after the first exit this thread still owns the monitor, which is
// what makes the other thread's exit an error. The second exit releases it, and a third has
// nothing left to release.
TEST_F(Objects, MonitorsAreRecursiveAndCheckTheOwner)
{
    mrt::Object* lockObject = mrt::StringNew("lock"); // not scanned by the collector
    mrt::MonitorEnter(lockObject);
    mrt::MonitorEnter(lockObject);
    mrt::MonitorExit(lockObject);
    bool raised = false;
    OnTemporaryThread([&] {
        // Caught inside the thread, because an exception that leaves a std::thread function
        // terminates the process.
        try
        {
            mrt::MonitorExit(lockObject);
        }
        catch (const mrt::ManagedException&)
        {
            raised = true;
        }
    });
    EXPECT_TRUE(raised);
    mrt::MonitorExit(lockObject);
    EXPECT_THROW(mrt::MonitorExit(lockObject), mrt::ManagedException);
}

namespace
{
int32_t NativeTwice(int32_t v) { return 2 * v; }
}

TEST_F(Objects, InternalCallsResolveByNameOrRaiseNamingIt)
{
    // The full signature text is the lookup key. The pointer loses its type here, so the caller
    // must cast it back to exactly this signature before calling.
    mrt::RegisterInternalCall("Zoo.Native::Twice(System.Int32)", reinterpret_cast<void*>(&NativeTwice));
    auto fn = reinterpret_cast<int32_t (*)(int32_t)>(mrt::ResolveInternalCallOrRaise("Zoo.Native::Twice(System.Int32)"));
    EXPECT_EQ(fn(21), 42);
    // The plain lookup reports an unknown name by null; the raising form puts the name in the
    // exception's message.
    EXPECT_EQ(mrt::ResolveInternalCall("Zoo.Native::Missing()"), nullptr);
    try
    {
        mrt::ResolveInternalCallOrRaise("Zoo.Native::Missing()");
        ADD_FAILURE();
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_STREQ(e.Get()->klass->name, "MissingMethodException");
        EXPECT_NE(Utf8(e.Get()->message).find("Zoo.Native::Missing()"), std::string::npos);
    }
}
