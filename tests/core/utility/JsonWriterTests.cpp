// The engine's JSON writer: texts read by the reader and written back, the
// escapes and replacements of texts, numbers under a decimal-comma locale,
// and calls out of place.
#include "JsonFuzzEntry.h"
#include "core/utility/JsonWriter.h"
#include <gtest/gtest.h>
#include <clocale>
#include <string>

namespace
{
// A refusal comes back as text with its reason, so a failed comparison shows why the read ended.
std::string Rewrite(const std::string& text)
{
    std::string written, error;
    if (!JsonRewrite(text, &written, &error))
        return "refused: " + error;
    return written;
}

TEST(JsonWriter, WritesBackWhatTheReaderRead)
{
    struct Case
    {
        const char* what;
        std::string in;
        std::string out;
    };
    // Spaces between tokens are dropped on writing. Doubles keep a mark of their kind, such as the
    // .0 in 2.0, so they read back as doubles and not as whole numbers.
    const Case cases[] = {
        {"nested objects and lists, members in their order",
         " { \"z\": [1, {\"b\": null, \"c\": [true, false, []]}], \"a\": {}, \"d\": \"x\" } ",
         "{\"z\":[1,{\"b\":null,\"c\":[true,false,[]]}],\"a\":{},\"d\":\"x\"}"},
        // A double could not hold it: it stays a whole number.
        {"a 64-bit whole number", "9007199254740993", "9007199254740993"},
        {"the smallest whole number", "[-9223372036854775808]", "[-9223372036854775808]"},
        {"a large double stays a double", "1.5e300", "1.5e+300"},
        {"a double with no fraction stays a double", "[2.0, -0.0]", "[2.0,-0.0]"},
        {"the shortest digits that read back", "[0.1, 0.30000000000000004, 1e-7]", "[0.1,0.30000000000000004,1e-07]"},
        {"a surrogate pair is one code point", "\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {"a line feed is written escaped", "\"a\\nb\\u0001\\t\\\"\\\\\"", "\"a\\nb\\u0001\\t\\\"\\\\\""},
        {"escaped keys", "{\"k\\n\": 1}", "{\"k\\n\":1}"},
    };
    for (const Case& c : cases)
    {
        const std::string once = Rewrite(c.in);
        EXPECT_EQ(once, c.out) << c.what;
        // The first pass may change the form, as 1e-7 becomes 1e-07; a second pass must change
        // nothing.
        EXPECT_EQ(Rewrite(once), once) << c.what << ": the written text reads back the same";
    }
}

TEST(JsonWriter, EscapesControlsAndReplacesBadUtf8)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"line\nfeed\r\x1f", "\"line\\nfeed\\r\\u001f\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\""},
        {"fine \xC3\xA9", "\"fine \xC3\xA9\""},
    };
    for (const auto& c : cases)
    {
        // A new writer for each case, because a writer takes a single top-level value.
        JsonWriter writer;
        ASSERT_TRUE(writer.String(c.in));
        EXPECT_EQ(writer.Text(), c.out);
        EXPECT_EQ(writer.Text().find('\n'), std::string::npos) << "no raw line feed";
        EXPECT_TRUE(writer.Complete());
    }
}

TEST(JsonWriter, NumbersIgnoreTheProcessLocale)
{
    // Copied into a string because later setlocale calls may overwrite the text the pointer refers
    // to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            comma = true;
            break;
        }
    // A setlocale call that fails changes nothing, so skipping here leaves no locale to restore.
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma";
    JsonWriter writer;
    writer.BeginArray();
    writer.Number(0.1);
    writer.Number(1.5);
    writer.Number(-2.25e-7);
    writer.Integer(-1234567);
    // This is infinity, which JSON can't express; it is written as null.
    writer.Number(1.0 / 0.0);
    writer.EndArray();
    // Reads back before the locale is restored, so the reader too has to parse 0.1 under a decimal
    // comma.
    const std::string readBack = Rewrite(writer.Text());
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(writer.Text(), "[0.1,1.5,-2.25e-07,-1234567,null]");
    EXPECT_EQ(readBack, writer.Text());
}

TEST(JsonWriter, RefusesCallsOutOfPlace)
{
    // Refused calls are mixed with accepted ones throughout. They must add nothing and leave the
    // state alone, which the final text {"a":[]} shows.
    JsonWriter writer;
    EXPECT_FALSE(writer.Key("k")) << "no object open";
    EXPECT_FALSE(writer.EndArray());
    ASSERT_TRUE(writer.BeginObject());
    EXPECT_FALSE(writer.Integer(1)) << "a key is due";
    EXPECT_FALSE(writer.EndArray()) << "an object is open";
    ASSERT_TRUE(writer.Key("a"));
    EXPECT_FALSE(writer.Key("b")) << "a value is due";
    EXPECT_FALSE(writer.EndObject()) << "a value is due";
    ASSERT_TRUE(writer.BeginArray());
    EXPECT_FALSE(writer.EndObject());
    ASSERT_TRUE(writer.EndArray());
    // The list is closed, but the object around it is still open.
    EXPECT_FALSE(writer.Complete());
    ASSERT_TRUE(writer.EndObject());
    EXPECT_TRUE(writer.Complete());
    EXPECT_FALSE(writer.Null()) << "one value only";
    EXPECT_EQ(writer.Text(), "{\"a\":[]}");
    // Drops the text and the finished state, so the writer takes a new top-level value.
    writer.Clear();
    EXPECT_TRUE(writer.Boolean(false));
    EXPECT_EQ(writer.Text(), "false");
}
} // namespace
