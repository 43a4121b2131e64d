#pragma once
// A sound file read back with libsndfile, as any tool would read it: its
// format, rate and channel count, and its samples as floats (full scale 1).
#include <sndfile.h>
#include <cstdint>
#include <string>
#include <vector>

struct SoundFile
{
    bool opened = false;
    std::string error;  // libsndfile's answer when it did not open
    int format = 0;     // SF_FORMAT_* (container | sample format)
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;            // as the header says
    std::vector<float> samples;    // interleaved
};

inline SoundFile ReadSoundFile(const std::string& path)
{
    SoundFile file;
    SF_INFO info = {};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr)
    {
        file.error = sf_strerror(nullptr);
        return file;
    }
    file.opened = true;
    file.format = info.format;
    file.channels = info.channels;
    file.rate = info.samplerate;
    file.frames = info.frames;
    file.samples.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_float(handle, file.samples.data(), info.frames);
    file.samples.resize(size_t(read) * size_t(info.channels));
    sf_close(handle);
    return file;
}
