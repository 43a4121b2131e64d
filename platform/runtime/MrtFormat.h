#pragma once
// Text formatting of the core class library: composite formatting
// (System.String.Format) and the number texts of the primitive types.
//
// Every text is culture-invariant: '.' as the decimal separator, ',' between
// groups of three digits, "NaN", "Infinity" and "-Infinity", whatever locale
// the process runs under.
//
// Numbers are formatted the way the class library does it: the value is first
// turned into a fixed number of significant decimal digits (7 for Single, 15
// for Double, every digit of an integer), rounded half away from zero; the
// format then rounds these digits again, half away from zero. So 0.05f with
// "F1" gives "0.1", 1.25f gives "1.3", and a value that rounds to zero loses
// its sign ("-0.0f" and "-0.04f" with "F1" give "0.0").
//
// Standard formats: a letter with an optional precision of one or two digits.
//   C  currency ("\u00A4" sign, 2 decimals, negative in parentheses)
//   D  integers only: at least precision digits
//   E  scientific: one digit, precision decimals (6), "E+ddd"
//   F  fixed: precision decimals (2)
//   G  general: precision significant digits (Single 7, Double 15), scientific
//      when the decimal exponent is below -4 or not below the precision
//   N  as F with group separators
//   P  value times 100 as N, then " %"
//   R  floating types only: the shortest of 7/9 (Single) or 15/17 (Double)
//      significant digits that reads back as the same value
//   X  integers only: hexadecimal of the value's two's complement bits
// An empty or null format is "G". Any other text is a custom format: '0' and
// '#' digit places, '.', ',' (groups of three after a digit place; a run of
// commas right before the point or the end divides by 1000 each), '%' (value
// times 100) and per-mille (times 1000), an exponent part "E0", "E+0", "E-0"
// or the 'e' forms (its zeros the exponent's minimum digits), quoted literals,
// '\\' escapes and up to three sections separated by ';' (positive, negative,
// zero).
// A letter the class library does not know raises FormatException
// "Format specifier was invalid.".
#include "platform/runtime/MrtCorlib.h"
#include <string>

namespace mrt
{
// System.String.Format (format, args): items "{index[,alignment][:format]}",
// "{{" and "}}" for literal braces. A malformed text raises FormatException
// "Input string was not in a correct format."; an index outside the argument
// array raises FormatException "Index (zero based) must be greater than or
// equal to zero and less than the size of the argument list."; a null format
// or argument array raises ArgumentNullException. A null argument is written
// as an empty text; a primitive value is formatted with the item's format; any
// other object through its virtual ToString, the item's format ignored.
String* StringFormat(String* format, ArrayOf<Object*>* args);
String* StringFormat1(String* format, Object* arg0);
String* StringFormat2(String* format, Object* arg0, Object* arg1);
String* StringFormat3(String* format, Object* arg0, Object* arg1, Object* arg2);

// The number texts behind the primitive types' ToString (format). A null or
// empty format is "G". Raise FormatException for a bad format.
std::u16string FormatSingle(float value, const std::u16string& format);
std::u16string FormatDouble(double value, const std::u16string& format);
std::u16string FormatInt64(int64_t value, const std::u16string& format, int byteSize);
std::u16string FormatUInt64(uint64_t value, const std::u16string& format, int byteSize);

// The text of a primitive or an object as a composite format item writes it.
std::u16string FormatObject(Object* value, const std::u16string& format);

namespace corlib
{
struct FormatException : SystemException {};

// Stand-ins that give the primitive value types their ToString members (the
// receiver is the value itself).
template<class T>
struct PrimitiveText
{
    T m_value;
    String* ToString();
    String* ToStringFormat(String* format);
};
} // namespace corlib
} // namespace mrt
