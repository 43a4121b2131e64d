#pragma once
// The sound layer over the no-sound kit: files of sound data written into the
// data folder at test time (tones as WAV files, our sound-bank container),
// clips that open them, and a bounded wait for the kit's loader thread.
#include "AudioTestSupport.h"
#include "audio/sound/SoundManager.h"
#include "platform/fmod/FmodSoundBank.h"
#include "platform/fmod/FmodTesting.h"
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace audiotest
{
// Mono 16-bit sub-sounds of the given rates, frames long each.
inline std::vector<uint8_t> MakeSoundBank(const std::vector<int>& rates, uint32_t frames)
{
    std::vector<FMOD::SoundBankPart> parts;
    for (int rate : rates)
    {
        FMOD::SoundBankPart part;
        part.entry.format = FMOD::SOUND_FORMAT_PCM16;
        part.entry.channels = 1;
        part.entry.frequency = rate;
        part.entry.frames = frames;
        part.bytes.assign(size_t(frames) * 2, 0);
        parts.push_back(part);
    }
    return FMOD::WriteSoundBank(parts);
}

class SoundLayerTest : public AudioTest
{
protected:
    void TearDown() override
    {
        FMOD::Testing::ClearFailures();
        FMOD::Testing::RecordCalls(false);
        SoundManager::SetWatchdogClock(nullptr);
        AudioTest::TearDown();
    }

    SoundManager& Sounds() { return *m_Audio->GetSoundManager(); }

    // A file of the data folder holding the parts one after the other; the
    // resources of the parts, in order.
    std::vector<StreamedResource> WriteDataFile(const std::string& name, const std::vector<std::vector<uint8_t>>& parts,
                                                size_t leading = 0)
    {
        std::vector<uint8_t> bytes(leading, 0xEE);
        std::vector<StreamedResource> resources;
        for (const std::vector<uint8_t>& part : parts)
        {
            StreamedResource resource;
            resource.m_Offset = bytes.size();
            resource.m_Size = part.size();
            bytes.insert(bytes.end(), part.begin(), part.end());
            resources.push_back(resource);
        }
        const StreamedResource file = WriteClipResource(name, bytes);
        for (StreamedResource& resource : resources)
            resource.m_Source = file.m_Source;
        return resources;
    }
    StreamedResource ToneResource(const std::string& name, uint32_t rate, uint32_t frames)
    {
        return WriteDataFile(name, {MakeToneWav(rate, frames)})[0];
    }

    // A clip of that length at 44100 Hz whose resource is a tone of it.
    AudioClip* ToneClip(float length, int loadType = 0, bool background = false)
    {
        AudioClip* clip = MakeClip(length);
        clip->m_LoadType = loadType;
        clip->m_LoadInBackground = background;
        return clip;
    }

    // Waits (bounded) until the kit's loader has opened the sound.
    static void WaitForKit(FMOD::Sound* sound)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        FMOD::OPENSTATE state = FMOD::OPENSTATE_LOADING;
        while (sound != nullptr && std::chrono::steady_clock::now() < until)
        {
            if (sound->getOpenState(&state, nullptr, nullptr, nullptr) == FMOD::OK && state != FMOD::OPENSTATE_LOADING)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static void WaitForKit(const SoundHandle& handle)
    {
        if (SoundHandleInstance* record = handle.GetTarget())
            WaitForKit(record->GetFMODContainer() != nullptr ? record->GetFMODContainer() : record->GetFMODSound());
    }

    // The names of the channel calls recorded since the last take.
    static std::vector<std::string> ChannelCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : FMOD::Testing::TakeCallLog())
            if (call.compare(0, 9, "Channel::") == 0)
                calls.push_back(call.substr(9));
        return calls;
    }
};
} // namespace audiotest
