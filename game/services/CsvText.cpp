/*
 * Splits, trims and converts the text of comma-separated files with plain functions that share no
 * mutable state. SplitCsvLines comes first, SplitCsvText then cuts one line or one list, and
 * TrimCsvField cleans a field before it is parsed or matched. The parsers and FindEnumMember write
 * their output only when they return true, so a caller's value survives a failure.
 */
#include "game/services/CsvText.h"
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Game
{
namespace
{
constexpr const char* kTrimCharacters = " \"";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Changes ASCII letters only, so matching does not depend on the locale and other bytes must be
// equal.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
} // namespace

// Empty lines inside the text are kept, but a final line end adds none: "a\r\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> SplitCsvLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    while (start < text.size())
    {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A "\r\n" pair is passed as one line end; stepping by 1 would add an empty line after
        // each.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Empty parts are kept, so columns hold their positions: "a,,b," gives "a", "", "b" and "". Empty
// text gives one empty part.
std::vector<std::string> SplitCsvText(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string TrimCsvField(const std::string& text)
{
    const size_t begin = text.find_first_not_of(kTrimCharacters);
    // Text made up only of blanks and quotes ends here, since substr would throw if it started at
    // npos.
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(kTrimCharacters) - begin + 1);
}

// ---------------------------------------------------------------------------
// Invariant numbers

namespace
{
// The digits of an invariant number: one leading '+' is skipped, and a second
// sign (or nothing at all) is refused.
bool NumberStart(const std::string& text, const char*& begin, const char*& end)
{
    begin = text.data();
    end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    // from_chars takes a leading minus but no plus, which is why the plus is skipped above. "-5"
    // and "+5" pass, while "", "+", "++5" and "+-5" are refused.
    return !(begin == end || *begin == '+' || (begin != text.data() && *begin == '-'));
}
} // namespace

bool ParseInvariantInt(const std::string& text, int32_t& value)
{
    const char* begin;
    const char* end;
    if (!NumberStart(text, begin, end))
        return false;
    int32_t parsed = 0;
    const auto [next, error] = std::from_chars(begin, end, parsed);
    // The whole text must be used up, so "12x", "1.5" and " 7" fail, as does 2147483648, which
    // does not fit.
    if (error != std::errc() || next != end)
        return false;
    value = parsed;
    return true;
}

bool ParseInvariantFloat(const std::string& text, float& value)
{
    const char* begin;
    const char* end;
    if (!NumberStart(text, begin, end))
        return false;
    float parsed = 0.0f;
    const auto [next, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    // Out of range reads as the infinity of its sign; anything else left over
    // is not a number.
    if (next != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    // from_chars leaves parsed unchanged when out of range, so strtof supplies the result: 1e99
    // becomes infinity and 1e-99 becomes zero.
    if (error == std::errc::result_out_of_range)
        parsed = std::strtof(std::string(begin, end).c_str(), nullptr);
    value = parsed;
    return true;
}

std::string FormatInvariantFloat(float value)
{
    // Handled apart because to_chars would write "nan" and "inf" instead of these names.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0.0f ? "Infinity" : "-Infinity";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // to_chars writes a small exponent letter; 1e20 comes out as "1e+20" and is returned as
    // "1E+20".
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

bool FindEnumMember(const std::string& name, const std::pair<const char*, int32_t>* members, size_t count,
                    int32_t& value)
{
    for (size_t i = 0; i < count; ++i)
    {
        const char* member = members[i].first;
        // Equal lengths are required first, so the loop below can index both texts by name.size()
        // and a mere prefix never matches.
        if (std::strlen(member) != name.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = Lower(member[k]) == Lower(name[k]);
        if (same)
        {
            value = members[i].second;
            return true;
        }
    }
    return false;
}

} // namespace Game
