#pragma once
// The kit's test interface: faults on demand, the driver count, device-list
// changes, and mixing a given number of frames.
#include "platform/fmod/Fmod.h"
#include <cstdint>
#include <string>
#include <vector>

namespace FMOD
{
namespace Testing
{
// Makes the named call ("System::init", "Channel::setDelay", "DSP::getUserData",
// "System_Create", ...) answer result until cleared (OK clears one name).
void FailCall(const char* call, RESULT result);
// The same for the next count calls only (the later ones succeed again).
void FailCalls(const char* call, RESULT result, int count);
void ClearFailures();
// Records the names of the kit calls made on the calling thread ("Channel::setMute",
// ...) from now on (true) or stops (false); either way the log starts empty.
void RecordCalls(bool record);
// The names recorded since the last take, in call order.
std::vector<std::string> TakeCallLog();
// The driver count the system reports (-1: its output's own).
void SetDriverCount(System* system, int count);
// The device-list callback arrives at the next System::update.
void RaiseDeviceListChanged(System* system);
// The sound card's devices are looked for among these ALSA names ("null"...)
// in place of the cards; null: the cards again. The list is looked at again
// about once a second of the host's time in System::update.
void SetAlsaDevices(System* system, const std::vector<std::string>* names);
// True while the sound card's writer thread runs.
bool WriterRunning(System* system);
// Mixes exactly that many frames on the mixer thread (written to the WAV
// file with the WAV output); the mixed samples, interleaved, into mixed.
RESULT Pump(System* system, unsigned frames, std::vector<float>* mixed);
uint64_t GetDSPClock(System* system);
// True on the mixer thread of the system.
bool OnMixerThread(System* system);
// Back to the C library's allocator (no system may be alive).
void ResetMemoryCallbacks();
} // namespace Testing
} // namespace FMOD
