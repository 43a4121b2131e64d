/*
 * Checks the property list writer and reader against each other, then the reader alone on fixed
 * XML texts, then the date conversions. A tree of values is written, read back and compared whole.
 * Malformed texts must make the read return false, give a reason and leave the output value alone.
 * Each test builds its own values, so the tests share no state and can run in any order.
 */
#include "platform/ios/PropertyList.h"
#include <gtest/gtest.h>

using ios::Value;

TEST(PropertyList, RoundTripsEveryKindWithEscapedTextAndKeys)
{
    Value root = Value::MakeDictionary();
    // This is -(2^53 + 1), which a double cannot hold: a pass through one would give
    // -9007199254740992, and the comparison below would fail.
    root.Set("int", Value::Integer(-9007199254740993LL));
    root.Set("real", Value::Real(0.1));
    root.Set("yes", Value::Boolean(true));
    root.Set("no", Value::Boolean(false));
    // Written unescaped, this text would close its own string element and open an integer. The key
    // needs escaping as well.
    root.Set("text <&> \"quoted\"", Value::String("a</string><integer>1</integer> & \xC3\xA9"));
    std::string bytes;
    // Covers each byte value, zero included. 256 is 3 * 85 + 1, so the base64 form ends in a
    // partial group and needs padding.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(char(i));
    root.Set("data", Value::Data(bytes));
    root.Set("date", Value::Date(86400.0 * 365));
    Value list = Value::MakeArray();
    // Empty containers and an empty string must come back as their own kinds, not vanish from the
    // list.
    list.Append(Value::String(""));
    list.Append(Value::MakeDictionary());
    list.Append(Value::MakeArray());
    root.Set("list", list);

    Value back;
    std::string error;
    ASSERT_TRUE(ios::ReadPropertyList(ios::WritePropertyList(root), &back, &error)) << error;
    EXPECT_EQ(back, root);
    // 'q' and 'd' are the Objective-C type codes of long long and double, so the number's kind
    // must survive as well as its value.
    EXPECT_EQ(back.Find("int")->NumberTypeCode(), 'q');
    EXPECT_EQ(back.Find("real")->NumberTypeCode(), 'd');
}

TEST(PropertyList, ReadsReferencesAndComments)
{
    Value v;
    ASSERT_TRUE(ios::ReadPropertyList(
        "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><!-- c --><dict>"
        "<key>a&amp;b</key><string>&#65;&#x42;&lt;</string><key>e</key><string/></dict></plist>", &v, nullptr));
    // &#65; is decimal for A, &#x42; is hexadecimal for B (66), and &lt; is <. The key is looked
    // up in its decoded form.
    EXPECT_EQ(v.Find("a&b")->StringValue(), "AB<");
    EXPECT_TRUE(v.Find("e")->IsString());
    // The declarations a file may open with.
    for (const char* opening : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version='1.0' encoding='utf-8'?>",
                                "<?xml version=\"1.0\" standalone=\"yes\"?>", ""})
        EXPECT_TRUE(ios::ReadPropertyList(std::string(opening) + "\n<plist><string>a</string></plist>", &v, nullptr))
            << opening;
}

TEST(PropertyList, RefusesMalformedInput)
{
    // The texts fail at different stages: structure, a key with no value, number syntax and range,
    // references, base64, dates and the XML declaration. The integer 99999999999999999999 has only
    // digits but exceeds the 64-bit maximum, 9223372036854775807.
    const char* cases[] = {
        "",
        "<dict></dict>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>a</plist>",
        "<plist><data>!!</data></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>a</string></plist>trailing",
        // A garbled XML declaration is a damaged header, not an instruction.
        "<?xmk versio=\"1.0\" encodin=\"UTF-8\"?><plist><string>a</string></plist>",
        "<?xml versio=\"1.0\"?><plist><string>a</string></plist>",
        "<?xml version=\"9.0\"?><plist><string>a</string></plist>",
        "<?xml version=\"1.0\" encoding=\"EBCDIC\"?><plist><string>a</string></plist>",
        "<?xml encoding=\"UTF-8\"?><plist><string>a</string></plist>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"<plist><string>a</string></plist>",
        "<?xml?><plist><string>a</string></plist>",
    };
    for (const char* text : cases)
    {
        // A known starting value shows up a reader that stores a partial result before it fails.
        Value v = Value::String("unchanged");
        std::string error;
        EXPECT_FALSE(ios::ReadPropertyList(text, &v, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(v.StringValue(), "unchanged") << text;
    }
}

// A damaged value is named by its key, the innermost one.
TEST(PropertyList, ADamagedValueIsNamedByItsKey)
{
    Value v;
    std::string error;
    EXPECT_FALSE(ios::ReadPropertyList(
        "<plist><dict><key>ok</key><integer>1</integer><key>outer</key><dict><key>Hint Crash</key>"
        "<integer>-1x</integer></dict></dict></plist>",
        &v, &error));
    EXPECT_NE(error.find("(the value of the key 'Hint Crash')"), std::string::npos) << error;
    // The outer dictionary is still open when the integer fails, so a message listing the whole
    // path of keys would be caught here.
    EXPECT_EQ(error.find("outer"), std::string::npos) << error;
}

TEST(PropertyList, RefusesNestingBeyondTheLimit)
{
    std::string text = "<plist>";
    // The tags balance, so depth is the only reason to refuse this text.
    for (int i = 0; i < 1000; ++i) text += "<array>";
    for (int i = 0; i < 1000; ++i) text += "</array>";
    text += "</plist>";
    Value v;
    EXPECT_FALSE(ios::ReadPropertyList(text, &v, nullptr));
}

TEST(PropertyList, DatesUseTheReferenceDate)
{
    EXPECT_EQ(ios::FormatISO8601(0), "2001-01-01T00:00:00Z");
    double s = 0;
    ASSERT_TRUE(ios::ParseISO8601("1970-01-01T00:00:00Z", &s));
    // From 1970 to 2001 there are 31 years with 8 leap days: 11323 days * 86400 = 978307200
    // seconds. Times before the reference date are negative.
    EXPECT_EQ(s, -ios::kReferenceDateSince1970);
}
