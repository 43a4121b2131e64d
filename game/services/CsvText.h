#pragma once
// The text rules of comma-separated files, apart from the managed reader and
// writer: lines, fields, trimming, lists, enumeration names and numbers in
// the invariant form (whatever the process locale).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
// The lines of a text: a leading UTF-8 byte-order mark dropped, split at
// "\n", "\r\n" and "\r"; a last line needs no line end.
std::vector<std::string> SplitCsvLines(const std::string& text);
// The parts between the separators (one more than there are separators).
std::vector<std::string> SplitCsvText(const std::string& text, char separator);
// Without leading and trailing blanks and double quotes.
std::string TrimCsvField(const std::string& text);
// The name's value among the members, ignoring case.
bool FindEnumMember(const std::string& name, const std::pair<const char*, int32_t>* members, size_t count,
                    int32_t& value);
// Parses the invariant decimal forms; false for anything else.
bool ParseInvariantInt(const std::string& text, int32_t& value);
bool ParseInvariantFloat(const std::string& text, float& value);
// The shortest invariant text that reads back as the same float.
std::string FormatInvariantFloat(float value);
} // namespace Game
