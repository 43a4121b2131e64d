// Composite formatting, the number texts of the primitive types and the
// class library's random generator.
#include "RuntimeTestSupport.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRandom.h"
#include <clocale>
#include <cmath>
#include <limits>

using namespace rtt;

namespace
{
using Format = RuntimeTest;

// Converts one UTF-16 unit at a time, which is enough for characters below U+10000. A surrogate
// pair would be split, so expected texts must not contain one.
std::string Narrow(const std::u16string& s)
{
    std::string out;
    // One unit needs at most three UTF-8 bytes, as U+2030 does, so eight leave room.
    char buffer[8];
    for (char16_t c : s)
    {
        const size_t n = mrt::Utf16ToUtf8(&c, 1, buffer);
        out.append(buffer, n);
    }
    return out;
}

// UTF-8 (up to three bytes a character) to UTF-16.
std::u16string Wide(const char* s)
{
    std::u16string out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p)
    {
        // The checks for zero bytes keep a cut-off sequence from reading past the terminator.
        // Example: E2 80 B0 gives 0x2000 | 0 | 0x30 = 0x2030. The loop's own step takes the third
        // byte, hence the advance by 2.
        if (*p >= 0xE0 && p[1] != 0 && p[2] != 0)
        {
            out.push_back(static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
            p += 2;
        }
        else if (*p >= 0xC0 && p[1] != 0)
        {
            // Two bytes carry 5 + 6 bits: C2 A4 gives 0x80 | 0x24 = 0xA4, the currency sign.
            out.push_back(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            ++p;
        }
        else
            out.push_back(static_cast<char16_t>(*p));
    }
    return out;
}

// The class name and message of the managed exception f raises, or "" when
// it raises none.
template<class F>
std::string Raised(F f)
{
    // Only managed exceptions are turned into text. Another kind of exception passes through and
    // fails the test.
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        // The class name appears without its namespace, so expected texts begin with, for
        // instance, "FormatException: ".
        return std::string(e.Get()->klass->name) + ": " + Utf8(e.Get()->message);
    }
    return "";
}

// Builds the object array that composite formatting takes. An entry may be null, which formats as
// an empty text.
mrt::ArrayOf<mrt::Object*>* Args(std::initializer_list<mrt::Object*> items)
{
    auto* a = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), static_cast<int64_t>(items.size()));
    int32_t i = 0;
    for (mrt::Object* o : items)
        a->Items()[i++] = o;
    return a;
}

