/*
 * Tests the UTF-8 and UTF-16 converters at two levels. The wrappers take a whole text and report
 * success and a count, while the underlying converters advance a source and a target pointer and
 * say why they stopped. Guard units behind the UTF-16 output show writes past its end, and the
 * distance each pointer moved shows that a stop falls on a character boundary.
 */
#include "core/utility/ConvertUTF.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string utf8;
    // A text cut off at its end still counts as success and loses the incomplete character,
    // whereas a malformed sequence fails.
    bool ok;
    // Empty for each refused input, even where valid characters came first: "a" followed by a lone
    // 0x80 reports a count of zero.
    std::u16string utf16;
};

TEST(ConvertUTF, UTF8ToUTF16Wrapper)
{
    const Utf8Case cases[] = {
        {"ascii", "Ab1", true, u"Ab1"},
        {"two bytes", "\xC3\xA9", true, u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", true, u"\u20AC"},
        {"pair", "\xF0\x9F\x98\x80", true, u"\xD83D\xDE00"},
        {"encoded surrogate", "\xED\xA0\x80", false, u""},
        {"truncated lead at end", "a\xC3", true, u"a"},
        {"truncated three-byte", "a\xE2\x82", true, u"a"},
        {"lone continuation", "a\x80", false, u""},
        {"overlong two bytes", "\xC0\x80", false, u""},
        {"overlong three bytes", "\xE0\x80\x80", false, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, u""},
        {"bad continuation", "\xC3\x41", false, u""},
        {"embedded zero", std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
    };
    for (const Utf8Case& c : cases)
    {
        // One unit per input byte is enough, since a four-byte sequence becomes two units. The
        // extra unit holds a marker that must survive.
        std::vector<UTF16> out(c.utf8.size() + 1, 0x7777);
        // Starts at a value that no case expects, so a count left unwritten is noticed.
        size_t count = 99;
        EXPECT_EQ(c.ok, UTF8ToUTF16(c.utf8.data(), c.utf8.size(), out.data(), &count)) << c.name;
        EXPECT_EQ(c.utf16, std::u16string(out.data(), count)) << c.name;
        EXPECT_EQ(0x7777, out[c.utf8.size()]) << c.name;
    }
}

struct Utf16Case
{
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

TEST(ConvertUTF, UTF16ToUTF8WrapperIsLenient)
{
    // A surrogate without its partner is encoded on its own in three bytes, so 0xD800 becomes ED
    // A0 80. A proper pair is joined first: 0xD83D 0xDE00 is U+1F600 and takes four bytes.
    const Utf16Case cases[] = {
        {"ascii", u"Ab", "Ab"},
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone high at end", u"\xD800", "\xED\xA0\x80"},
        {"high before other unit", u"\xD800" u"A", "\xED\xA0\x80" "A"},
        {"lone low", u"\xDC00", "\xED\xB0\x80"},
        {"largest value", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"empty", u"", ""},
    };
    for (const Utf16Case& c : cases)
    {
        // A single unit needs at most three bytes and a pair needs four, so four per unit leaves
        // room. The added byte keeps the buffer non-empty for the empty text.
        std::vector<char> out(c.utf16.size() * 4 + 1, '\x77');
        size_t count = 99;
        EXPECT_TRUE(UTF16ToUTF8(c.utf16.data(), c.utf16.size(), out.data(), &count)) << c.name;
        EXPECT_EQ(c.utf8, std::string(out.data(), count)) << c.name;
    }
}

// Runs the UTF-16 to UTF-8 converter and reports result, units read, bytes written.
struct Run16
{
    ConversionResult result;
    size_t read;
    size_t written;
};
Run16 Convert16(const std::u16string& in, size_t capacity, bool lenient)
{
    // The extra element keeps the buffer non-empty at capacity zero; the converter is told the
    // limit without it.
    std::vector<UTF8> out(capacity + 1);
    const UTF16* source = in.data();
    UTF8* target = out.data();
    ConversionResult r = ConvertUTF16ToUTF8(&source, in.data() + in.size(), &target, out.data() + capacity, lenient);
    // The converter moves both pointers, so the differences give the units consumed and the bytes
    // produced.
    return {r, size_t(source - in.data()), size_t(target - out.data())};
}

TEST(ConvertUTF, UTF16ToUTF8StopsWhereItMust)
{
    // On a stop the source stays before the character that could not be converted. With capacity
    // 4, the A uses one byte and the three left cannot hold the four-byte pair, so one unit is
    // read and one byte written. A high surrogate at the very end is accepted even in strict mode.
    struct Case
    {
        const char* name;
        std::u16string in;
        size_t capacity;
        bool lenient;
        ConversionResult result;
        size_t read, written;
    } cases[] = {
        {"strict high then other", u"A\xD800" u"B", 16, false, kSourceIllegal, 1, 1},
        {"strict lone low", u"A\xDC00", 16, false, kSourceIllegal, 1, 1},
        {"strict high at end", u"\xD800", 16, false, kConversionOK, 1, 3},
        {"target full before pair", u"A\xD83D\xDE00", 4, true, kTargetExhausted, 1, 1},
        {"target full before two bytes", u"\u00E9", 1, true, kTargetExhausted, 0, 0},
    };
    for (const Case& c : cases)
    {
        Run16 run = Convert16(c.in, c.capacity, c.lenient);
        EXPECT_EQ(c.result, run.result) << c.name;
        EXPECT_EQ(c.read, run.read) << c.name;
        EXPECT_EQ(c.written, run.written) << c.name;
    }
}

TEST(ConvertUTF, UTF8ToUTF16StopsWhereItMustAndNeverOverruns)
{
    // Nothing of a character is written unless all of it fits: after the a, one free unit is not
    // enough for a pair, so both counts stay at 1. An unfinished sequence gives kSourceExhausted,
    // which the wrapper above accepts as success for the same bytes.
    struct Case
    {
        const char* name;
        std::string in;
        size_t capacity;
        ConversionResult result;
        size_t read, written;
    } cases[] = {
        {"one-unit characters beyond capacity", "abc", 2, kTargetExhausted, 2, 2},
        {"two-byte character into a full target", "a\xC3\xA9", 1, kTargetExhausted, 1, 1},
        {"pair with one unit left", "a\xF0\x9F\x98\x80", 2, kTargetExhausted, 1, 1},
        {"ends inside a character", "a\xE2\x82", 8, kSourceExhausted, 1, 1},
        {"illegal stays at lead byte", "ab\xED\xA0\x80", 8, kSourceIllegal, 2, 2},
    };
    for (const Case& c : cases)
    {
        // The marker lies just past the capacity given to the converter and shows an overrun by
        // one unit.
        std::vector<UTF16> out(c.capacity + 1, 0x7777);
        const UTF8* begin = reinterpret_cast<const UTF8*>(c.in.data());
        const UTF8* source = begin;
        UTF16* target = out.data();
        EXPECT_EQ(c.result, ConvertUTF8ToUTF16(&source, begin + c.in.size(), &target, out.data() + c.capacity, false))
            << c.name;
        EXPECT_EQ(c.read, size_t(source - begin)) << c.name;
        EXPECT_EQ(c.written, size_t(target - out.data())) << c.name;
        EXPECT_EQ(0x7777, out[c.capacity]) << c.name;
    }
}
} // namespace
