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

// The devices among the candidates that open for playback; with no
// candidates, the first device of every card.
std::vector<AlsaDevice> ListAlsaDevices(const std::vector<std::string>* candidates);

// An open playback device of interleaved floats.
class AlsaOutput
{
public:
    AlsaOutput() = default;
    ~AlsaOutput();
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;
    // False when the device does not open or takes none of the shapes.
    bool Open(const char* name, int channels, int rate, unsigned periodFrames, int periods);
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
