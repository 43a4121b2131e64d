/*
 * Finds playback devices by trying to open them, and feeds interleaved float blocks to the one
 * chosen. ListAlsaDevices gathers names and probes each in turn, falling back on the caller's
 * earlier list for a device that is busy or in use. AlsaOutput holds one ALSA handle: Open sets it
 * up, Write blocks while the buffer is full and so paces its caller, and Close drops it. Write
 * needs a successful Open first, since the channel count stored there steps it through the
 * samples.
 */
#include "platform/fmod/FmodAlsa.h"
#include <alsa/asoundlib.h>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace FMOD
{
namespace kit
{
namespace
{
// ALSA's own complaints go nowhere: a missing card is an answer, not an error.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void InstallQuietHandler()
{
    // The handler is global to the process, and the static's initialiser runs once even when
    // several threads arrive together.
    static const bool installed = [] {
        snd_lib_error_set_handler(&Quiet);
        return true;
    }();
    (void)installed;
}

bool Probe(const std::string& name, const std::vector<AlsaDevice>& known, AlsaDevice* device, std::string* why)
{
    device->name = name;
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a device that is held answers -EBUSY at once instead of making
    // the probe wait for it.
    const int opened = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    // A busy device cannot be asked for its channels, so the count comes from the earlier list, or
    // stays at the default of 2.
    if (opened == -EBUSY)
    {
        // Held by another program (or another of our systems): still there.
        for (const AlsaDevice& before : known)
            if (before.name == name)
                device->channels = before.channels;
        return true;
    }
    if (opened < 0)
    {
        // Failures are appended, joined by "; ", so one string collects those of a whole listing.
        if (why != nullptr)
            *why += (why->empty() ? "" : "; ") + name + ": " + snd_strerror(opened);
        return false;
    }
    snd_pcm_hw_params_t* params = nullptr;
    // Stands when the device's parameters cannot be had.
    unsigned most = 2;
    if (snd_pcm_hw_params_malloc(&params) == 0)
    {
        if (snd_pcm_hw_params_any(pcm, params) >= 0)
            snd_pcm_hw_params_get_channels_max(params, &most);
        snd_pcm_hw_params_free(params);
    }
    snd_pcm_close(pcm);
    // A device reporting 32 channels is listed with 8.
    device->channels = int(std::clamp(most, 1u, 8u));
    return true;
}
} // namespace

std::vector<AlsaDevice> ListAlsaDevices(const std::vector<std::string>* candidates, const std::string& inUse,
                                        const std::vector<AlsaDevice>& known, std::string* why)
{
    InstallQuietHandler();
    std::vector<std::string> names;
    if (candidates != nullptr)
        names = *candidates;
    else
    {
        names.push_back("default");
        // snd_card_next starts from -1 and sets the card back to -1 after the last one, which ends
        // the loop.
        for (int card = -1; snd_card_next(&card) == 0 && card >= 0;)
            names.push_back("plughw:" + std::to_string(card) + ",0");
    }
    std::vector<AlsaDevice> devices;
    for (const std::string& name : names)
    {
        AlsaDevice device;
        bool kept = false;
        // Only the first entry of that name is copied. If the earlier list has none, the device is
        // probed like the others.
        if (!inUse.empty() && name == inUse)
            for (const AlsaDevice& before : known)
                if (before.name == name && !kept)
                {
                    devices.push_back(before);
                    kept = true;
                }
        if (!kept && Probe(name, known, &device, why))
            devices.push_back(device);
    }
    return devices;
}

AlsaOutput::~AlsaOutput() { Close(); }

bool AlsaOutput::Open(const char* name, int channelCount, int rate, unsigned periodFrames, int periods,
                      std::string* why)
{
    InstallQuietHandler();
    // The old device is released before the new one is tried, so reopening the same name does not
    // collide with itself. A failed Open therefore leaves the output closed.
    Close();
    snd_pcm_t* handle = nullptr;
    // Mode 0 is blocking, which is what makes snd_pcm_writei wait in Write.
    if (const int opened = snd_pcm_open(&handle, name, SND_PCM_STREAM_PLAYBACK, 0); opened < 0)
    {
        if (why != nullptr)
            *why = snd_strerror(opened);
        return false;
    }
    snd_pcm_hw_params_t* params = nullptr;
    bool good = snd_pcm_hw_params_malloc(&params) == 0;
    if (good)
    {
        unsigned wantedRate = unsigned(rate);
        snd_pcm_uframes_t period = periodFrames;
        // At least two periods, so one can play while the next is filled: 1024 frames and 4
        // periods ask for 4096, and 1 period asks for 2048.
        snd_pcm_uframes_t buffer = snd_pcm_uframes_t(periodFrames) * snd_pcm_uframes_t(std::max(periods, 2));
        // The first call fills in all the device can do, each later one narrows it, and the last
        // installs the result. Access, format and channels must match exactly; rate, period and
        // buffer may settle on the nearest.
        good = snd_pcm_hw_params_any(handle, params) >= 0 &&
               snd_pcm_hw_params_set_access(handle, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
               snd_pcm_hw_params_set_format(handle, params, SND_PCM_FORMAT_FLOAT_LE) >= 0 &&
               snd_pcm_hw_params_set_channels(handle, params, unsigned(channelCount)) >= 0 &&
               snd_pcm_hw_params_set_rate_near(handle, params, &wantedRate, nullptr) >= 0 &&
               snd_pcm_hw_params_set_period_size_near(handle, params, &period, nullptr) >= 0 &&
               snd_pcm_hw_params_set_buffer_size_near(handle, params, &buffer) >= 0 &&
               snd_pcm_hw_params(handle, params) >= 0;
        snd_pcm_hw_params_free(params);
    }
    if (!good || snd_pcm_prepare(handle) < 0)
    {
        snd_pcm_close(handle);
        if (why != nullptr)
            *why = "it takes none of the mixer's formats (" + std::to_string(channelCount) + " channels of floats at " +
                   std::to_string(rate) + " Hz)";
        return false;
    }
    // Stored only once everything has succeeded; from here the object owns the handle, and Close
    // frees it.
    pcm = handle;
    channels = channelCount;
    return true;
}

bool AlsaOutput::Write(const float* samples, unsigned frames)
{
    snd_pcm_t* handle = static_cast<snd_pcm_t*>(pcm);
    if (handle == nullptr)
        return false;
    while (frames > 0)
    {
        const snd_pcm_sframes_t n = snd_pcm_writei(handle, samples, frames);
        if (n == -EAGAIN || n == -EINTR)
            continue;
        // After recovery the same samples are offered again, since neither the pointer nor the
        // count has moved.
        if (n == -EPIPE || n == -ESTRPIPE)
        {
            // An underrun, or a suspend: start again from here.
            if (snd_pcm_recover(handle, int(n), 1) < 0)
                return false;
            continue;
        }
        // The handle stays open after such an error, so IsOpen still answers true until Close.
        if (n < 0)
            return false;
        // A write may take only part: 200 of 480 stereo frames moves on 400 floats and leaves 280
        // frames.
        samples += size_t(n) * size_t(channels);
        frames -= unsigned(n);
    }
    return true;
}

void AlsaOutput::Close()
{
    // The test lets Close be called repeatedly, as Open and the destructor both do.
    if (pcm != nullptr)
    {
        snd_pcm_t* handle = static_cast<snd_pcm_t*>(pcm);
        // Drop discards what is still queued, so closing does not wait for it to play out.
        snd_pcm_drop(handle);
        snd_pcm_close(handle);
        pcm = nullptr;
    }
}
} // namespace kit
} // namespace FMOD
