#include "platform/ios/ShownText.h"
#include <gtest/gtest.h>
#include <string>

// Outside text as log lines echo it: printable ASCII as it is, every other
// byte as \xNN (UTF-8 passes for a text known to be UTF-8), and a long text
// cut after 80 bytes with its length, never inside a UTF-8 character.
TEST(ShownText, RawBytesShowAsHexAndLongTextsAreCutWithTheirLength)
{
    using namespace std::string_literals;
    const std::string zoe = "Zo\xc3\xab";
    struct Case
    {
        std::string text;
        bool utf8;
        std::string shown;
    };
    const Case cases[] = {
        {"plain words, 'quoted' #1", false, "plain words, 'quoted' #1"},
        {""s, false, ""},
        {"a\0b\n\t\x7f"s, false, "a\\x00b\\x0A\\x09\\x7F"},
        {"\xff\x80" + zoe, false, "\\xFF\\x80Zo\\xC3\\xAB"},
        {"\x01" + zoe, true, "\\x01" + zoe},
        // In a UTF-8 text, bytes of no whole character and the C1 controls
        // (a CSI is an escape to some terminals) show as hex too.
        {"\xff\xfe\xc0\x80" "Ada\x1b[2J", true, "\\xFF\\xFE\\xC0\\x80Ada\\x1B[2J"},
        {"a\xc2\x9b" "2J\xed\xa0\x80" + zoe + "\xe2\x82", true, "a\\xC2\\x9B2J\\xED\\xA0\\x80" + zoe + "\\xE2\\x82"},
        {"\xc2\xa0\xf0\x9f\x8e\xbf", true, "\xc2\xa0\xf0\x9f\x8e\xbf"},
        {std::string(80, 'x'), false, std::string(80, 'x')},
        {std::string(81, 'x'), false, std::string(80, 'x') + "... (81 bytes)"},
        {std::string(1 << 20, 'y'), false, std::string(80, 'y') + "... (1048576 bytes)"},
        {std::string(100, '\xff'), false, [] {
             std::string hex;
             for (int i = 0; i < 80; ++i)
                 hex += "\\xFF";
             return hex + "... (100 bytes)";
         }()},
        // The cut backs off to the start of the character it would split.
        {std::string(79, 'x') + "\xc3\xab" + "more", true, std::string(79, 'x') + "... (85 bytes)"},
        {std::string(78, 'x') + zoe, true, std::string(78, 'x') + "Zo... (82 bytes)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ios::ShownText(c.text, c.utf8), c.shown) << c.text.size();
    // The UTF-8 texts that convert to UTF-16 and back unchanged.
    for (const std::string& text : {""s, "plain"s, zoe, "\xf0\x9f\x8e\xbf"s, "\xef\xbf\xbd"s})
        EXPECT_TRUE(ios::IsUtf8Text(text)) << ios::ShownText(text);
    for (const std::string& text : {"H\xff"s, "\xc0\x80"s, "\xe2\x82"s, "\xed\xa0\x80"s, "\xf4\x90\x80\x80"s, "\x80"s})
        EXPECT_FALSE(ios::IsUtf8Text(text)) << ios::ShownText(text);
    EXPECT_EQ(ios::ShownText(std::string(2000, 'p'), false, ios::kShownPathLength),
              std::string(1024, 'p') + "... (2000 bytes)");
}
