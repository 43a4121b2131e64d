// Composite formatting and the number texts of the primitive types.
#include "platform/runtime/MrtFormat.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace mrt
{
namespace
{
// Turns numbers and objects into text for ToString and String.Format. StringFormat splits the
// composite string and passes each argument to FormatObject, which picks a formatter by exact
// class. Numbers are converted to a Number, decimal digits with a scale, then rounded and written
// by FormatNumber in a standard form or by FormatCustom from a picture such as "#,##0.00". Plain
// integer and hexadecimal texts skip that step. Rounding must come before writing, because the
// writers cut the digits without rounding.
constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* kBadSpecifier = "Format specifier was invalid.";

// Longest exact decimal expansion of a double: 767 significant digits.
constexpr int kMaxDigits = 780;

[[noreturn]] void RaiseFormat(const char* message)
{
    RaiseFromName(GetCorlib(), "System", "FormatException", message);
}

// A number as decimal digits: value = 0.d1d2d3... x 10^scale. The digits carry
// no trailing zeros; an empty digit string is zero.
struct Number
{
    int precision = 0; // significant digits the value was converted with
    // Place of the decimal point relative to the digits: 12.5 is "125" with scale 2, 0.05 is "5"
    // with scale -1, and 1200 is "12" with scale 4.
    int scale = 0;
    bool sign = false;
    bool isInteger = false;
    // Ends in a null character, which the writers read as "no digits left" and then supply '0'.
    char digits[kMaxDigits + 2] = {};
};

void StripTrailingZeros(Number& n)
{
    size_t len = std::strlen(n.digits);
    while (len > 0 && n.digits[len - 1] == '0')
        n.digits[--len] = 0;
    // With no digits left the value is zero, and zero has scale 0.
    if (len == 0)
        n.scale = 0;
}

// Rounds the digits to pos places, half away from zero; a number that becomes
// zero loses its sign.
void RoundNumber(Number& n, int pos)
{
    char* dig = n.digits;
    int i = 0;
    while (i < pos && dig[i] != 0)
        ++i;
    // Rounding up: "1996" with scale 4 at pos 2 sees '9' at index 2, steps back over the '9' at
    // index 1 and raises '1' to '2'. The result "2" with scale 4 is 2000.
    if (i == pos && pos >= 0 && dig[i] >= '5')
    {
        while (i > 0 && dig[i - 1] == '9')
            --i;
        if (i > 0)
            dig[i - 1]++;
        else
        {
            // The digits kept were nines, or none were kept, so the carry makes a new leading 1:
            // "99" with scale 1 (9.9) at pos 1 becomes "1" with scale 2, which is 10.
            n.scale++;
            dig[0] = '1';
            i = 1;
        }
    }
    else
    {
        // A negative pos lies more than one place left of the first digit, so the value is too
        // small to round up. 0.004 to one decimal has scale -2 and pos -1, and becomes zero.
        if (pos < 0)
            i = 0;
        while (i > 0 && dig[i - 1] == '0')
            --i;
    }
    if (i == 0)
    {
        n.scale = 0;
        n.sign = false;
    }
    // Cuts off the digits after the rounding place, including the nines that the carry passed
    // over.
    dig[i] = 0;
}

// The double as `precision` significant digits, rounded half away from zero
// from its exact decimal expansion.
void DoubleToNumber(double value, int precision, Number& n)
{
    n = Number();
    n.precision = precision;
    n.sign = std::signbit(value);
    // Zero keeps its empty digits and scale 0, but a negative zero still has its sign here;
    // RoundNumber clears it later.
    if (value == 0.0)
        return;
    char buffer[kMaxDigits + 16];
    // Asks for more digits than a double can have, so the text is exact and the rounding below is
    // the only one. Leaving it to printf could round exact ties to even.
    std::snprintf(buffer, sizeof(buffer), "%.*e", kMaxDigits - 10, std::fabs(value));
    const char* e = std::strchr(buffer, 'e');
    const int exponent = std::atoi(e + 1);
    int count = 0;
    char all[kMaxDigits + 2];
    // Keeps digits only, so it does not matter which decimal point the locale prints.
    for (const char* p = buffer; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            all[count++] = *p;
    all[count] = 0;
    const int keep = precision < count ? precision : count;
    std::memcpy(n.digits, all, static_cast<size_t>(keep));
    n.digits[keep] = 0;
    // The text has one digit before its point, while Number has none, hence the extra one: 1234.5
    // prints with exponent 3 and gets scale 4.
    n.scale = exponent + 1;
    // 2.5 at precision 1 keeps "2", sees '5' and becomes "3". Nines are cut off as the carry moves
    // left, and if none remain the value becomes a single 1 one place higher: 9.96 at precision 2
    // gives "1" with scale 2.
    if (keep < count && all[keep] >= '5')
    {
        int i = keep;
        while (i > 0 && n.digits[i - 1] == '9')
            n.digits[--i] = 0;
        if (i > 0)
            n.digits[i - 1]++;
        else
        {
            n.digits[0] = '1';
            n.digits[1] = 0;
            n.scale++;
        }
    }
    StripTrailingZeros(n);
}

void IntegerToNumber(uint64_t magnitude, bool negative, int precision, Number& n)
{
    n = Number();
    n.precision = precision;
    n.isInteger = true;
    // An integer zero has no sign.
    n.sign = negative && magnitude != 0;
    char buffer[32];
    const int len = std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(magnitude));
    if (magnitude == 0)
        return;
    std::memcpy(n.digits, buffer, static_cast<size_t>(len) + 1);
    // The length is taken before trailing zeros go, so 1200 gives "12" with scale 4.
    n.scale = len;
    StripTrailingZeros(n);
    n.scale = len;
}

// The value the digits stand for, read back as a double.
double NumberToDouble(const Number& n)
{
    if (n.digits[0] == 0)
        return 0.0;
    // Digits as an integer with an exponent: no decimal point, so the text
    // reads the same under every locale.
    char buffer[kMaxDigits + 32];
    const int count = static_cast<int>(std::strlen(n.digits));
    // For 1.25, "125" with scale 1, this writes "125e-2".
    std::snprintf(buffer, sizeof(buffer), "%se%d", n.digits, n.scale - count);
    return std::strtod(buffer, nullptr);
}

void Append(std::u16string& out, const char* text)
{
    // Widens byte by byte, which is right for the ASCII texts passed here but would not decode
    // UTF-8.
    for (; *text != 0; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
}

// Value 5 with three digits and a positive sign gives "E+005". Zero counts as positive. Callers
// ask for at most 10 digits, which the buffer holds.
void AppendExponent(std::u16string& out, int value, char expChar, int minDigits, bool positiveSign)
{
    out.push_back(static_cast<char16_t>(expChar));
    if (value < 0)
    {
        out.push_back(u'-');
        value = -value;
    }
    else if (positiveSign)
        out.push_back(u'+');
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%0*d", minDigits, value);
    Append(out, buffer);
}

// Writes plain or scientific notation, whichever the scale calls for. With 15 digits, 0.0001 has
// scale -3 and stays plain, while 0.00001 has scale -4 and becomes "1E-05".
void FormatGeneral(std::u16string& out, const Number& n, int maxDigits, char expChar, bool suppressScientific)
{
    int digPos = n.scale;
    bool scientific = false;
    if (!suppressScientific && (digPos > maxDigits || digPos < -3))
    {
        // Scientific notation puts one digit before the point; the true scale goes into the
        // exponent at the end.
        digPos = 1;
        scientific = true;
    }
    const char* dig = n.digits;
    if (digPos > 0)
    {
        // Runs at least once and writes '0' when the digits run out, so "12" with scale 4 gives
        // "1200".
        do
            out.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
        while (--digPos > 0);
    }
    else
        out.push_back(u'0');
    // The point appears only if digits or leading zeros follow it, so whole numbers have none.
    if (*dig != 0 || digPos < 0)
    {
        out.push_back(u'.');
        for (; digPos < 0; ++digPos)
            out.push_back(u'0');
        while (*dig != 0)
            out.push_back(static_cast<char16_t>(*dig++));
    }
    if (scientific)
        AppendExponent(out, n.scale - 1, expChar, 2, true);
}

// maxDigits includes the digit before the point. 1234.5 as "E2" arrives rounded to "123" with
// maxDigits 3 and gives "1.23E+003".
void FormatScientific(std::u16string& out, const Number& n, int maxDigits, char expChar)
{
    const char* dig = n.digits;
    out.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
    if (maxDigits != 1)
        out.push_back(u'.');
    while (--maxDigits > 0)
        out.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
    // Zero has scale 0, which would otherwise print an exponent of -1.
    const int exponent = n.digits[0] == 0 ? 0 : n.scale - 1;
    AppendExponent(out, exponent, expChar, 3, true);
}

// Expects a number already rounded to the wanted decimals. Digits beyond them are left out, and
// missing ones are written as '0'.
void FormatFixed(std::u16string& out, const Number& n, int decimals, bool grouping)
{
    int digPos = n.scale;
    const char* dig = n.digits;
    if (digPos > 0)
    {
        std::u16string whole;
        for (int i = 0; i < digPos; ++i)
            whole.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
        if (grouping)
        {
            for (size_t i = 0; i < whole.size(); ++i)
            {
                // Counts from the right: the seven digits of 1234567 get a comma before index 1
                // and index 4, giving "1,234,567".
                if (i > 0 && (whole.size() - i) % 3 == 0)
                    out.push_back(u',');
                out.push_back(whole[i]);
            }
        }
        else
            out += whole;
    }
    else
        out.push_back(u'0');
    if (decimals > 0)
    {
        out.push_back(u'.');
        if (digPos < 0)
        {
            // A negative scale means zeros between the point and the first digit: 0.05 with two
            // decimals has scale -1, so one zero and then '5'. The limit stops the zeros from
            // exceeding the decimals asked for.
            const int zeros = -digPos < decimals ? -digPos : decimals;
            out.append(static_cast<size_t>(zeros), u'0');
            decimals -= zeros;
        }
        for (; decimals > 0; --decimals)
            out.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
    }
}

// A standard format: a letter and at most two digits. Answers the letter, or
// 0 for a custom format.
char ParseStandard(const std::u16string& format, int& digits)
{
    // -1 means no precision was given, which lets each format choose its default and differs from
    // an explicit 0 as in "F0".
    digits = -1;
    if (format.empty())
        return 'G';
    const char16_t c = format[0];
    // Formats that start with '0', '#' or another non-letter are custom. So is a letter followed
    // by something other than digits, such as "E+0". A lone letter is taken as standard even if
    // unknown, and is rejected later.
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
        return 0;
    if (format.size() > 3)
        return 0;
    int value = 0;
    for (size_t i = 1; i < format.size(); ++i)
    {
        if (format[i] < u'0' || format[i] > u'9')
            return 0;
        value = value * 10 + (format[i] - u'0');
    }
    if (format.size() > 1)
        digits = value;
    return static_cast<char>(c);
}

// ---------------------------------------------------------------------------
// Custom formats

// The start and end of section `index` (0 positive, 1 negative, 2 zero); an
// empty or missing section gives section 0.
void FindSection(const std::u16string& f, int index, size_t& begin, size_t& end)
{
    // The start index of each section; "0.0;(0.0);zero" gives 0, 4 and 10.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < f.size(); ++i)
    {
        const char16_t c = f[i];
        if (c == u'\'' || c == u'"')
        {
            // A ';' inside quotes or after a backslash is text and does not split the sections. An
            // unclosed quote runs to the end of the format.
            for (++i; i < f.size() && f[i] != c; ++i)
            {
            }
        }
        else if (c == u'\\')
            ++i;
        else if (c == u';')
            starts.push_back(i + 1);
    }
    // A section ends just before the ';' that starts the next one, so in the example section 1
    // covers indices 4 to 8.
    auto sectionEnd = [&](size_t s) { return s + 1 < starts.size() ? starts[s + 1] - 1 : f.size(); };
    size_t s = static_cast<size_t>(index);
    if (s >= starts.size() || sectionEnd(s) == starts[s])
        s = 0;
    begin = starts[s];
    end = sectionEnd(s);
}

// An exponent part of a custom format: 'E' or 'e', an optional sign and at
// least one '0'. Any other 'E' is a literal.
struct ExponentPart
{
    size_t end = 0;            // index just past the part
    int minDigits = 0;         // count of '0's, at most 10
    bool positiveSign = false; // "E+0": '+' before a positive exponent
};

// at is the index of the 'E'. The caller may use part only when this returns true. "E+00" gives
// two digits and a positive sign; "E-00" and "E00" show a sign for negative exponents only.
bool ParseExponent(const std::u16string& f, size_t at, size_t end, ExponentPart& part)
{
    size_t i = at + 1;
    part.positiveSign = false;
    if (i < end && (f[i] == u'+' || f[i] == u'-'))
        part.positiveSign = f[i++] == u'+';
    if (i >= end || f[i] != u'0')
        return false;
    const size_t zeros = i;
    while (i < end && f[i] == u'0')
        ++i;
    part.end = i;
    // The limit keeps the padded exponent within the buffer of AppendExponent.
    part.minDigits = i - zeros > 10 ? 10 : static_cast<int>(i - zeros);
    return true;
}

// Works in two walks over the section: the first measures its places and scaling, the second
// writes literals and digits. n is a copy because a value that rounds to zero is replaced before
// the section is chosen again.
void FormatCustom(std::u16string& out, Number n, const std::u16string& f)
{
    size_t begin = 0, end = 0;
    int sectionIndex = n.digits[0] == 0 ? 2 : n.sign ? 1 : 0;
    FindSection(f, sectionIndex, begin, end);
    // The second pass runs only after a switch to another section for a rounded zero; otherwise
    // the first pass returns at its end.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Layout of the section: digit places before and after the point.
        int integerPlaces = 0, firstZero = -1, decimalPlaces = 0, decimalZeros = 0;
        bool seenPoint = false, grouping = false, scientific = false;
        // Powers of ten the value is scaled by: '%' 2, per-mille 3, and -3 for
        // each ',' right before the (explicit or implied) decimal point.
        int scaleAdjust = 0;
        // The last run of ',' before the point: digit places before it, and
        // its length.
        int commaPlaces = -1, commaCount = 0;
        for (size_t i = begin; i < end; ++i)
        {
            const char16_t c = f[i];
            if (c == u'\'' || c == u'"')
            {
                for (++i; i < end && f[i] != c; ++i)
                {
                }
                continue;
            }
            if (c == u'\\')
            {
                ++i;
                continue;
            }
            if (c == u'0' || c == u'#')
            {
                if (seenPoint)
                {
                    ++decimalPlaces;
                    // Ends up as the place of the last '0' after the point, so "0.0#0#" keeps at
                    // least three decimals.
                    if (c == u'0')
                        decimalZeros = decimalPlaces;
                }
                else
                {
                    // The leftmost '0' fixes the minimum number of integer digits: "#,##0" has it
                    // at place 3 of 4, so one digit is written even for zero.
                    if (c == u'0' && firstZero < 0)
                        firstZero = integerPlaces;
                    ++integerPlaces;
                }
                continue;
            }
            ExponentPart part;
            if (c == u'.' && !seenPoint)
                seenPoint = true;
            else if (c == u',' && !seenPoint && integerPlaces > 0)
            {
                // Commas with no digit place between them form one run; a
                // run followed by digit places means group separators.
                if (commaPlaces == integerPlaces)
                    ++commaCount;
                else
                {
                    // An earlier run of commas was followed by digit places, so it meant grouping.
                    // In "#,##0,," the first comma groups, and the two at the end divide by a
                    // million.
                    if (commaPlaces >= 0)
                        grouping = true;
                    commaPlaces = integerPlaces;
                    commaCount = 1;
                }
            }
            else if (c == u'%')
                scaleAdjust += 2;
            else if (c == u'\u2030')
                scaleAdjust += 3;
            else if ((c == u'E' || c == u'e') && ParseExponent(f, i, end, part))
            {
                // The exponent's '0's are no digit places.
                scientific = true;
                // Leaves i on the last '0' of the part, so the loop's increment moves just past
                // it.
                i = part.end - 1;
            }
        }
        if (commaPlaces >= 0)
        {
            // The last run is judged here, when the number of integer places is final: with no
            // place after it, the run scales; otherwise it groups.
            if (commaPlaces == integerPlaces)
                scaleAdjust -= 3 * commaCount;
            else
                grouping = true;
        }
        Number rounded = n;
        // Scaling moves the point without touching the digits: 0.25 with '%' goes from scale 0 to
        // 2, which is 25. Zero must keep scale 0.
        if (rounded.digits[0] != 0)
            rounded.scale += scaleAdjust;
        // Scientific: the mantissa keeps as many significant digits as the
        // section has digit places; otherwise the value keeps its decimals.
        RoundNumber(rounded, scientific ? integerPlaces + decimalPlaces : rounded.scale + decimalPlaces);
        // -0.001 with "0.00;(0.00);none" rounds to zero and is formatted again by the third
        // section.
        if (pass == 0 && rounded.digits[0] == 0 && sectionIndex != 2)
        {
            // Rounded to zero: the zero section, when there is one, applies.
            size_t zb = 0, ze = 0;
            FindSection(f, 2, zb, ze);
            // Without a zero section, FindSection returns the first one. A negative value that
            // rounds to zero then leaves its negative section, so "0.00;(0.00)" gives "0.00"; a
            // positive one is already there and goes on.
            if (zb != begin)
            {
                begin = zb;
                end = ze;
                sectionIndex = 2;
                // The zero section formats the rounded zero, not the value.
                n = rounded;
                continue;
            }
        }
        // Scientific: the mantissa fills every integer place (zeros when its
        // digits run out) and the exponent makes up the difference.
        int exponent = 0;
        if (scientific)
        {
            // 1234 with "0.0E+0" is rounded to "12" with scale 4. One integer place makes the
            // exponent 4 - 1 = 3, and the mantissa with scale 1 writes "1.2E+3".
            exponent = rounded.digits[0] == 0 ? 0 : rounded.scale - integerPlaces;
            rounded.scale = integerPlaces;
        }
        // The section chosen for negative values carries its own sign.
        const bool ownSign = sectionIndex == 1 && begin != 0;
        // -5 gives "(5.0)" with "0.0;(0.0)" but "-5.0" with "0.0", where section 1 is missing and
        // begin is 0. The sign goes before the section's literals as well.
        if (rounded.sign && !ownSign)
            out.push_back(u'-');

        // Integer digits: all digits of the value, padded with zeros up to the
        // first '0' place.
        std::u16string whole;
        const char* dig = rounded.digits;
        for (int i = 0; i < rounded.scale; ++i)
            whole.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
        // Counts the places from the first '0' to the point. With no '0' the integer part may be
        // empty, so 0.5 with "#.#" gives ".5".
        const int minWhole = firstZero < 0 ? 0 : integerPlaces - firstZero;
        if (static_cast<int>(whole.size()) < minWhole)
            whole.insert(0, static_cast<size_t>(minWhole - static_cast<int>(whole.size())), u'0');
        std::u16string fraction;
        // A negative scale puts zeros right after the point before the first digit, as in 0.05.
        int zerosBefore = rounded.scale < 0 ? -rounded.scale : 0;
        for (int i = 0; i < decimalPlaces; ++i)
        {
            if (zerosBefore > 0)
            {
                fraction.push_back(u'0');
                --zerosBefore;
            }
            else
                fraction.push_back(static_cast<char16_t>(*dig != 0 ? *dig++ : '0'));
        }
        // Optional trailing places ('#') drop their zeros.
        while (static_cast<int>(fraction.size()) > decimalZeros && !fraction.empty() && fraction.back() == u'0')
            fraction.pop_back();

        // Walk the section, writing the digits at the digit places.
        size_t wholeNext = 0;
        int placesSeen = 0;
        bool pointDone = false;
        // Writes the next count integer digits. Groups are counted from the right end of whole, so
        // the commas do not depend on where the format has its own.
        auto writeWhole = [&](size_t count) {
            for (size_t k = 0; k < count; ++k, ++wholeNext)
            {
                if (grouping && wholeNext > 0 && (whole.size() - wholeNext) % 3 == 0)
                    out.push_back(u',');
                out.push_back(whole[wholeNext]);
            }
        };
        size_t fractionNext = 0;
        for (size_t i = begin; i < end; ++i)
        {
            const char16_t c = f[i];
            if (c == u'\'' || c == u'"')
            {
                for (++i; i < end && f[i] != c; ++i)
                    out.push_back(f[i]);
                continue;
            }
            if (c == u'\\')
            {
                if (i + 1 < end)
                    out.push_back(f[++i]);
                continue;
            }
            if (c == u'0' || c == u'#')
            {
                if (!pointDone)
                {
                    ++placesSeen;
                    // The first place takes every digit beyond the places.
                    const int remainingPlaces = integerPlaces - placesSeen;
                    const int available = static_cast<int>(whole.size() - wholeNext);
                    // 12345 with "0-00" has three places: the first writes "123", the literal
                    // follows, and the others write one digit each, giving "123-45". With fewer
                    // digits than places, the leading places write nothing.
                    if (available > remainingPlaces)
                        writeWhole(static_cast<size_t>(available - remainingPlaces));
                }
                else if (fractionNext < fraction.size())
                    out.push_back(fraction[fractionNext++]);
                continue;
            }
            if (c == u'.')
            {
                // Only the first point is the decimal point; later ones are dropped.
                if (!pointDone)
                {
                    // Writes integer digits that had no place of their own: 12.5 with ".00" gives
                    // "12.50".
                    writeWhole(whole.size() - wholeNext);
                    pointDone = true;
                    // If all decimals were dropped the point goes too, so 3 with "0.##" gives "3".
                    if (!fraction.empty())
                        out.push_back(u'.');
                }
                continue;
            }
            // Commas had their effect in the first walk and leave no text here.
            if (c == u',')
                continue;
            if (c == u';')
                break;
            ExponentPart part;
            if ((c == u'E' || c == u'e') && ParseExponent(f, i, end, part))
            {
                // The first exponent part takes the exponent; any later one is
                // written as it stands.
                if (scientific)
                    AppendExponent(out, exponent, static_cast<char>(c), part.minDigits, part.positiveSign);
                else
                    out.append(f, i, part.end - i);
                // Cleared once the exponent is written, so a later exponent part is copied as
                // text.
                scientific = false;
                i = part.end - 1;
                continue;
            }
            // Literals, including '%' and the per-mille sign, which are written as well as having
            // scaled the value.
            out.push_back(c);
        }
        // A section without digit places or point writes none of the digits.
        return;
    }
}

// ---------------------------------------------------------------------------
// Standard formats

void FormatNumber(std::u16string& out, Number n, char fmt, int digits, const std::u16string& format)
{
    // n is a copy that each case rounds for itself. The sign is read after rounding, since
    // RoundNumber clears it for zero: -0.001 as "F2" gives "0.00".
    switch (fmt)
    {
    case 'C':
    case 'c':
    {
        if (digits < 0)
            digits = 2;
        // scale digits lie before the point, so rounding at scale + digits keeps exactly that many
        // decimals.
        RoundNumber(n, n.scale + digits);
        if (n.sign)
            out.push_back(u'(');
        out.push_back(u'\u00A4');
        FormatFixed(out, n, digits, true);
        if (n.sign)
            out.push_back(u')');
        return;
    }
    case 'F':
    case 'f':
    case 'N':
    case 'n':
    {
        if (digits < 0)
            digits = 2;
        RoundNumber(n, n.scale + digits);
        if (n.sign)
            out.push_back(u'-');
        FormatFixed(out, n, digits, fmt == 'N' || fmt == 'n');
        return;
    }
    case 'E':
    case 'e':
    {
        if (digits < 0)
            digits = 6;
        // The precision counts decimals, while rounding counts significant digits including the
        // one before the point.
        ++digits;
        RoundNumber(n, digits);
        if (n.sign)
            out.push_back(u'-');
        FormatScientific(out, n, digits, fmt);
        return;
    }
    case 'G':
    case 'g':
    {
        bool suppressScientific = false;
        // "G" and "G0" both mean the precision the value was converted with.
        if (digits < 1)
        {
            digits = n.precision;
            suppressScientific = n.isInteger;
        }
        RoundNumber(n, digits);
        if (n.sign)
            out.push_back(u'-');
        FormatGeneral(out, n, digits, fmt == 'G' ? 'E' : 'e', suppressScientific);
        return;
    }
    case 'P':
    case 'p':
    {
        if (digits < 0)
            digits = 2;
        // Multiplies by 100 by moving the point: 0.256 goes from scale 0 to 2 and gives "25.60 %".
        // Zero keeps its scale.
        if (n.digits[0] != 0)
            n.scale += 2;
        RoundNumber(n, n.scale + digits);
        if (n.sign)
            out.push_back(u'-');
        FormatFixed(out, n, digits, true);
        Append(out, " %");
        return;
    }
    case 0:
        FormatCustom(out, n, format);
        return;
    default:
        RaiseFormat(kBadSpecifier);
    }
}

std::u16string FormatFloating(double value, const std::u16string& format, bool single)
{
    int digits = 0;
    char fmt = ParseStandard(format, digits);
    // Special values return before the letter is checked, so they ignore the format, even an
    // invalid one.
    if (std::isnan(value))
        return u"NaN";
    if (std::isinf(value))
        return value > 0 ? u"Infinity" : u"-Infinity";
    const int shortPrecision = single ? 7 : 15;
    const int longPrecision = single ? 9 : 17;
    Number n;
    std::u16string out;
    if (fmt == 'R' || fmt == 'r')
    {
        DoubleToNumber(value, shortPrecision, n);
        const double back = NumberToDouble(n);
        const bool same = single ? static_cast<float>(back) == static_cast<float>(value) : back == value;
        if (!same)
            DoubleToNumber(value, longPrecision, n);
        FormatNumber(out, n, 'G', n.precision, format);
        return out;
    }
    // Decimal and hexadecimal formats exist for integers only.
    if (fmt == 'D' || fmt == 'd' || fmt == 'X' || fmt == 'x')
        RaiseFormat(kBadSpecifier);
    int precision = shortPrecision;
    // "E14" needs 15 significant digits and still fits a double's short precision; "E15" needs 16
    // and takes the long one. Other formats stay with the short precision, so 0.1 as "F20" ends in
    // zeros and shows no binary remainder.
    if ((fmt == 'E' || fmt == 'e') && digits > shortPrecision - 1)
        precision = longPrecision;
    else if ((fmt == 'G' || fmt == 'g') && digits > shortPrecision)
        precision = longPrecision;
    DoubleToNumber(value, precision, n);
    FormatNumber(out, n, fmt, digits, format);
    return out;
}

// magnitude and negative serve the decimal forms, and bits holds the two's complement pattern for
// hexadecimal. "G" without a precision is written as plain digits like "D"; other formats go
// through Number.
std::u16string FormatInteger(uint64_t magnitude, bool negative, uint64_t bits, const std::u16string& format, int byteSize)
{
    int digits = 0;
    const char fmt = ParseStandard(format, digits);
    std::u16string out;
    char buffer[48];
    switch (fmt)
    {
    case 'G':
    case 'g':
        if (digits > 0)
            break;
        digits = -1;
        [[fallthrough]];
    case 'D':
    case 'd':
    {
        std::snprintf(buffer, sizeof(buffer), "%s%0*llu", negative ? "-" : "", digits < 0 ? 1 : digits,
                      static_cast<unsigned long long>(magnitude));
        Append(out, buffer);
        return out;
    }
    case 'X':
    case 'x':
    {
        // Cuts a sign-extended value back to its own width, so -1 from an SByte gives "FF". Eight
        // bytes are handled apart because shifting a 64-bit value by 64 is undefined.
        const uint64_t mask = byteSize >= 8 ? ~0ull : ((1ull << (byteSize * 8)) - 1);
        std::snprintf(buffer, sizeof(buffer), fmt == 'X' ? "%0*llX" : "%0*llx", digits < 0 ? 1 : digits,
                      static_cast<unsigned long long>(bits & mask));
        Append(out, buffer);
        return out;
    }
    case 'R':
    case 'r':
        RaiseFormat(kBadSpecifier);
    default:
        break;
    }
    static const int kPrecision[] = {0, 3, 5, 0, 10, 0, 0, 0, 19};
    Number n;
    IntegerToNumber(magnitude, negative, kPrecision[byteSize <= 8 ? byteSize : 8], n);
    if (byteSize == 8 && !negative)
        n.precision = 20;
    FormatNumber(out, n, fmt, digits, format);
    return out;
}

std::u16string Units(String* s)
{
    // A null format string becomes an empty one, which ParseStandard reads as 'G'.
    return s == nullptr ? std::u16string() : std::u16string(s->chars, static_cast<size_t>(s->length));
}

String* NewString(const std::u16string& text)
{
    return StringNewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

const MethodInfo* ObjectToStringMethod()
{
    // Looked up once and kept. It is Object's method; the virtual call finds the override of the
    // actual class.
    static const MethodInfo* method = ClassFindMethod(GetClass<Object>(), "ToString", 0, 1);
    return method;
}
} // namespace

std::u16string FormatSingle(float value, const std::u16string& format)
{
    return FormatFloating(static_cast<double>(value), format, true);
}

std::u16string FormatDouble(double value, const std::u16string& format) { return FormatFloating(value, format, false); }

std::u16string FormatInt64(int64_t value, const std::u16string& format, int byteSize)
{
    // Subtracting as unsigned avoids the overflow of negating the smallest Int64, whose magnitude
    // of 2^63 fits in a uint64_t.
    const uint64_t magnitude = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return FormatInteger(magnitude, value < 0, static_cast<uint64_t>(value), format, byteSize);
}

std::u16string FormatUInt64(uint64_t value, const std::u16string& format, int byteSize)
{
    return FormatInteger(value, false, value, format, byteSize);
}

std::u16string FormatObject(Object* value, const std::u16string& format)
{
    // A null argument formats as empty text; any width is still padded by StringFormat.
    if (value == nullptr)
        return std::u16string();
    Class* k = value->klass;
    // The value inside a boxed object starts 16 bytes in, the same offset Invoke uses. It must not
    // be read before the class is known.
    const void* v = reinterpret_cast<const char*>(value) + 16;
    if (k == GetClass<String>())
        return Units(static_cast<String*>(value));
    if (k == GetClass<float>())
        return FormatSingle(*static_cast<const float*>(v), format);
    if (k == GetClass<double>())
        return FormatDouble(*static_cast<const double*>(v), format);
    // byteSize must match the class, because it sets the width of the hexadecimal form.
    if (k == GetClass<int32_t>())
        return FormatInt64(*static_cast<const int32_t*>(v), format, 4);
    if (k == GetClass<int64_t>())
        return FormatInt64(*static_cast<const int64_t*>(v), format, 8);
    if (k == GetClass<int16_t>())
        return FormatInt64(*static_cast<const int16_t*>(v), format, 2);
    if (k == GetClass<int8_t>())
        return FormatInt64(*static_cast<const int8_t*>(v), format, 1);
    if (k == GetClass<uint8_t>())
        return FormatUInt64(*static_cast<const uint8_t*>(v), format, 1);
    if (k == GetClass<uint16_t>())
        return FormatUInt64(*static_cast<const uint16_t*>(v), format, 2);
    if (k == GetClass<uint32_t>())
        return FormatUInt64(*static_cast<const uint32_t*>(v), format, 4);
    if (k == GetClass<uint64_t>())
        return FormatUInt64(*static_cast<const uint64_t*>(v), format, 8);
    if (k == GetClass<bool>())
        return *static_cast<const bool*>(v) ? u"True" : u"False";
    if (k == GetClass<char16_t>())
        return std::u16string(1, *static_cast<const char16_t*>(v));
    // Other classes use their own ToString and ignore the format. A null result becomes empty
    // text.
    return Units(CallVirtual<String*>(ObjectToStringMethod(), value));
}

// Alternates between copying literal text and reading one item of the form {index,width:format}.
// "{0,8:F2}" with 3.14159 gives four spaces and "3.14". When both arguments are null, the error
// names format.
String* StringFormat(String* format, ArrayOf<Object*>* args)
{
    if (format == nullptr || args == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException",
                      format == nullptr ? "Value cannot be null.\nParameter name: format"
                                        : "Value cannot be null.\nParameter name: args");
    const char16_t* f = format->chars;
    const size_t len = static_cast<size_t>(format->length);
    std::u16string out;
    size_t pos = 0;
    char16_t ch = 0;
    for (;;)
    {
        while (pos < len)
        {
            ch = f[pos++];
            // A doubled brace stands for one brace; a single '}' outside an item is an error.
            if (ch == u'}')
            {
                if (pos < len && f[pos] == u'}')
                    ++pos;
                else
                    RaiseFormat(kBadFormat);
            }
            if (ch == u'{')
            {
                if (pos < len && f[pos] == u'{')
                    ++pos;
                else
                {
                    // Steps back onto the '{', so pos == len below can only mean the text has
                    // ended. A '{' as the last character is rejected after the next increment.
                    --pos;
                    break;
                }
            }
            out.push_back(ch);
        }
        if (pos == len)
            break;
        ++pos;
        // The index must follow the brace directly; spaces are accepted after it but not before.
        if (pos == len || (ch = f[pos]) < u'0' || ch > u'9')
            RaiseFormat(kBadFormat);
        int index = 0;
        do
        {
            index = index * 10 + (ch - u'0');
            if (++pos == len)
                RaiseFormat(kBadFormat);
            // The limit stops the index from overflowing an int. A longer number is rejected by
            // the range check or by the check for '}'.
            ch = f[pos];
        } while (ch >= u'0' && ch <= u'9' && index < 1000000);
        if (index >= args->Length())
            RaiseFormat(kBadIndex);
        while (pos < len && (ch = f[pos]) == u' ')
            ++pos;
        bool leftJustify = false;
        int width = 0;
        if (ch == u',')
        {
            ++pos;
            while (pos < len && f[pos] == u' ')
                ++pos;
            if (pos == len)
                RaiseFormat(kBadFormat);
            ch = f[pos];
            // A minus sign puts the text at the left of its field and the padding after it.
            if (ch == u'-')
            {
                leftJustify = true;
                if (++pos == len)
                    RaiseFormat(kBadFormat);
                ch = f[pos];
            }
            if (ch < u'0' || ch > u'9')
                RaiseFormat(kBadFormat);
            do
            {
                width = width * 10 + (ch - u'0');
                if (++pos == len)
                    RaiseFormat(kBadFormat);
                ch = f[pos];
            } while (ch >= u'0' && ch <= u'9' && width < 1000000);
        }
        while (pos < len && (ch = f[pos]) == u' ')
            ++pos;
        std::u16string itemFormat;
        if (ch == u':')
        {
            ++pos;
            for (;;)
            {
                // The item must be closed before the text ends. Running out here, or in the index
                // or width, is a format error.
                if (pos == len)
                    RaiseFormat(kBadFormat);
                ch = f[pos++];
                if (ch == u'{')
                {
                    if (pos < len && f[pos] == u'{')
                        ++pos;
                    else
                        RaiseFormat(kBadFormat);
                }
                else if (ch == u'}')
                {
                    // Doubled braces are taken first: "{0:F2}}}" reads the format as "F2}" and
                    // uses the last brace to close the item.
                    if (pos < len && f[pos] == u'}')
                        ++pos;
                    else
                    {
                        // Leaves pos on the closing brace, as in the case without a format, so the
                        // check below serves both.
                        --pos;
                        break;
                    }
                }
                itemFormat.push_back(ch);
            }
        }
        if (ch != u'}')
            RaiseFormat(kBadFormat);
        ++pos;
        const std::u16string text = FormatObject(args->Items()[index], itemFormat);
        // Text longer than the width is not cut; pad is then negative and ignored.
        const int pad = width - static_cast<int>(text.size());
        if (!leftJustify && pad > 0)
            out.append(static_cast<size_t>(pad), u' ');
        out += text;
        if (leftJustify && pad > 0)
            out.append(static_cast<size_t>(pad), u' ');
    }
    return NewString(out);
}

namespace
{
// Packs the fixed arguments for StringFormat. A null item is stored as it is and later formats as
// empty text.
ArrayOf<Object*>* ArgumentArray(std::initializer_list<Object*> items)
{
    auto* args = ArrayNewOf<Object*>(GetClass<Object>(), static_cast<int64_t>(items.size()));
    int32_t i = 0;
    for (Object* item : items)
        args->Items()[i++] = item;
    return args;
}
} // namespace

String* StringFormat1(String* format, Object* arg0) { return StringFormat(format, ArgumentArray({arg0})); }
String* StringFormat2(String* format, Object* arg0, Object* arg1)
{
    return StringFormat(format, ArgumentArray({arg0, arg1}));
}
String* StringFormat3(String* format, Object* arg0, Object* arg1, Object* arg2)
{
    return StringFormat(format, ArgumentArray({arg0, arg1, arg2}));
}

namespace corlib
{
template<class T>
String* PrimitiveText<T>::ToString()
{
    // A null format leads to the general form 'G'.
    return ToStringFormat(nullptr);
}

template<class T>
String* PrimitiveText<T>::ToStringFormat(String* format)
{
    const std::u16string f = Units(format);
    // The branch is chosen at compile time. bool and char16_t must come before the numeric
    // branches, because both are unsigned integral types and would otherwise print as numbers;
    // they ignore the format.
    if constexpr (std::is_same_v<T, bool>)
        return NewString(m_value ? u"True" : u"False");
    else if constexpr (std::is_same_v<T, char16_t>)
        return NewString(std::u16string(1, m_value));
    else if constexpr (std::is_same_v<T, float>)
        return NewString(FormatSingle(m_value, f));
    else if constexpr (std::is_same_v<T, double>)
        return NewString(FormatDouble(m_value, f));
    else if constexpr (std::is_signed_v<T>)
        return NewString(FormatInt64(m_value, f, sizeof(T)));
    else
        return NewString(FormatUInt64(m_value, f, sizeof(T)));
}

// The member bodies are visible only here, so each type whose text methods are registered in
// Corlib.cpp needs its instantiation in this list, or the link fails.
template struct PrimitiveText<bool>;
template struct PrimitiveText<char16_t>;
template struct PrimitiveText<int8_t>;
template struct PrimitiveText<uint8_t>;
template struct PrimitiveText<int16_t>;
template struct PrimitiveText<uint16_t>;
template struct PrimitiveText<int32_t>;
template struct PrimitiveText<uint32_t>;
template struct PrimitiveText<int64_t>;
template struct PrimitiveText<uint64_t>;
template struct PrimitiveText<float>;
template struct PrimitiveText<double>;
} // namespace corlib
} // namespace mrt
