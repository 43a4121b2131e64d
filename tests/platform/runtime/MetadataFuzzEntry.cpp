/*
 * Each input is written to one file in a temporary folder, and mrt::CheckMetadata then reads it by
 * path; a refusal that gives no error text traps the process. MetadataFuzzInitialize has to run
 * first, since it sets the path that MetadataFuzzOne opens.
 */
#include "MetadataFuzzEntry.h"
#include "platform/runtime/MrtMetadata.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string& MetadataPath()
{
    static std::string path;
    return path;
}

std::string& DataFolder()
{
    static std::string folder;
    return folder;
}

void RemoveDataFolder()
{
    std::remove(MetadataPath().c_str());
    rmdir(DataFolder().c_str());
}
} // namespace

void MetadataFuzzInitialize()
{
    if (!MetadataPath().empty())
        return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quarn-metadata-fuzz-XXXXXX";
    // mkdtemp fills in the X characters in place, so pattern holds the folder's real name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    DataFolder() = pattern;
    MetadataPath() = pattern + "/global-metadata.dat";
    // Registered after both static strings exist, so the handler runs before they are destroyed.
    std::atexit(&RemoveDataFolder);
}

int MetadataFuzzOne(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(MetadataPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) == 0 && written)
    {
        std::string error;
        if (!mrt::CheckMetadata(MetadataPath(), error) && error.empty())
            __builtin_trap(); // refused without a reason
    }
    return 0;
}
