/*
 * Turns one byte string into an archive folder and into response header text, and aborts the
 * process when a property of the cloud code does not hold. One call writes the two pieces as files
 * "e" and "s", loads them as a block, renders it to JSON, saves it under a second folder and
 * compares what a new block reads back. The same bytes then go through the header parser twice.
 * The runs share one temp folder, so each run overwrites the input files and empties the output
 * folder before it loads.
 */
#include "CloudArchiveFuzzEntry.h"
#include "core/memory/MemoryManager.h"
#include "files/FileSystem.h"
#include "net/cloud/RestService.h"
#include "net/cloud/SessionEventManager.h"
#include "tests/support/TempFolder.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace CWS = QuarnEngine::CloudWebService;

// Aborts instead of using assert, so a broken property also ends the run in builds with NDEBUG.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

TempFolder& Folder()
{
    static TempFolder folder;
    return folder;
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::pair<std::string, uint32_t>> EventsOf(const CWS::DataBlock& block)
{
    std::vector<std::pair<std::string, uint32_t>> events;
    for (const CWS::CloudEvent* event : block.m_Events)
        events.emplace_back(event->GetText(), event->GetFlags());
    return events;
}

void FuzzArchive(const std::string& events, const std::string& session)
{
    const std::string in = Folder() / "in";
    const std::string out = Folder() / "out";
    std::filesystem::create_directories(in + "/b");
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    Write(in + "/b/e", events);
    Write(in + "/b/s", session);
    CWS::DataBlock block;
    block.m_ArchiveFolderPath = in;
    char buffer[7];
    if (!block.Load("b", buffer, sizeof(buffer)))
        return;
    for (const CWS::CloudEvent* event : block.m_Events)
        Require(event->GetText().find('\n') == std::string::npos);
    std::string body;
    Require(block.ToJson(block.m_Events.size(), "header", "events", &body) <= block.m_Events.size());
    // Saved elsewhere and read back, the block is the same.
    block.m_Name.clear();
    block.m_ArchiveFolderPath = out;
    if (block.m_Events.empty())
    {
        Require(!block.Save());
        return;
    }
    Require(block.Save());
    CWS::DataBlock again;
    again.m_ArchiveFolderPath = out;
    char bigBuffer[2048];
    // Save has filled in m_Name, which was cleared above, so the name leads to the new folder.
    Require(again.Load(block.m_Name, bigBuffer, sizeof(bigBuffer)));
    Require(EventsOf(again) == EventsOf(block));
    Require(again.m_SessionHeader == block.m_SessionHeader);
}

void FuzzHeaders(const std::string& text, const char* error)
{
    CWS::HeaderMap headers;
    int status = 0;
    const bool anyLine = CWS::ParseResponseHeaders(text, &headers, &status, error);
    Require(anyLine || headers.empty());
    for (const auto& header : headers)
    {
        // Stored names hold no lower-case ASCII letters, and a lookup by such a name must find its
        // own value.
        for (char c : header.first)
            Require(c < 'a' || c > 'z');
        std::string value;
        Require(CWS::FindHeader(headers, header.first, &value) && value == header.second);
    }
}
} // namespace

void CloudArchiveFuzzInitialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    InitializeMemoryLabelIDs();
    GetMemoryManager().ThreadInitialize();
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
}

int CloudArchiveFuzzOne(const uint8_t* data, size_t size)
{
    CloudArchiveFuzzInitialize();
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (size >= 2)
    {
        // The length is cut to the bytes that are there: for the input ff ff it is min(65535, 0) =
        // 0, and both files become empty.
        const size_t length = std::min<size_t>(size_t(data[0]) | (size_t(data[1]) << 8), size - 2);
        FuzzArchive(input.substr(2, length), input.substr(2 + length));
    }
    FuzzHeaders(input, nullptr);
    // A C string ends at its first NUL, so the error text does too; without a NUL, find gives npos
    // and substr takes the whole input.
    const std::string error = input.substr(0, input.find('\0'));
    FuzzHeaders(input, error.c_str());
    return 0;
}
