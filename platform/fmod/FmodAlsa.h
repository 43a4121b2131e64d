#pragma once
// The sound card through ALSA: the list of playback devices that open, and
// a device that takes the mixer's blocks.
#include <string>
#include <vector>

namespace FMOD
{
namespace kit
{
struct AlsaDevice
{
    std::string name;  // the ALSA name ("plughw:0,0", "null", ...)
    int channels = 2;  // the most it takes (8 at most)
};

// The playback devices among the candidates; with no candidates, ALSA's
// "default" device (a sound server where there is one) and then the first
// device of every card. A device answers by opening, or by being busy (it
// is there, held by someone); the device in use (by name) is not opened
// again: its entry in `known` is kept as it is.
// `why` (when given) receives what each device that did not answer said.
std::vector<AlsaDevice> ListAlsaDevices(const std::vector<std::string>* candidates, const std::string& inUse = {},
                                        const std::vector<AlsaDevice>& known = {}, std::string* why = nullptr);

// An open playback device of interleaved floats.
class AlsaOutput
{
public:
    AlsaOutput() = default;
    ~AlsaOutput();
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;
    // False when the device does not open or takes none of the shapes; then
    // `why` (when given) says what ALSA answered.
    bool Open(const char* name, int channels, int rate, unsigned periodFrames, int periods, std::string* why = nullptr);
    // Plays the frames, waiting while the device's buffer is full; false
    // once the device is gone (the caller then keeps time itself).
    bool Write(const float* samples, unsigned frames);
    void Close();
    bool IsOpen() const { return pcm != nullptr; }

private:
    void* pcm = nullptr;
    int channels = 2;
};
} // namespace kit
} // namespace FMOD
