#pragma once
// Sound data for the clips tests make: a generated tone of the clip's length
// and rate, written as a WAV file into the data folder (a temporary folder of
// the test program when no data folder is set), which the clip's resource
// names. Such a clip opens and plays through the sound manager as a clip of
// the game's data does.
#include "audio/SampleClip.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tools/make-data/ToneWav.h"
#include <filesystem>
#include <fstream>
#include <string>

namespace audiotest
{
// The folder the clips' sounds are written to, relative to the data folder.
inline constexpr const char* kClipSoundFolder = "ClipSounds";

inline const std::string& ClipSoundTempFolder()
{
    static TempFolder folder;
    return folder.Path();
}

// The data folder in use, set to the program's temporary folder when none is.
inline std::string EnsureClipDataFolder()
{
    CreateFileSystem();
    std::string folder = SetDataFolder("");
    if (folder.empty())
        folder = ClipSoundTempFolder();
    SetDataFolder(folder);
    return folder;
}

// Writes the bytes to the data folder under name (when not there already);
// the resource naming them.
inline StreamedResource WriteClipResource(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string folder = EnsureClipDataFolder();
    const std::string relative = std::string(kClipSoundFolder) + "/" + name;
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) != bytes.size())
    {
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    StreamedResource resource;
    resource.m_Source = relative;
    resource.m_Offset = 0;
    resource.m_Size = bytes.size();
    return resource;
}

inline void GiveClipResource(SampleClip& clip, const std::string& name, const std::vector<uint8_t>& bytes)
{
    clip.m_Resource = WriteClipResource(name, bytes);
}

// A tone of the clip's length and frequency as its sound data.
inline void GiveClipSoundData(SampleClip& clip)
{
    const uint32_t frames = ToneFrames(clip.m_Length, clip.m_Frequency);
    clip.m_Channels = 1;
    clip.m_BitsPerSample = 16;
    // A clip without samples gets a sound without frames (at 44100 Hz when
    // it has no rate): it opens, and its channel ends at once.
    const uint32_t rate = clip.m_Frequency > 0 ? uint32_t(clip.m_Frequency) : 44100u;
    GiveClipResource(clip, "tone_" + std::to_string(rate) + "_" + std::to_string(frames) + ".wav",
                     MakeToneWav(rate, frames));
}
} // namespace audiotest