// The C++ type selects the managed class of the box, and with it the text: Boxed(true) gives
// "True", while an int32_t 1 gives "1". Integer types are therefore often spelled out at the call.
template<class T>
mrt::Object* Boxed(T value)
{
    return mrt::Box(mrt::GetClass<T>(), &value);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

// Each row runs one format on a float. An empty format means the general one, and the expected
// texts depend on the order of the two rounding steps.
TEST_F(Format, SingleTexts)
{
    struct Case
    {
        float value;
        const char* format;
        const char* text;
    };
    // 0.35f is stored slightly below 0.35. Cut to seven digits it becomes 0.3500000, and only then
    // does rounding half away from zero give 0.4; rounding the stored value directly would give
    // 0.3. A result that rounds to zero loses its minus sign, and in a custom format it uses the
    // third section.
    const Case cases[] = {
        // Rounding: seven significant digits first, then half away from zero.
        {0.05f, "F1", "0.1"},
        {1.25f, "F1", "1.3"},
        {-1.25f, "F1", "-1.3"},
        {0.35f, "F1", "0.4"},
        {-0.0f, "F1", "0.0"},
        {-0.04f, "F1", "0.0"},
        {kNaN, "F1", "NaN"},
        {kInf, "F1", "Infinity"},
        {-kInf, "F1", "-Infinity"},
        {-kInf, "", "-Infinity"},
        {1e20f, "F1", "100000000000000000000.0"},
        {123456789.0f, "F1", "123456800.0"},
        {3.14159274f, "F0", "3"},
        {2.5f, "F0", "3"},
        {0.001f, "F2", "0.00"},
        {1.0f, "F", "1.00"},
        // General: 7 digits, scientific below 1e-4 and above the precision.
        {0.1f, "", "0.1"},
        {1.0f / 3.0f, "", "0.3333333"},
        {1.0f, "G", "1"},
        {-0.0f, "", "0"},
        {1e20f, "", "1E+20"},
        {1e-5f, "", "1E-05"},
        {0.0001f, "", "0.0001"},
        {1234567.8f, "", "1234568"},
        {12345678.0f, "", "1.234568E+07"},
        {123.456f, "G4", "123.5"},
        {123.456f, "g2", "1.2e+02"},
        {1.0000001f, "G9", "1.00000012"},
        // Round trip: 7 digits when they read back, else 9.
        {0.1f, "R", "0.1"},
        {1.0000001f, "R", "1.00000012"},
        {16777216.0f, "R", "16777216"},
        {3.40282347e38f, "R", "3.40282347E+38"},
        // Scientific, grouped, percent, currency.
        {3.14159274f, "E", "3.141593E+000"},
        {3.14159274f, "e2", "3.14e+000"},
        {0.0f, "E2", "0.00E+000"},
        {-0.000125f, "E1", "-1.3E-004"},
        {1234567.5f, "N1", "1,234,568.0"},
        {-999.995f, "N2", "-1,000.00"},
        {0.125f, "P", "12.50 %"},
        {0.125f, "P0", "13 %"},
        {-12.5f, "C", "(\u00A412.50)"},
        // Custom formats.
        {1234.5f, "#,##0.00", "1,234.50"},
        {0.5f, "0.0", "0.5"},
        {0.0f, "#", ""},
        {5.0f, "00", "05"},
        {-5.0f, "0;(0)", "(5)"},
        {0.0f, "0;(0);zero", "zero"},
        {0.001f, "0.0;(0.0);zero", "zero"},
        {1.5f, "#.##", "1.5"},
        {12.0f, "#.##", "12"},
        {0.256f, "0%", "26%"},
        {7.0f, "0 'pts'", "7 pts"},
        {-7.0f, "0", "-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(mrt::FormatSingle(c.value, Wide(c.format))), c.text) << c.value << " " << c.format;
}

// The same rules as for float, but with 15 significant digits instead of 7, and 17 for a round
// trip when 15 do not read back.
TEST_F(Format, DoubleTexts)
{
    struct Case
    {
        double value;
        const char* format;
        const char* text;
    };
    // 0.1 + 0.2 shows the difference: 15 digits give 0.3, which does not read back as the same
    // double, so "R" writes 0.30000000000000004. The general format turns scientific once the
    // exponent reaches the precision: 1e15 does, 123456789012345 with exponent 14 does not.
    const Case cases[] = {
        {2.675, "F2", "2.68"}, // 15 digits first: 2.67500000000000
        {0.1 + 0.2, "", "0.3"},
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {M_PI, "", "3.14159265358979"},
        {M_PI, "R", "3.1415926535897931"},
        {1e15, "", "1E+15"},
        {123456789012345.0, "", "123456789012345"},
        {1e-5, "", "1E-05"},
        {std::numeric_limits<double>::max(), "", "1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "R", "4.94065645841247E-324"},
        {12345.6789, "E3", "1.235E+004"},
        {0.00012345, "G3", "0.000123"},
        {1234.0, "G2", "1.2E+03"},
        {-1.5, "F0", "-2"},
        {0.5, "F0", "1"},
        {1234567.891, "N2", "1,234,567.89"},
        {1234.5, "C", "\u00A41,234.50"},
        {-1234.5, "C0", "(\u00A41,235)"},
        {std::nan(""), "R", "NaN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(mrt::FormatDouble(c.value, Wide(c.format))), c.text) << c.value << " " << c.format;
}

TEST_F(Format, IntegerTexts)
{
    struct Case
    {
        int64_t value;
        // Width of the original integer type in bytes. Values arrive widened to 64 bits, so
        // hexadecimal needs it to drop the extra sign bits: -1 is FFFF at size 2 and FFFFFFFF at
        // size 4.
        int size;
        const char* format;
        const char* text;
    };
    // The two minimum values are edge cases because their negation does not fit their own type. In
    // the last row the second section supplies the wording for negatives, so no minus sign is
    // added.
    const Case cases[] = {
        {42, 4, "", "42"},
        {42, 4, "D5", "00042"},
        {-42, 4, "D5", "-00042"},
        {0, 4, "D0", "0"},
        {-1, 4, "X", "FFFFFFFF"},
        {255, 4, "x4", "00ff"},
        {-1, 8, "X", "FFFFFFFFFFFFFFFF"},
        {-1, 2, "X", "FFFF"},
        {-1, 1, "X2", "FF"},
        {INT32_MIN, 4, "D", "-2147483648"},
        {INT64_MIN, 8, "", "-9223372036854775808"},
        {1234567, 4, "N0", "1,234,567"},
        {1234, 4, "F2", "1234.00"},
        {-1234, 4, "N", "-1,234.00"},
        {5, 4, "P", "500.00 %"},
        {12345, 4, "G2", "1.2E+04"},
        {12345, 4, "G", "12345"},
        {12345, 4, "E2", "1.23E+004"},
        {1234567, 4, "#,#", "1,234,567"},
        {-3, 4, "00;minus 0", "minus 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(mrt::FormatInt64(c.value, Wide(c.format), c.size)), c.text) << c.value << " " << c.format;
    // Has to go through the unsigned function: the same bits read as signed would be -1.
    EXPECT_EQ(Narrow(mrt::FormatUInt64(UINT64_MAX, u"", 8)), "18446744073709551615");
    // 200 = 12 * 16 + 8, hence C8. At one byte the top bit is set, yet the value must not be taken
    // as negative.
    EXPECT_EQ(Narrow(mrt::FormatUInt64(200, u"X", 1)), "C8");
}

TEST_F(Format, CustomExponentsScalingCommasAndPerMille)
{
    // Exponent parts round the mantissa to the section's digit places; ','
    // right before the point (or the end) divides by 1000 each; per-mille
    // multiplies by 1000.
    struct FloatCase
    {
        float value;
        const char* format;
        const char* text;
    };
    // In {5.0f, "##0.0E+0"} the mantissa fills three integer places, so 5 becomes 500.0 and the
    // exponent -2. 0.000999999 would round to 10.0E-4, so the mantissa goes back to 1.0 and the
    // exponent up to -3. "E+" writes the sign of a positive exponent, "E-" only that of a negative
    // one.
    const FloatCase singles[] = {
        {1234.5678f, "0.00E+00", "1.23E+03"},
        {0.00012f, "0.0e-0", "1.2e-4"},
        {-0.0001f, "0.0E+0", "-1.0E-4"},
        {0.0f, "0.0E+0", "0.0E+0"},
        {-0.0f, "0.0E+0", "0.0E+0"},
        {0.000999999f, "0.0E+0", "1.0E-3"}, // rounding carries into the exponent
        {1e20f, "0.0##E+00", "1.0E+20"},
        {0.5f, "#.#E+0", "5E-1"},
        {0.0f, "#.##E+0", "0E+0"},
        {5.0f, "##0.0E+0", "500.0E-2"}, // every integer place is filled
        {1234.5f, "0.0E-0", "1.2E3"},
        {0.0123f, "0.0\u2030", "12.3\u2030"},
        {1234567.0f, "#,##0,", "1,235"},
        {1234567.0f, "0,,", "1"},
        {5.0f, "0'E+0'", "5E+0"}, // quoted: literal
        {5.0f, "0 EUR", "5 EUR"}, // no exponent digits: literal
        {1.25f, "0.0.0", "1.25"},  // only the first point is the decimal point
    };
    for (const FloatCase& c : singles)
        EXPECT_EQ(Narrow(mrt::FormatSingle(c.value, Wide(c.format))), c.text) << c.value << " " << c.format;

    struct DoubleCase
    {
        double value;
        const char* format;
        const char* text;
    };
    // Percent scaling comes before the exponent is chosen: 0.5 becomes 50 and prints as 5.0E+1%.
    // The 17-digit mantissa of 0.1 + 0.2 is padded with zeros, since the value was already cut to
    // 15 digits.
    const DoubleCase doubles[] = {
        {1234.5678, "0.00E+00", "1.23E+03"},
        {0.00012, "0.0e-0", "1.2e-4"},
        {-0.0001, "0.0E+0", "-1.0E-4"},
        {0.0, "0.0E+0", "0.0E+0"},
        {9.9999, "0.0E+0", "1.0E+1"},
        {123456.789, "0.###e-00", "1.235e05"},
        {0.000123, "0.###e-00", "1.23e-04"},
        {1e300, "0.###E+0", "1E+300"},
        {1.5, "0E0", "2E0"},
        {0.1 + 0.2, "0.0000000000000000E+0", "3.0000000000000000E-1"}, // 15 digits first
        {-1234.5, "0.0E+0;(0.0E+0)", "(1.2E+3)"},
        {1234.5, "0.0E+0 E+00", "1.2E+3 E+00"}, // only the first exponent part
        {1234.5, "0.0'E+0'", "1234.5E+0"},
        {0.5, "0.0E+0%", "5.0E+1%"},
        {0.5, "0.0\u2030", "500.0\u2030"},
        {0.0123, "0.0\u2030", "12.3\u2030"},
        {1234567.0, "#,##0.0,", "1,234,567.0"}, // after the point: no scaling
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(Narrow(mrt::FormatDouble(c.value, Wide(c.format))), c.text) << c.value << " " << c.format;

    struct IntCase
    {
        int32_t value;
        const char* format;
        const char* text;
    };
    // Two commas before the point divide by a million: 1234567890 becomes 1234.56789 and then
    // 1,234.57. The section is settled after scaling and rounding, so 123 under "0,,;(0,,);zero"
    // ends as zero and takes the third section, and -499 under "0," prints 0 without a sign.
    const IntCase ints[] = {
        {1234567, "#,##0,,", "1"},
        {1234567, "0,,", "1"},
        {1234567, "#,##0,", "1,235"},
        {1234567890, "#,##0,,.00", "1,234.57"},
        {1500000, "0,,", "2"},
        {-499, "0,", "0"},
        {-1000, "0,;(0,)", "(1)"},
        {123, "0,,;(0,,);zero", "zero"},
        {5, "'x'", "x"}, // no digit places: no digits
        {1234, "0,' k'", "1 k"},
        {12345, "0.0E+0", "1.2E+4"},
        {-12345, "0.00e0", "-1.23e4"},
        {12, "0.0E-00", "1.2E01"},
        {0, "0.0E+0", "0.0E+0"},
        {7, "0\u2030", "7000\u2030"},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(Narrow(mrt::FormatInt64(c.value, Wide(c.format), 4)), c.text) << c.value << " " << c.format;
}

// A letter can be valid for one kind of number only: "R" is refused for integers, "D" and "X" for
// floating point. "Z" is no format at all.
TEST_F(Format, BadNumberFormatsRaise)
{
    const std::string bad = "FormatException: Format specifier was invalid.";
    EXPECT_EQ(Raised([] { mrt::FormatInt64(5, u"R", 4); }), bad);
    EXPECT_EQ(Raised([] { mrt::FormatInt64(5, u"Z", 4); }), bad);
    EXPECT_EQ(Raised([] { mrt::FormatDouble(1.5, u"D"); }), bad);
    EXPECT_EQ(Raised([] { mrt::FormatSingle(1.5f, u"X"); }), bad);
    // The special values are written before the format is looked at.
    EXPECT_EQ(Narrow(mrt::FormatSingle(kNaN, u"Q")), "NaN");
}

// Guards against number texts built with C library functions that follow the process locale, where
// 1.5 would come out with a comma.
TEST_F(Format, TextsIgnoreTheProcessLocale)
{
    // A locale with a decimal comma, where one is installed.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because setlocale returns a pointer to storage that a later call may
    // overwrite.
    const std::string saved = previous != nullptr ? previous : "C";
    bool switched = false;
    // A failed setlocale returns null and changes nothing, so the names can be tried in turn until
    // one is accepted.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (!switched && std::setlocale(LC_ALL, name) != nullptr)
            switched = true;
    // Without a comma locale the checks would pass without testing anything, so the test reports
    // itself as skipped.
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string f = Narrow(mrt::FormatSingle(1.5f, u"F2"));
    const std::string g = Narrow(mrt::FormatDouble(0.25, u"R"));
    // The locale belongs to the whole process. It is restored before the checks, so that neither
    // they nor later tests run under the other one.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(f, "1.50");
    EXPECT_EQ(g, "0.25");
}

TEST_F(Format, CompositeFormatting)
{
    struct Case
    {
        const char* format;
        const char* text;
    };
    // Items are addressed by position, 0 to 9. Inserting or removing one shifts the indices in the
    // rows below, and "{10}" has to stay the first index out of range.
    mrt::ArrayOf<mrt::Object*>* args =
        Args({Boxed(1.25f), Boxed(-0.0f), Boxed<int32_t>(42), mrt::StringNew("text"), nullptr, Boxed(true),
              Boxed<char16_t>(u'c'), Boxed<uint8_t>(10), Boxed(Point{1.0f, 2.0f}), Boxed<int64_t>(1234567)});
    // "{{{2}}}" reads as an escaped brace, item 2 and another escaped brace. A positive width pads
    // on the left, a negative one on the right. In "{0:{{0}}}" the item's format becomes "{0}", a
    // custom format with literal braces, which rounds 1.25 to 1.
    const Case cases[] = {
        {"({0:F1}, {1:F1})", "(1.3, 0.0)"},
        {"{0}", "1.25"},
        {"{{{2}}}", "{42}"},
        {"{{}}", "{}"},
        {"{2,5}|{2,-5}|", "   42|42   |"},
        {"{2 , 4:D3}", " 042"},
        {"{3} {2}", "text 42"},
        {"[{4}]", "[]"},
        {"{5} {6}", "True c"},
        {"{7,3:X2}", " 0A"},
        {"{8}", "Zoo.Point"},         // no text of its own: the class name
        {"{8:F2}", "Zoo.Point"},      // the format only applies to numbers
        {"{9:N0}", "1,234,567"},
        {"{0:}", "1.25"},
        {"{0:0.0}}}", "1.3}"},
        {"{0:{{0}}}", "{1}"},        // escaped braces inside the item format
        {"", ""},
        {"plain \xC3\xA9", "plain \xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(mrt::StringFormat(mrt::StringNew(c.format), args)), c.text) << c.format;

    const std::string malformed = "FormatException: Input string was not in a correct format.";
    const std::string index = "FormatException: Index (zero based) must be greater than or equal to zero and less "
                              "than the size of the argument list.";
    // A well-formed index beyond the array has its own message, while "{-1}" is a syntax error
    // because an index must start with a digit. The rows hold pointers into the two strings above,
    // which therefore have to outlive the table.
    const Case bad[] = {
        {"{", malformed.c_str()},      {"}", malformed.c_str()},     {"{0", malformed.c_str()},
        {"{ 0}", malformed.c_str()},   {"{a}", malformed.c_str()},   {"{0,}", malformed.c_str()},
        {"{0,-}", malformed.c_str()},  {"{0:F2", malformed.c_str()}, {"{0:{}", malformed.c_str()},
        {"x}y", malformed.c_str()},    {"{10}", index.c_str()},      {"{-1}", malformed.c_str()},
    };
    for (const Case& c : bad)
        EXPECT_EQ(Raised([&] { mrt::StringFormat(mrt::StringNew(c.format), args); }), c.text) << c.format;
    // The null checks name the argument at fault: a null format first, then a null array even
    // though the format itself is valid.
    EXPECT_EQ(Raised([&] { mrt::StringFormat(nullptr, args); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: format");
    EXPECT_EQ(Raised([&] { mrt::StringFormat(mrt::StringNew("{0}"), nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: args");
}

// Reaches the formatting through method lookup, virtual calls and Invoke instead of the C++
// functions, so the registered records and their argument passing are tested too.
TEST_F(Format, ManagedMembers)
{
    // String.Format and the primitive types' ToString through their method records.
    mrt::Class* string = mrt::GetClass<mrt::String>();
    const mrt::MethodInfo* format2 = mrt::ClassFindMethod(string, "Format", 3, 2);
    ASSERT_NE(format2, nullptr);
    // The template swaps its two items, so "2-1" proves that each argument arrived in its own
    // position.
    void* formatArgs[] = {mrt::StringNew("{1}-{0}"), Boxed<int32_t>(1), Boxed<int32_t>(2)};
    mrt::Exception* exc = nullptr;
    mrt::Object* result = mrt::Invoke(format2, nullptr, formatArgs, &exc);
    ASSERT_EQ(exc, nullptr);
    EXPECT_EQ(Utf8(static_cast<mrt::String*>(result)), "2-1");

    // Looked up on Object but called on boxed values: the virtual call has to find the override of
    // the boxed type, otherwise the texts would not be the values.
    const mrt::MethodInfo* toString = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 1);
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(toString, Boxed(0.5f))), "0.5");
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(toString, Boxed<uint16_t>(65535))), "65535");
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(toString, Boxed(false))), "False");
    // The one-argument form is looked up on float itself. Invoke gets the box as its instance and
    // the format text as its only argument.
    const mrt::MethodInfo* singleFormat = mrt::ClassFindMethod(mrt::GetClass<float>(), "ToString", 1, 1);
    ASSERT_NE(singleFormat, nullptr);
    void* f1[] = {mrt::StringNew("F1")};
    result = mrt::Invoke(singleFormat, Boxed(0.05f), f1, &exc);
    ASSERT_EQ(exc, nullptr);
    EXPECT_EQ(Utf8(static_cast<mrt::String*>(result)), "0.1");
}

// Compares the generator's output sample by sample with a local model, then checks that the other
// methods derive their results from the same stream or stay within their limits.
TEST_F(Format, RandomFollowsTheSubtractiveGenerator)
{
    // Seeding and sampling against a direct transcription of the generator.
    // 32-bit arithmetic wraps, as in the class library.
    auto sub = [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); };
    // Returns the first samples for a seed. The table is used from 1 to 55 and slot 0 stays idle,
    // so both indices wrap to 1 and not to 0.
    auto reference = [&](int32_t seed, int count) {
        int32_t a[56] = {};
        const int32_t big = INT32_MAX;
        // The absolute value of INT32_MIN does not fit an int32_t, so INT32_MAX stands in for it.
        // Seeds 1 and -1 give the same sequence for the same reason: only the magnitude counts.
        int32_t mj = sub(161803398, seed == INT32_MIN ? INT32_MAX : std::abs(seed));
        a[55] = mj;
        int32_t mk = 1;
        for (int i = 1; i < 55; ++i)
        {
            // 21 and 55 share no factor, so i = 1 to 54 visits each slot from 1 to 54 once: 21,
            // 42, 8 and so on. Slot 55 was filled before the loop.
            const int ii = 21 * i % 55;
            a[ii] = mk;
            mk = sub(mj, mk);
            if (mk < 0)
                mk += big;
            mj = a[ii];
        }
        for (int k = 1; k < 5; ++k)
            for (int i = 1; i < 56; ++i)
            {
                // The partner index stays within 1 to 55: i = 1 uses slot 32, i = 24 slot 55 and i
                // = 25 slot 1. The pass works in place, so later slots already see the changed
                // values of earlier ones and the order matters.
                a[i] = sub(a[i], a[1 + (i + 30) % 55]);
                if (a[i] < 0)
                    a[i] += big;
            }
        std::vector<int32_t> out;
        // Both indices advance before use, so the first sample is slot 1 minus slot 22, and they
        // stay 21 places apart around the ring.
        int next = 0, nextp = 21;
        for (int n = 0; n < count; ++n)
        {
            if (++next >= 56)
                next = 1;
            if (++nextp >= 56)
                nextp = 1;
            int32_t v = sub(a[next], a[nextp]);
            // Keeps a sample below INT32_MAX. Together with the next step, which turns -1 into
            // 2147483646, the range is 0 to INT32_MAX - 1.
            if (v == big)
                --v;
            if (v < 0)
                v += big;
            // The sample replaces the slot it came from, so later samples depend on earlier ones
            // and a single deviation spreads.
            a[next] = v;
            out.push_back(v);
        }
        return out;
    };
    // The seeds cover zero, a pair that differs only in sign, and both ends of the range, where
    // the absolute value and the first subtraction are most delicate.
    for (int32_t seed : {0, 1, -1, 42, INT32_MAX, INT32_MIN})
    {
        auto* r = static_cast<mrt::corlib::Random*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::Random>()));
        r->ConstructorSeed(seed);
        // 200 samples go round the 55 slots more than three times, so the replaced values and the
        // wrap of both indices are covered.
        const std::vector<int32_t> expected = reference(seed, 200);
        for (int32_t v : expected)
            ASSERT_EQ(r->Next(), v) << seed;
    }
    // Bytes are samples modulo 256, in order; ranges stay inside their bounds.
    auto* r = static_cast<mrt::corlib::Random*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::Random>()));
    r->ConstructorSeed(7);
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 64);
    r->NextBytes(bytes);
    const std::vector<int32_t> expected = reference(7, 64);
    // Samples are never negative, so the remainder is already within 0 to 255. One sample is used
    // up per byte.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes->Items()[i], expected[static_cast<size_t>(i)] % 256);
    for (int i = 0; i < 200; ++i)
    {
        const int32_t v = r->NextRange(-5, 5);
        EXPECT_TRUE(v >= -5 && v < 5);
        // The width of this range is 4294967295, too large for an int32_t, so it takes the
        // generator beyond what a single 31-bit sample can cover.
        const int32_t w = r->NextRange(INT32_MIN, INT32_MAX);
        (void)w;
        const double d = r->NextDouble();
        EXPECT_TRUE(d >= 0.0 && d < 1.0);
    }
    // A maximum of 0 is allowed and gives 0, although the upper bound is otherwise exclusive; only
    // a negative maximum raises, as checked at the end.
    EXPECT_EQ(r->NextMax(0), 0);
    EXPECT_EQ(Raised([&] { r->NextBytes(nullptr); }), "ArgumentNullException: Value cannot be null.\nParameter name: buffer");
    EXPECT_EQ(Raised([&] { r->NextRange(2, 1); }),
              "ArgumentOutOfRangeException: 'minValue' cannot be greater than maxValue.\nParameter name: minValue");
    EXPECT_EQ(Raised([&] { r->NextMax(-1); }),
              "ArgumentOutOfRangeException: 'maxValue' must be greater than zero.\nParameter name: maxValue");
}
