// The sound card: the device list and its watch (a changed list raises the
// device-list callback), opening a device, the writer thread that feeds it,
// and the System calls on drivers.
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
namespace kit
{
const std::vector<AlsaDevice>& SystemObject::Devices()
{
    if (!devicesKnown)
    {
        std::string why;
        devices = ListAlsaDevices(useCandidates ? &candidates : nullptr, {}, {}, &why);
        devicesKnown = true;
        if (devices.empty() && output == OUTPUTTYPE_DEVICE)
            SayOnce("Audio output: no sound device answered (" + (why.empty() ? std::string("no cards") : why) + ")");
    }
    return devices;
}

void SystemObject::SayOnce(const std::string& line)
{
    if (line == lastSaid)
        return;
    lastSaid = line;
    HostSay(line.c_str());
}

// About once a second: a changed list of devices raises the device-list
// callback at this update. The device in use is not opened again (it would
// answer busy); a device lost while playing counts as a change, once.
void SystemObject::CheckDevices()
{
    if (!watchDevices && !useCandidates)
        return;
    const double now = HostTime();
    if (devicesKnown && now < nextDeviceCheck)
        return;
    nextDeviceCheck = now + 1.0;
    const bool known = devicesKnown;
    const bool lost = deviceLost.load();
    const std::string inUse = alsa.IsOpen() && !lost ? playingOn : std::string();
    std::vector<AlsaDevice> found = ListAlsaDevices(useCandidates ? &candidates : nullptr, inUse, devices);
    bool same = known && found.size() == devices.size();
    for (size_t i = 0; same && i < found.size(); ++i)
        same = found[i].name == devices[i].name && found[i].channels == devices[i].channels;
    devices = found;
    devicesKnown = true;
    if (known && !same)
        deviceListChanged = true;
    if (lost && !lossReported)
    {
        lossReported = true;
        deviceListChanged = true;
    }
}

void SystemObject::StopWriter()
{
    writerQuit = true;
    if (writerThread.joinable())
        writerThread.join();
    writerQuit = false;
    alsa.Close();
    playingOn.clear();
    deviceLost = false;
    lossReported = false;
}

bool SystemObject::OpenDevice(size_t first)
{
    const std::vector<AlsaDevice>& list = Devices();
    std::string why;
    for (size_t k = 0; k < list.size(); ++k)
    {
        const size_t index = (first + k) % list.size();
        std::string answer;
        if (alsa.Open(list[index].name.c_str(), outputChannels.load(), sampleRate.load(), bufferLength.load(),
                      bufferCount.load(), &answer))
        {
            playingOn = list[index].name;
            driver = int(index);
            SayOnce("Audio output: playing on the sound device \"" + playingOn + "\" (" +
                    std::to_string(outputChannels.load()) + " channels at " + std::to_string(sampleRate.load()) +
                    " Hz)");
            return true;
        }
        why += (why.empty() ? "" : "; ") + list[index].name + ": " + answer;
    }
    SayOnce("Audio output: no sound device opened (" + (why.empty() ? std::string("none found") : why) + ")");
    return false;
}

// Feeds the card: one block of the mixer at a time, paced by the card (and
// by the clock when the device takes blocks faster than it plays them, as
// ALSA's "null" device does, or once the device is gone).
void SystemObject::WriterMain()
{
    const int channels = outputChannels.load();
    const uint32_t frames = bufferLength.load();
    std::vector<float> block(size_t(frames) * size_t(channels));
    const double blockSeconds = double(frames) / double(sampleRate.load());
    const double ahead = blockSeconds * double(std::max(bufferCount.load(), 2));
    const auto start = std::chrono::steady_clock::now();
    double written = 0.0;
    while (!writerQuit.load())
    {
        {
            std::lock_guard<std::recursive_mutex> state(lock);
            MixBlock(frames, block.data());
        }
        if (!deviceLost.load() && !alsa.Write(block.data(), frames))
            deviceLost = true;
        written += blockSeconds;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (written - elapsed > ahead)
            std::this_thread::sleep_for(std::chrono::duration<double>(written - elapsed - ahead));
    }
}

// Drivers of the output: the WAV writer has its one, the no-sound output
// one; the sound card's are the devices that open.
int DriverCount(SystemObject* self)
{
    if (self->driverCountOverride >= 0)
        return self->driverCountOverride;
    return self->output == OUTPUTTYPE_DEVICE ? int(self->Devices().size()) : 1;
}
} // namespace kit

using namespace kit;

namespace
{
SPEAKERMODE ModeOfChannels(int channels)
{
    return channels >= 8 ? SPEAKERMODE_7POINT1
           : channels >= 6 ? SPEAKERMODE_5POINT1
           : channels == 5 ? SPEAKERMODE_SURROUND
           : channels == 4 ? SPEAKERMODE_QUAD
           : channels == 1 ? SPEAKERMODE_MONO
                           : SPEAKERMODE_STEREO;
}
} // namespace

RESULT System::getNumDrivers(int* count)
{
    SYSTEM_BEGIN("System::getNumDrivers");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = DriverCount(self);
    return OK;
}

RESULT System::getDriver(int* driver)
{
    SYSTEM_BEGIN("System::getDriver");
    if (driver == nullptr)
        return ERR_INVALID_PARAM;
    *driver = self->driver;
    return OK;
}

RESULT System::setDriver(int driver)
{
    SYSTEM_BEGIN("System::setDriver");
    if (driver < -1 || driver >= std::max(DriverCount(self), 1))
        return ERR_INVALID_PARAM;
    self->driver = driver < 0 ? 0 : driver;
    // A running sound card follows: its output moves onto the chosen device
    // (or, when that does not open, the first other one that does).
    if (self->initialised && self->output == OUTPUTTYPE_DEVICE && size_t(self->driver) < self->Devices().size() &&
        (self->deviceLost.load() || !self->alsa.IsOpen() || self->Devices()[size_t(self->driver)].name != self->playingOn))
    {
        self->StopWriter();
        if (!self->OpenDevice(size_t(self->driver)))
            return ERR_OUTPUT_INIT;
        self->writerThread = std::thread([self] { self->WriterMain(); });
    }
    return OK;
}

RESULT System::getDriverCaps(int id, CAPS* caps, int* controlpaneloutputrate, SPEAKERMODE* controlpanelspeakermode)
{
    SYSTEM_BEGIN("System::getDriverCaps");
    if (id < 0 || id >= std::max(DriverCount(self), 1))
        return ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = 0;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode != nullptr)
    {
        // The WAV writer's file takes any layout up to eight channels.
        const bool card = self->output == OUTPUTTYPE_DEVICE && size_t(id) < self->Devices().size();
        *controlpanelspeakermode = card ? ModeOfChannels(self->devices[size_t(id)].channels)
                                   : self->output == OUTPUTTYPE_WAVWRITER ? SPEAKERMODE_7POINT1
                                                                          : SPEAKERMODE_STEREO;
    }
    return OK;
}
} // namespace FMOD
