#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "core/device/DeviceIdentity.h"
#include "gfx/device/GraphicsCaps.h"
#include "core/utility/SHA1Digest.h"
#include "gfx/gles/GLESApi.h"
#include "platform/ios/FileManager.h"
#include <cstdio>
#include <cstring>
#include <system_error>
#include <filesystem>

namespace
{
std::string gCacheFolder;
}

bool InitBinaryProgramCache()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.rendererString.find("Immersion") != std::string::npos || caps.gles.isVivante)
        return false;
    GLESApi* api = GetGLESApi();
    if (api == nullptr || api->gl.glGetProgramBinary == nullptr || api->gl.glProgramBinary == nullptr)
        return false;
    GLint formats = 0;
    api->gl.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    // Without a known caches folder there is nowhere to keep programs.
    const char* caches = GetCachesPath();
    if (caches == nullptr || caches[0] == '\0')
        return false;
    const std::string folder = std::string(caches) + "/QuarnShaderCache/";
    // Made through the device's file layer, which makes nothing through a
    // link that leads out of the data home: such a folder keeps no cache.
    std::string reason;
    if (!ios::CreateDirectory(folder.substr(0, folder.size() - 1), true, &reason))
        return false;
    // The folder holds only the cache's programs: the copies that writes
    // killed before their rename left go, whichever program they were of.
    ios::RemoveStaleTemporaryCopies(folder.substr(0, folder.size() - 1), std::string());
    gCacheFolder = folder;
    return true;
}

const std::string& GetBinaryProgramCacheFolder()
{
    return gCacheFolder;
}

std::string GetBinaryProgramCachePath(const std::string* const sources, int sourceCount)
{
    if (gCacheFolder.empty())
        return std::string();
    // Every part is preceded by its length, so no two different sets of
    // sources give the same digested text.
    std::string keyText;
    auto add = [&keyText](const std::string& part) {
        keyText += std::to_string(part.size());
        keyText += ':';
        keyText += part;
    };
    for (int i = 0; i < sourceCount; ++i)
        add(sources[i]);
    const GraphicsCaps& caps = GetGraphicsCaps();
    add(caps.rendererString);
    add(caps.versionString);
    // "p" and 32 hex digits: the fixed 33-character name.
    return gCacheFolder + "p" + ComputeSHA1Text(keyText.data(), keyText.size()).substr(0, 32);
}

namespace
{
const char kBinaryProgramMagic[4] = {'Q', 'P', 'B', '1'};

void DigestOf(uint32_t format, const uint8_t* binary, size_t size, uint8_t (&digest)[20])
{
    std::string text(reinterpret_cast<const char*>(&format), sizeof(format));
    text.append(reinterpret_cast<const char*>(binary), size);
    ComputeSHA1(text.data(), text.size(), digest);
}
} // namespace

std::string BinaryProgramFileContents(uint32_t format, const uint8_t* binary, size_t size)
{
    uint8_t digest[20];
    DigestOf(format, binary, size, digest);
    const uint32_t length = uint32_t(size);
    std::string contents(kBinaryProgramMagic, sizeof(kBinaryProgramMagic));
    contents.append(reinterpret_cast<const char*>(&format), sizeof(format));
    contents.append(reinterpret_cast<const char*>(&length), sizeof(length));
    contents.append(reinterpret_cast<const char*>(digest), sizeof(digest));
    contents.append(reinterpret_cast<const char*>(binary), size);
    return contents;
}

bool ParseBinaryProgramFile(const uint8_t* bytes, size_t size, uint32_t& format, LabelledVector<uint8_t>& binary)
{
    binary.clear();
    if (size <= kBinaryProgramFileHeaderSize || std::memcmp(bytes, kBinaryProgramMagic, sizeof(kBinaryProgramMagic)) != 0)
        return false;
    uint32_t fileFormat = 0;
    uint32_t length = 0;
    uint8_t stored[20];
    std::memcpy(&fileFormat, bytes + 4, sizeof(fileFormat));
    std::memcpy(&length, bytes + 8, sizeof(length));
    std::memcpy(stored, bytes + 12, sizeof(stored));
    const uint8_t* payload = bytes + kBinaryProgramFileHeaderSize;
    if (length != size - kBinaryProgramFileHeaderSize)
        return false;
    uint8_t digest[20];
    DigestOf(fileFormat, payload, length, digest);
    if (std::memcmp(digest, stored, sizeof(digest)) != 0)
        return false;
    format = fileFormat;
    binary.assign(payload, payload + length);
    return true;
}

bool ReadBinaryProgramFile(const std::string& path, uint32_t& format, LabelledVector<uint8_t>& binary)
{
    binary.clear();
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size <= kBinaryProgramFileHeaderSize || size > kMaxBinaryProgramFileSize)
        return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    LabelledVector<uint8_t> bytes{LabelledAllocator<uint8_t>(kMemGfxDevice)};
    bytes.resize(size_t(size));
    // One byte more than the size is asked for: a file that grew since is
    // not whole either.
    uint8_t beyond = 0;
    const bool read = fread(bytes.data(), 1, bytes.size(), file) == bytes.size() && fread(&beyond, 1, 1, file) == 0;
    fclose(file);
    return read && ParseBinaryProgramFile(bytes.data(), bytes.size(), format, binary);
}

bool WriteBinaryProgramFile(const std::string& path, uint32_t format, const LabelledVector<uint8_t>& binary,
                            std::string* error)
{
    // The whole file goes out in one write: the device layer's atomic write
    // syncs the copy and renames it over the cache file.
    return ios::WriteFileAtomically(path, BinaryProgramFileContents(format, binary.data(), binary.size()), error);
}
