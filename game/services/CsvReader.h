#pragma once
// Comma-separated table files: a header line, then one record per line with
// fields separated by "," (no quoting or escaping), each field trimmed of
// blanks and double quotes when read, and lists inside a field separated by
// "+". Numbers are read in the invariant form, whatever the locale.
#include "game/services/CsvText.h"
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>
#include <string>
#include <utility>

namespace Game
{
// The lines of a text file, read in order.
struct TextLineReader : mrt::Object
{
    mrt::ArrayOf<mrt::String*>* lines;
    int32_t position;

    // Reads the whole file, split at "\n", "\r\n" and "\r"; false (and the
    // reason) when it cannot be read.
    static TextLineReader* Open(const std::string& path, std::string* error);
    // The next line, or null at the end.
    mrt::String* ReadLine();
};

// The members of an enumeration read by name: specialise with a static
// kMembers array of {name, value} pairs.
template<class E>
struct EnumMembers;

struct CsvReader : mrt::Object
{
    TextLineReader* Reader;
    mrt::ArrayOf<mrt::String*>* Fields;
    int32_t LineNumber;
    int32_t FieldIndex;
    bool Quiet;
    bool Disposed;

    // Opens the file and skips its header line; a file that cannot be read
    // is logged (a warning, unless quiet) and reads as having no records.
    static CsvReader* New(mrt::String* path, bool quiet);
    void Constructor(mrt::String* path, bool quiet);
    // The next record; false at the end of the file or without a file.
    bool ReadLine();
    mrt::String* ReadString();
    int32_t ReadInt();
    float ReadFloat();
    mrt::ArrayOf<mrt::String*>* ReadList();
    // The next field as a member name of the enumeration, in any case; the
    // default for an empty field or an unknown name.
    template<class E>
    E ReadEnum(E defaultValue);
    void Dispose();

    // The next field trimmed, or false (logged unless quiet) past the last.
    bool NextField(std::string& field);
    void LogFieldMissing();
    void LogNotANumber(const std::string& field);
    // The next field parsed, or 0 (logged unless quiet) when it is missing
    // or not a number.
    template<class T>
    T ReadNumber(bool (*parse)(const std::string&, T&));
};

template<class E>
E CsvReader::ReadEnum(E defaultValue)
{
    std::string field;
    if (!NextField(field) || field.empty())
        return defaultValue;
    constexpr size_t count = std::size(EnumMembers<E>::kMembers);
    std::pair<const char*, int32_t> members[count];
    for (size_t i = 0; i < count; ++i)
        members[i] = {EnumMembers<E>::kMembers[i].first, int32_t(EnumMembers<E>::kMembers[i].second)};
    int32_t value = 0;
    return FindEnumMember(field, members, count, value) ? E(value) : defaultValue;
}
} // namespace Game
