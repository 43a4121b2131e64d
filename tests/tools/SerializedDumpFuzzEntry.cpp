/*
 * Runs the header checks straight on one fuzz input, then writes the input to a memory file and,
 * if the reader opens it, dumps it in the default form and again in the fields form.
 */
#include "SerializedDumpFuzzEntry.h"
#include "files/FileSystem.h"
#include "serialize/SerializedFile.h"
#include "tests/support/FuzzProcess.h"
#include "tools/serialized-dump/SerializedDump.h"
#include <string>
#include <vector>

namespace
{
const char* const kInputPath = "mem:/fuzz/dump-input.assets";
} // namespace

int SerializedDumpFuzzOne(const uint8_t* data, size_t size)
{
    // The static's initializer does the setup once, at the first call, however many inputs follow.
    static const bool initialized = (InitializeFuzzReadingProcess(), true);
    (void)initialized;
    // The first byte picks a base offset below 16, as a file that lies
    // inside another one.
    const uint32_t baseOffset = size != 0 ? uint32_t(data[0] & 15) : 0;
    // An input no longer than its offset gives an empty range at its end, so the subtraction
    // cannot wrap: 5 bytes starting with 9 give count 0.
    const uint8_t* start = size > baseOffset ? data + baseOffset : data + size;
    const size_t count = size > baseOffset ? size - baseOffset : 0;
    HeaderSizesFit(start, count, size, baseOffset);
    OtherFileKind(start, count);

    GetFileSystem()->MountMemoryFileSystem();
    CreateDirectoryRecursive("mem:/fuzz");
    // The whole input is written, since the reader is given baseOffset itself.
    if (!WriteBufferToFile(data, size, kInputPath))
        return 0;
    SerializedFileReader* reader = new SerializedFileReader();
    if (reader->InitializeRead(kInputPath, ResourceImageGroup(), kSerializedFileCacheBlockSize, 0, baseOffset, -1) ==
        kSerializedFileLoadSuccess)
    {
        std::string listing;
        std::vector<std::string> warnings;
        DumpSerializedFile(*reader, listing, warnings);
        DumpSerializedFile(*reader, listing, warnings, DumpForm::Fields);
    }
    reader->Release();
    return 0;
}
