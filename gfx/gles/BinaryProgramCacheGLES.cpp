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
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return false;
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

bool ReadBinaryProgramFile(const std::string& path, uint32_t& format, LabelledVector<uint8_t>& binary)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size <= sizeof(format) || size > kMaxBinaryProgramFileSize)
        return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    binary.resize(size_t(size) - sizeof(format));
    const bool read = fread(&format, sizeof(format), 1, file) == 1 && fread(binary.data(), 1, binary.size(), file) == binary.size();
    fclose(file);
    if (!read)
        binary.clear();
    return read;
}

bool WriteBinaryProgramFile(const std::string& path, uint32_t format, const LabelledVector<uint8_t>& binary,
                            std::string* error)
{
    // The format word and the binary go out in one write: the device layer's
    // atomic write syncs the copy and renames it over the cache file.
    std::string contents(sizeof(format) + binary.size(), '\0');
    std::memcpy(contents.data(), &format, sizeof(format));
    if (!binary.empty())
        std::memcpy(contents.data() + sizeof(format), binary.data(), binary.size());
    return ios::WriteFileAtomically(path, contents, error);
}
