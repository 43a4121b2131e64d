#pragma once
// Writes comma-separated table files: the header names as the first line,
// then records field by field, each ended by EndLine with a line feed.
// Numbers are written in the invariant form. A file that cannot be created
// is logged; the writes then do nothing.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>
#include <string>

namespace Game
{
// A text file written line by line: created empty, each line appended as it
// is finished.
struct TextLineWriter : mrt::Object
{
    mrt::String* path;
    // The text of the line being written.
    mrt::String* pending;

    // Creates (or empties) the file; null and the reason when it cannot be.
    static TextLineWriter* Create(mrt::String* path, std::string* error);
    void Write(const std::string& text);
    // Appends the pending text and a line feed to the file.
    bool EndLine(std::string* error);
    // Appends what is pending without ending the line.
    void Close();
};

struct CsvWriter : mrt::Object
{
    TextLineWriter* Writer;
    bool AtLineStart;

    static CsvWriter* New(mrt::String* path, mrt::ArrayOf<mrt::String*>* headerNames);
    void Constructor(mrt::String* path, mrt::ArrayOf<mrt::String*>* headerNames);
    void WriteString(mrt::String* text);
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteList(mrt::ArrayOf<mrt::String*>* items);
    void EndLine();
    void Dispose();
    void Finalize();

private:
    void WriteField(const std::string& text);
};
} // namespace Game
