// serialized-dump: prints the header, type table, objects (with their fields
// when the file carries type trees), script references and externals of a
// serialized file.
#include "SerializedDump.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/LaunchArguments.h"
#include "scene/ClassRegistry.h"
#include "serialize/SerializedFile.h"
#include "shell/player/RegisterAllClasses.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Why the path names no file that can be read, or an empty text when it
// names a regular file: the device layer's reason, as this program says it
// ("does not exist", "is a FIFO, not a file"; a FIFO would also block the
// read).
std::string NotAFileReason(const char* path)
{
    const std::string reason = ios::NotARegularFileReason(path);
    if (reason.empty() || reason.rfind("cannot ", 0) == 0)
        return reason;
    return reason == "missing" ? "does not exist" : "is " + reason;
}

// The first bytes at the base offset (up to 8) and the file's length; false
// when the file cannot be read there.
bool ReadStart(const char* path, uint32_t baseOffset, std::string& start, uint64_t& length)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char bytes[8] = {};
    bool read = std::fseek(file, long(baseOffset), SEEK_SET) == 0;
    const size_t count = read ? std::fread(bytes, 1, sizeof(bytes), file) : 0;
    read = read && std::fseek(file, 0, SEEK_END) == 0;
    const long end = read ? std::ftell(file) : -1;
    std::fclose(file);
    if (end < 0)
        return false;
    start.assign(bytes, count);
    length = uint64_t(end);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const char* usage = "[--fields] <file> [base offset]\n"
        "Prints the header, type table, objects (with their fields when the file has type trees),\n"
        "script references and externals of a serialized file that starts at the base offset\n"
        "(a byte count: decimal, or hexadecimal after 0x; 0 when left out). The exit status is 1\n"
        "when the file cannot be read (the reason is printed) or an object's data does not follow\n"
        "its stored layout; objects of a file without type trees are listed without fields, with a\n"
        "warning, and the status is 0.\n"
        "--fields lists only the numbers, one a line, tab-separated: file offset, byte size, kind\n"
        "(value, or the count of an array or the length of a string), stored type, path ID (or\n"
        "\"metadata\"), class, field path and value: first the header's and the metadata's (paths\n"
        "header.* and metadata.*: sizes, offsets, each type's entry and tree nodes, each object table\n"
        "entry under its object and class, the externals), then the objects' (the first 8 elements\n"
        "of each array).\n";
    // --fields (before any "--") chooses the form; the rest are operands.
    std::vector<const char*> arguments;
    bool fields = false;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i)
    {
        const std::string argument = argv[i];
        optionsEnded = optionsEnded || argument == "--";
        if (i > 0 && !optionsEnded && argument == "--fields")
        {
            if (fields)
            {
                std::fprintf(stderr, "serialized-dump: --fields is given twice\nusage: serialized-dump %s", usage);
                return 2;
            }
            fields = true;
        }
        else
            arguments.push_back(argv[i]);
    }
    std::vector<std::string> operands;
    const int refused = ios::ParseOperands(int(arguments.size()), arguments.data(), 1, 2, usage, &operands);
    if (refused >= 0)
        return refused;
    const char* path = operands[0].c_str();
    long long baseOffset = 0;
    if (operands.size() == 2 && !ios::ParseWholeNumber(operands[1], 0, 0, UINT32_MAX, &baseOffset))
    {
        std::fprintf(stderr, "serialized-dump: the base offset is not a byte count: %s\nusage: serialized-dump %s",
                     operands[1].c_str(), usage);
        return 2;
    }

    InitializeMemoryLabelIDs();
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    CreateFileSystem();
    ExecuteInitializeCallbacks();
    RegisterAllClasses();
    BuildClassRegistry();
    CreateAsyncReadManager();

    int status = 0;
    if (const std::string reason = NotAFileReason(path); !reason.empty())
    {
        std::fprintf(stderr, "serialized-dump: %s %s\n", path, reason.c_str());
        status = 1;
    }
    else
    {
        SerializedFileReader* reader = new SerializedFileReader();
        const int result =
            reader->InitializeRead(path, ResourceImageGroup(), kSerializedFileCacheBlockSize, 0, uint32_t(baseOffset), -1);
        if (result == kSerializedFileLoadSuccess)
        {
            std::string listing;
            std::vector<std::string> warnings;
            if (DumpSerializedFile(*reader, listing, warnings, fields ? DumpForm::Fields : DumpForm::Listing) != 0)
                status = 1;
            std::fwrite(listing.data(), 1, listing.size(), stdout);
            std::fflush(stdout);
            for (const std::string& warning : warnings)
                std::fprintf(stderr, "serialized-dump: warning: %s\n", warning.c_str());
        }
        else
        {
            // The reader's own reason for the refusal; a version this reader
            // does not know is a newer file only when the header's sizes fit.
            std::string start;
            uint64_t length = 0;
            const bool read = ReadStart(path, uint32_t(baseOffset), start, length);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(start.data());
            const bool newer = read && result == kSerializedFileLoadVersionTooNew &&
                               HeaderSizesFit(bytes, start.size(), length, uint32_t(baseOffset));
            const std::string other = read && !newer ? OtherFileKind(bytes, start.size()) : std::string();
            if (!other.empty())
                std::fprintf(stderr, "serialized-dump: %s: not a serialized file: it is %s\n", path, other.c_str());
            else
                std::fprintf(stderr, "serialized-dump: %s: %s: %s\n", path,
                             newer ? "the format version is newer than this reader knows" : "not a serialized file",
                             reader->GetRefusalReason().c_str());
            status = 1;
        }
        reader->Release();
    }

    DestroyAsyncReadManager();
    DestroyFileSystem();
    return status;
}
