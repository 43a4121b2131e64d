/*
 * Reads a comma-separated file record by record and hands out each record's fields from left to
 * right. TextLineReader::Open takes in the whole file and splits it into lines; CsvReader drops
 * the first one, and each ReadLine then splits a line into Fields and puts FieldIndex back to 0.
 * The typed readers all go through NextField, which moves FieldIndex on, so callers must call
 * ReadLine first and read the columns in file order. Bad or missing fields give empty or zero
 * values, with an error logged unless Quiet is set, and do not stop the reading.
 */
#include "game/services/CsvReader.h"
#include "game/GameLiterals.h"
#include "game/services/GameLog.h"
#include "game/services/SaveStream.h"
#include "platform/ios/FileManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Game
{
namespace
{
constexpr char kFieldSeparator = ',';
constexpr char kListSeparator = '+';

// Output longer than 255 characters is cut off by snprintf, so a long field from the file cannot
// overrun the buffer.
std::string Format(const char* format, int32_t a, int32_t b, const char* text = "")
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, a, b, text);
    return buffer;
}

// Lengths are passed explicitly, and an empty vector gives an array of length 0 rather than null.
mrt::ArrayOf<mrt::String*>* NewStrings(const std::vector<std::string>& items)
{
    auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array->Items()[i] = mrt::StringNewLen(items[i].data(), items[i].size());
    return array;
}
} // namespace

// ---------------------------------------------------------------------------
// TextLineReader

TextLineReader* TextLineReader::Open(const std::string& path, std::string* error)
{
    // Read through the device layer: what is no regular file (a FIFO, a
    // device, a folder) is refused at once for what it is, never waited on
    // or read without end, and a file beyond the bound is refused unread.
    std::string text;
    std::string reason;
    const ios::FileReadOutcome outcome = ios::ReadRegularFile(path, ios::kMaxReadFileSize, &text, &reason);
    // On failure the caller gets null and a reason in error: the system's text for a missing file,
    // or the device layer's own reason for other cases.
    if (outcome != ios::FileReadOutcome::Read)
    {
        *error = outcome == ios::FileReadOutcome::Missing ? std::strerror(ENOENT) : reason;
        return nullptr;
    }
    auto* reader = static_cast<TextLineReader*>(mrt::ObjectNew(mrt::GetClass<TextLineReader>()));
    reader->lines = NewStrings(SplitCsvLines(text));
    return reader;
}

// At the end position stays where it is, so further calls keep returning null.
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
    // The header is skipped through TextLineReader, which does not touch this counter, so the
    // first record gets LineNumber 0.
    LineNumber = -1;
    Quiet = quiet;
    std::string error;
    Reader = path != nullptr ? TextLineReader::Open(ToUtf8(path), &error) : nullptr;
    if (path == nullptr)
        error = "no path";
    // Drops the header line. An empty file gives null here, and the first ReadLine of CsvReader
    // then returns false.
    if (Reader != nullptr)
        Reader->ReadLine();
    else if (!Quiet)
        QuarnEngine::Debug::LogWarning(mrt::StringNew((std::string(GameLiterals::kCsvReadFailed) + ShownMessage(path) +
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
    // A blank line is not skipped: it splits into one empty field and counts as a record.
    Fields = NewStrings(SplitCsvText(ToUtf8(line), kFieldSeparator));
    FieldIndex = 0;
    ++LineNumber;
    return true;
}

// FieldIndex has not moved when a field is missing, so 1 is added to count from 1. After both
// fields of "5,x" have been read, a third read reports field 3.
void CsvReader::LogFieldMissing()
{
    if (!Quiet)
        QuarnEngine::Debug::LogError(
            mrt::StringNew(Format(GameLiterals::kCsvFieldMissingFormat, LineNumber + 1, FieldIndex + 1).c_str()));
}

// NextField has already moved past the bad field, so FieldIndex is its number counted from 1 as it
// stands. For "5,x" read as two numbers, x is reported as field 2.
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
    field = TrimCsvField(ToUtf8(Fields->Items()[FieldIndex++]));
    return true;
}

// NextField leaves field untouched when there is none, so a missing field gives an empty string
// and not null.
mrt::String* CsvReader::ReadString()
{
    std::string field;
    NextField(field);
    return mrt::StringNewLen(field.data(), field.size());
}

// A missing field and an unreadable one both give 0 but are logged differently. An empty field is
// present, so it is reported as not a number.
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

// An empty field gives an empty list; splitting it would give a list with one empty string. Only
// the outer ends are trimmed, so "a + b" yields "a " and " b".
mrt::ArrayOf<mrt::String*>* CsvReader::ReadList()
{
    std::string field;
    if (!NextField(field) || field.empty())
        return NewStrings({});
    return NewStrings(SplitCsvText(field, kListSeparator));
}

// Later ReadLine calls return false once Reader is gone, while the fields of the current record
// can still be read. A second call does nothing.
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
