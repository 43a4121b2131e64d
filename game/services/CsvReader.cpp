#include "game/services/CsvReader.h"
#include "game/GameLiterals.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace Game
{
namespace
{
constexpr char kFieldSeparator = ',';
constexpr char kListSeparator = '+';
constexpr const char* kTrimCharacters = " \"";

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(kTrimCharacters);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(kTrimCharacters) - begin + 1);
}

std::string Format(const char* format, int32_t a, int32_t b, const char* text = "")
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, a, b, text);
    return buffer;
}

mrt::ArrayOf<mrt::String*>* NewStrings(const std::vector<std::string>& items)
{
    auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array->Items()[i] = mrt::StringNewLen(items[i].data(), items[i].size());
    return array;
}

std::vector<std::string> Split(const std::string& text, char separator)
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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
} // namespace

// ---------------------------------------------------------------------------
// Invariant numbers

bool ParseInvariantInt(const std::string& text, int32_t& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || *begin == '+' || (begin != text.data() && *begin == '-'))
        return false;
    int32_t parsed = 0;
    const auto [next, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || next != end)
        return false;
    value = parsed;
    return true;
}

bool ParseInvariantFloat(const std::string& text, float& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || *begin == '+' || (begin != text.data() && *begin == '-'))
        return false;
    float parsed = 0.0f;
    const auto [next, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    // Out of range reads as the infinity of its sign; anything else left over
    // is not a number.
    if (next != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    if (error == std::errc::result_out_of_range)
        parsed = std::strtof(std::string(begin, end).c_str(), nullptr);
    value = parsed;
    return true;
}

std::string FormatInvariantFloat(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0.0f ? "Infinity" : "-Infinity";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, error == std::errc() ? end : buffer);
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

// ---------------------------------------------------------------------------
// TextLineReader

TextLineReader* TextLineReader::Open(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        *error = std::strerror(errno);
        return nullptr;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        *error = std::strerror(errno);
        return nullptr;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    auto* reader = static_cast<TextLineReader*>(mrt::ObjectNew(mrt::GetClass<TextLineReader>()));
    reader->lines = NewStrings(lines);
    return reader;
}

mrt::String* TextLineReader::ReadLine()
{
    if (lines == nullptr || position >= lines->Length())
        return nullptr;
    return lines->Items()[position++];
}

// ---------------------------------------------------------------------------
// CsvReader

CsvReader* CsvReader::New(mrt::String* path, bool quiet)
{
    auto* reader = static_cast<CsvReader*>(mrt::ObjectNew(mrt::GetClass<CsvReader>()));
    reader->Constructor(path, quiet);
    return reader;
}

void CsvReader::Constructor(mrt::String* path, bool quiet)
{
    LineNumber = -1;
    Quiet = quiet;
    std::string error;
    Reader = path != nullptr ? TextLineReader::Open(ToUtf8(path), &error) : nullptr;
    if (path == nullptr)
        error = "no path";
    if (Reader != nullptr)
        Reader->ReadLine();
    else if (!Quiet)
        QuarnEngine::Debug::LogWarning(mrt::StringNew((std::string(GameLiterals::kCsvReadFailed) + ToUtf8(path) +
                                                       GameLiterals::kCsvFailureSeparator + error)
                                                          .c_str()));
}

bool CsvReader::ReadLine()
{
    if (Reader == nullptr)
        return false;
    mrt::String* line = Reader->ReadLine();
    if (line == nullptr)
        return false;
    Fields = NewStrings(Split(ToUtf8(line), kFieldSeparator));
    FieldIndex = 0;
    ++LineNumber;
    return true;
}

void CsvReader::LogFieldMissing()
{
    if (!Quiet)
        QuarnEngine::Debug::LogError(
            mrt::StringNew(Format(GameLiterals::kCsvFieldMissingFormat, LineNumber + 1, FieldIndex + 1).c_str()));
}

void CsvReader::LogNotANumber(const std::string& field)
{
    if (!Quiet)
        QuarnEngine::Debug::LogError(
            mrt::StringNew(Format(GameLiterals::kCsvNotANumberFormat, LineNumber + 1, FieldIndex, field.c_str()).c_str()));
}

bool CsvReader::NextField(std::string& field)
{
    if (Fields == nullptr || FieldIndex >= Fields->Length())
    {
        LogFieldMissing();
        return false;
    }
    field = Trim(ToUtf8(Fields->Items()[FieldIndex++]));
    return true;
}

mrt::String* CsvReader::ReadString()
{
    std::string field;
    NextField(field);
    return mrt::StringNewLen(field.data(), field.size());
}

template<class T>
T CsvReader::ReadNumber(bool (*parse)(const std::string&, T&))
{
    std::string field;
    if (!NextField(field))
        return T(0);
    T value = T(0);
    if (!parse(field, value))
    {
        LogNotANumber(field);
        return T(0);
    }
    return value;
}

int32_t CsvReader::ReadInt() { return ReadNumber<int32_t>(&ParseInvariantInt); }

float CsvReader::ReadFloat() { return ReadNumber<float>(&ParseInvariantFloat); }

mrt::ArrayOf<mrt::String*>* CsvReader::ReadList()
{
    std::string field;
    if (!NextField(field) || field.empty())
        return NewStrings({});
    return NewStrings(Split(field, kListSeparator));
}

void CsvReader::Dispose()
{
    if (Disposed)
        return;
    Disposed = true;
    Reader = nullptr;
}

MRT_CLASS(TextLineReader, mrt::Object, GameLiterals::kImage, "", "TextLineReader")
{
    c.Field("lines", &TextLineReader::lines, mrt::kFieldPrivate);
    c.Field("position", &TextLineReader::position, mrt::kFieldPrivate);
    c.Method<&TextLineReader::ReadLine>("ReadLine");
}

MRT_CLASS(CsvReader, mrt::Object, GameLiterals::kImage, "", "CsvReader")
{
    c.Field("Reader", &CsvReader::Reader, mrt::kFieldPrivate);
    c.Field("Fields", &CsvReader::Fields, mrt::kFieldPrivate);
    c.Field("LineNumber", &CsvReader::LineNumber, mrt::kFieldPrivate);
    c.Field("FieldIndex", &CsvReader::FieldIndex, mrt::kFieldPrivate);
    c.Field("Quiet", &CsvReader::Quiet, mrt::kFieldPrivate);
    c.Field("Disposed", &CsvReader::Disposed, mrt::kFieldPrivate);
    c.Method<&CsvReader::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&CsvReader::ReadLine>("ReadLine");
    c.Method<&CsvReader::ReadString>("ReadString");
    c.Method<&CsvReader::ReadInt>("ReadInt");
    c.Method<&CsvReader::ReadFloat>("ReadFloat");
    c.Method<&CsvReader::ReadList>("ReadList");
    c.Method<&CsvReader::Dispose>("Dispose");
}
} // namespace Game
