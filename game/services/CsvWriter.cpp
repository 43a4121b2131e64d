/*
 * Builds a comma-separated file line by line: fields are joined in memory and reach the disk when
 * the line ends or the writer is disposed. CsvWriter places the commas and turns values into text,
 * while TextLineWriter holds the unfinished line and appends it to the file. A null Writer means
 * that the file could not be started or that Dispose has run, and later writes then do nothing.
 */
#include "game/services/CsvWriter.h"
#include "game/GameLiterals.h"
#include "game/services/CsvReader.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include <cerrno>
#include <cstring>
#include <fstream>

namespace Game
{
namespace
{
void LogWriteFailed(mrt::String* path, const std::string& error)
{
    QuarnEngine::Debug::LogError(mrt::StringNew(
        (std::string(GameLiterals::kCsvWriteFailed) + ToUtf8(path) + GameLiterals::kCsvFailureSeparator + error).c_str()));
}

bool Append(mrt::String* path, const std::string& text, std::string* error)
{
    // The file is opened anew for each append, so no handle stays open between lines. Binary mode
    // keeps the line feed a single byte.
    std::ofstream file(ToUtf8(path), std::ios::binary | std::ios::app);
    if (file)
        file.write(text.data(), std::streamsize(text.size()));
    if (!file)
    {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// TextLineWriter

TextLineWriter* TextLineWriter::Create(mrt::String* path, std::string* error)
{
    if (path == nullptr)
    {
        *error = "no path";
        return nullptr;
    }
    // Truncating empties a file left from before. This stream closes on return, and later text
    // goes through Append.
    std::ofstream file(ToUtf8(path), std::ios::binary | std::ios::trunc);
    if (!file)
    {
        *error = std::strerror(errno);
        return nullptr;
    }
    auto* writer = static_cast<TextLineWriter*>(mrt::ObjectNew(mrt::GetClass<TextLineWriter>()));
    writer->path = path;
    writer->pending = mrt::StringNew("");
    return writer;
}

void TextLineWriter::Write(const std::string& text)
{
    const std::string joined = ToUtf8(pending) + text;
    pending = mrt::StringNewLen(joined.data(), joined.size());
}

bool TextLineWriter::EndLine(std::string* error)
{
    const std::string line = ToUtf8(pending) + "\n";
    // Cleared whatever the append's outcome: a line that could not be written is not carried into
    // the next one.
    pending = mrt::StringNew("");
    return Append(path, line, error);
}

void TextLineWriter::Close()
{
    const std::string rest = ToUtf8(pending);
    pending = mrt::StringNew("");
    std::string error;
    // Closing right after EndLine finds nothing pending and leaves the file untouched.
    if (!rest.empty() && !Append(path, rest, &error))
        LogWriteFailed(path, error);
}

// ---------------------------------------------------------------------------
// CsvWriter

CsvWriter* CsvWriter::New(mrt::String* path, mrt::ArrayOf<mrt::String*>* headerNames)
{
    auto* writer = static_cast<CsvWriter*>(mrt::ObjectNew(mrt::GetClass<CsvWriter>()));
    writer->Constructor(path, headerNames);
    return writer;
}

void CsvWriter::Constructor(mrt::String* path, mrt::ArrayOf<mrt::String*>* headerNames)
{
    AtLineStart = true;
    std::string error;
    Writer = TextLineWriter::Create(path, &error);
    if (Writer == nullptr)
    {
        LogWriteFailed(path, error);
        return;
    }
    if (headerNames != nullptr)
        for (int64_t i = 0; i < headerNames->Length(); ++i)
            WriteString(headerNames->Items()[i]);
    // With null or no header names this still writes a line feed, so the first line is then empty.
    if (!Writer->EndLine(&error))
    {
        LogWriteFailed(path, error);
        // Dropping the writer silences all later writes. A failure in EndLine keeps it instead, so
        // the next line is tried again.
        Writer = nullptr;
        return;
    }
    AtLineStart = true;
}

void CsvWriter::WriteField(const std::string& text)
{
    if (Writer == nullptr)
        return;
    // The comma goes before a field, not after it: "id" and "7" give "id,7". An empty first field
    // still clears the flag, so "" and "7" give ",7" and the columns keep their places.
    Writer->Write(AtLineStart ? text : "," + text);
    AtLineStart = false;
}

void CsvWriter::WriteString(mrt::String* text) { WriteField(ToUtf8(text)); }

void CsvWriter::WriteInt(int32_t value) { WriteField(std::to_string(value)); }

void CsvWriter::WriteFloat(float value) { WriteField(FormatInvariantFloat(value)); }

void CsvWriter::WriteList(mrt::ArrayOf<mrt::String*>* items)
{
    std::string joined;
    // The items share one field: a, b and c become "a+b+c". A null or empty list gives an empty
    // field.
    if (items != nullptr)
        for (int64_t i = 0; i < items->Length(); ++i)
            joined += (i > 0 ? "+" : "") + ToUtf8(items->Items()[i]);
    WriteField(joined);
}

void CsvWriter::EndLine()
{
    if (Writer == nullptr)
        return;
    std::string error;
    if (!Writer->EndLine(&error))
        LogWriteFailed(Writer->path, error);
    AtLineStart = true;
}

void CsvWriter::Dispose()
{
    // Makes a second call harmless, as when Finalize follows an explicit Dispose.
    if (Writer == nullptr)
        return;
    Writer->Close();
    Writer = nullptr;
}

void CsvWriter::Finalize() { Dispose(); }

MRT_CLASS(TextLineWriter, mrt::Object, GameLiterals::kImage, "", "TextLineWriter")
{
    c.Field("path", &TextLineWriter::path, mrt::kFieldPrivate);
    c.Field("pending", &TextLineWriter::pending, mrt::kFieldPrivate);
}

MRT_CLASS(CsvWriter, mrt::Object, GameLiterals::kImage, "", "CsvWriter")
{
    c.Field("Writer", &CsvWriter::Writer, mrt::kFieldPrivate);
    c.Field("AtLineStart", &CsvWriter::AtLineStart, mrt::kFieldPrivate);
    c.Method<&CsvWriter::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&CsvWriter::WriteString>("WriteString");
    c.Method<&CsvWriter::WriteInt>("WriteInt");
    c.Method<&CsvWriter::WriteFloat>("WriteFloat");
    c.Method<&CsvWriter::WriteList>("WriteList");
    c.Method<&CsvWriter::EndLine>("EndLine");
    c.Method<&CsvWriter::Dispose>("Dispose");
    // Virtual without a new slot, so by the managed rules it overrides Object's Finalize.
    c.Method<&CsvWriter::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace Game
