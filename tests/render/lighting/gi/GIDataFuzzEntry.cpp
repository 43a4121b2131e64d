#include "GIDataFuzzEntry.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "render/lighting/gi/GIDataStore.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include "tests/support/FuzzProcess.h"

namespace
{
const char* const kFuzzFile = "mem:/gi_fuzz_input";
}

void GIDataFuzzInitialize()
{
    InitializeFuzzProcess();
}

int GIDataFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1 || GetFileSystem() == nullptr)
        return 0;
    static Geo::AnsiAllocator allocator;
    if (Geo::GetMemoryAllocator() == nullptr)
        Geo::SetMemoryAllocator(&allocator);
    GetFileSystem()->MountMemoryFileSystem();
    {
        FileAccessor out;
        if (!out.Open(kFuzzFile, kFileWrite, 0))
            return 0;
        uint64_t written = 0;
        if (size > 1)
            out.Write(size - 1, data + 1, &written);
        out.Close();
    }
    FileAccessor file;
    if (!file.Open(kFuzzFile, kFileRead, 3))
        return 0;
    const uint64_t fileSize = file.Length();
    QuarnGeoStream stream(&file);
    switch (data[0] % 7)
    {
    case 0: Enlighten::FreeInputWorkspace(Enlighten::ReadInputWorkspace(stream, 4)); break;
    case 1: Enlighten::FreeRadSystemCore(Enlighten::ReadRadSystemCore(stream, 0)); break;
    case 2: Enlighten::FreeTextureAlbedoWorkspace(Enlighten::ReadTextureAlbedoWorkspace(stream, 1)); break;
    case 3: Enlighten::FreeRadProbeSetCore(Enlighten::ReadRadProbeSetCore(stream, 0xFFFFFFFFu)); break;
    case 4: Geo::Free(ReadVisibilityData(stream, fileSize)); break;
    case 5: Geo::Free(ReadRadiosityNormalTexture(stream, fileSize)); break;
    default: GIChartMap::Destroy(ReadGIChartMap(stream, fileSize)); break;
    }
    return 0;
}
