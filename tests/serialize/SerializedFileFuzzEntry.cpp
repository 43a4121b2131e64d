/*
 * Runs one byte string through the serialized file reader: the bytes are written to a fixed path
 * in the memory file system, opened, and each producible object is read and destroyed before the
 * next. Set-up happens once per process behind a static flag and must precede the first read,
 * while the in-memory file is written again for each input.
 */
#include "SerializedFileFuzzEntry.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/SerializedFile.h"
#include "shell/player/RegisterAllClasses.h"
#include "tests/support/FuzzProcess.h"
#include <cstdarg>
#include <string>
#include <vector>

namespace
{
const char* const kInputPath = "mem:/fuzz/input.assets";
} // namespace

void SerializedFileFuzzInitialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    InitializeFuzzReadingProcess();
}

int SerializedFileFuzzOne(const uint8_t* data, size_t size)
{
    SerializedFileFuzzInitialize();
    SerializedFileFuzzRead(data, size);
    return 0;
}

void SerializedFileFuzzRead(const uint8_t* data, size_t size)
{
    GetFileSystem()->MountMemoryFileSystem();
    CreateDirectoryRecursive("mem:/fuzz");
    if (!WriteBufferToFile(data, size, kInputPath))
        return;
    // The size test comes first because an empty input has no data[0]. That byte is also the top
    // byte of the header's big-endian metadata size.
    const uint32_t flags = size != 0 && (data[0] & 1) != 0 ? uint32_t(kTransferBuiltinResources) : 0u;
    SerializedFileReader* reader = new SerializedFileReader();
    if (reader->InitializeRead(kInputPath, ResourceImageGroup(), kSerializedFileCacheBlockSize, flags, 0, -1) == kSerializedFileLoadSuccess)
    {
        std::vector<int64_t> pathIDs;
        reader->GetProducibleObjects(pathIDs);
        for (int64_t pathID : pathIDs)
        {
            if (Object* object = ProduceAndReadObject(*reader, pathID))
                DestroySingleObject(object);
        }
    }
    // Reached after a refused open too, so both paths release the reader.
    reader->Release();
}
