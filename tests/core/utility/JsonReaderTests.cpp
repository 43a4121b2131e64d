// The engine's JSON reader: the values it reports in document order, and the
// texts it refuses with a reason.
#include "core/utility/JsonReader.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// Writes every report as a short token.
class Trace final : public JsonVisitor
{
public:
    bool Null() override { return Put("null"); }
    bool Boolean(bool value) override { return Put(value ? "true" : "false"); }
    // The prefixes i and d show which callback was used, since the digits alone could leave that
    // open.
    bool Integer(int64_t value) override { return Put("i" + std::to_string(value)); }
    bool Number(double value) override { return Put("d" + std::to_string(value)); }
    bool String(const std::string& value) override { return Put("'" + value + "'"); }
    bool BeginObject() override { return Put("{"); }
    bool Key(const std::string& name) override { return Put(name + ":"); }
    bool EndObject() override { return Put("}"); }
    bool BeginArray() override { return Put("["); }
    bool EndArray() override { return Put("]"); }

    std::string text;
    int stopAfter = -1;

private:
    bool Put(const std::string& token)
    {
        // The token is added before the stop is decided, so the report that stops the read is
        // still in the text. With stopAfter at 2, the first call leaves 1 and goes on, and the
        // second leaves 0 and stops.
        text += token + " ";
        return stopAfter < 0 || --stopAfter > 0;
    }
};

// A successful trace ends in a space, so it can't be mistaken for the word "refused".
std::string Read(const std::string& json, std::string* error = nullptr, int depth = kJsonMaxDepth)
{
    Trace trace;
    std::string reason;
    const bool read = ReadJson(json.data(), json.size(), trace, &reason, depth);
    if (error != nullptr)
        *error = reason;
    return read ? trace.text : "refused";
}

TEST(JsonReader, ReportsValuesInDocumentOrder)
{
    EXPECT_EQ(Read(" {\"a\": [1, -2.5, \"x\\u00e9\"], \"b\": {\"c\": null, \"d\": true}} "),
              "{ a: [ i1 d-2.500000 'x\xC3\xA9' ] b: { c: null d: true } } ");
    EXPECT_EQ(Read("[]"), "[ ] ");
    // The value is 2^64 - 1, which a double can't hold exactly; it rounds to 2^64, hence the last
    // digits 616.
    EXPECT_EQ(Read("18446744073709551615"), "d18446744073709551616.000000 ") << "too large for a signed whole number";
    // The largest signed 64-bit number still arrives as an integer.
    EXPECT_EQ(Read("9223372036854775807"), "i9223372036854775807 ");
}

TEST(JsonReader, RefusesMalformedTruncatedAndDeepTextsWithAReason)
{
    // Exactly 64 levels are accepted; the list below holds the same text with 65, which is
    // refused.
    const std::string deepest = std::string(64, '[') + std::string(64, ']');
    EXPECT_NE(Read(deepest), "refused");
    for (const std::string& text : {std::string("{\"a\": 1,}"), std::string("{\"a\": tru"), std::string("[1, 2"),
                                    std::string(""), std::string("{} {}"), std::string("'single'"),
                                    std::string(65, '[') + std::string(65, ']'), std::string(100000, '{')})
    {
        // Cut to 20 characters because the longest input has 100000.
        SCOPED_TRACE(text.substr(0, 20));
        std::string error;
        EXPECT_EQ(Read(text, &error), "refused");
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    Read(std::string(65, '[') + std::string(65, ']'), &error);
    EXPECT_NE(error.find("nesting deeper than 64"), std::string::npos) << error;
    // The list itself is complete; the text left after it makes the whole read fail.
    Read("[1] x", &error);
    EXPECT_NE(error.find("syntax error"), std::string::npos) << error;
}

TEST(JsonReader, AVisitorThatStopsEndsTheRead)
{
    Trace trace;
    trace.stopAfter = 2;
    std::string error;
    const std::string text = "[1, 2, 3]";
    // The text is well formed, but a visitor that stops still makes the read fail, and with a
    // reason. The values 2 and 3 are not reported.
    EXPECT_FALSE(ReadJson(text.data(), text.size(), trace, &error));
    EXPECT_EQ(trace.text, "[ i1 ");
    EXPECT_FALSE(error.empty());
}
} // namespace
