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
#include "scene/ClassRegistry.h"
#include "serialize/SerializedFile.h"
#include "shell/player/RegisterAllClasses.h"
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: serialized-dump <file> [base offset]\n");
        return 2;
    }
    const uint32_t baseOffset = argc == 3 ? uint32_t(std::strtoul(argv[2], nullptr, 0)) : 0;

    InitializeMemoryLabelIDs();
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    CreateFileSystem();
    ExecuteInitializeCallbacks();
    RegisterAllClasses();
    BuildClassRegistry();
    CreateAsyncReadManager();

    int status = 0;
    if (!FileExists(argv[1]))
    {
        std::fprintf(stderr, "serialized-dump: %s does not exist\n", argv[1]);
        status = 1;
    }
    else
    {
        SerializedFileReader* reader = new SerializedFileReader();
        const int result = reader->InitializeRead(argv[1], ResourceImageGroup(), kSerializedFileCacheBlockSize, 0, baseOffset, -1);
        if (result == kSerializedFileLoadSuccess)
        {
            std::string listing;
            DumpSerializedFile(*reader, listing);
            std::fwrite(listing.data(), 1, listing.size(), stdout);
        }
        else
        {
            std::fprintf(stderr, "serialized-dump: %s: %s\n", argv[1],
                         result == kSerializedFileLoadVersionTooNew ? "the format version is newer than this reader knows"
                                                                    : "not a readable serialized file");
            status = 1;
        }
        reader->Release();
    }

    DestroyAsyncReadManager();
    DestroyFileSystem();
    return status;
}
