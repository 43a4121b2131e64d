/*
 * Passes the core's audio calls on to the audio manager, to the web-request clip maker and to the
 * audio filters of script behaviours. RegisterModule_Audio puts Start and Stop into the callback
 * table; between the two the module can be reached through GetIAudio. The manager is looked up
 * again for each call, and a call that finds none is dropped.
 */
#include "audio/AudioModule.h"
#include "audio/AudioClip.h"
#include "audio/AudioCustomFilter.h"
#include "audio/AudioManager.h"
#include "core/memory/MemoryMacros.h"
#include "platform/fmod/Fmod.h"
#include "playerservices/ModuleInterfaces.h"
#include <cstring>

void AudioModule::SetListenerPaused(bool paused)
{
    // A pause that arrives while there is no manager is not kept for one made later.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(paused);
}

void AudioModule::SetPlayerPaused(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPlayerPause(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    // The manager's update ends with the sound manager's.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

AudioClip* AudioModule::CreateClipFromWebRequest(WWW* request, bool stream, bool compressed, int audioType)
{
    return CreateAudioClipFromWebRequest(request, stream, compressed, audioType);
}

int GetAudioTypeFromExtension(const char* extension)
{
    static const struct
    {
        const char* extension;
        int type;
    } kTypes[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10}, {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    if (extension == nullptr)
        return 0;
    for (const auto& entry : kTypes)
        if (strcasecmp(extension, entry.extension) == 0)
            return entry.type;
    return 0;
}

bool AudioModule::IsAudioTypeSupported(const char* extension)
{
    const int type = GetAudioTypeFromExtension(extension);
    // A known extension can still be refused: "wav" gives 20 and is accepted, "ogg" gives 14 and
    // is not, and "txt" gives 0 and is not.
    return type != 0 && type != 14;
}

FMOD::DSP* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::NewCustomFilter(MonoBehaviour* behaviour)
{
    return QuarnNew<AudioCustomFilter>(kMemAudio, behaviour);
}

void AudioModule::DeleteCustomFilter(AudioCustomFilter* filter)
{
    // The label has to be the one NewCustomFilter allocated with.
    if (filter != nullptr)
        QuarnDelete(filter, kMemAudio);
}

FMOD::DSP* AudioModule::GetFilterDSP(AudioCustomFilter* filter) { return filter != nullptr ? filter->GetDSP() : nullptr; }

void AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp == nullptr)
        return;
    CheckKitResult(dsp->setBypass(bypass), "Runtime/Audio/AudioModule", __LINE__, "dsp->setBypass(bypass)");
    // The behaviour's filter units are the ones switched here: the mixer
    // thread's view of the behaviour follows the flag.
    void* userData = nullptr;
    // The cast is unchecked, so a unit passed here must carry an AudioCustomFilter or null as its
    // user data.
    if (dsp->getUserData(&userData) == FMOD::OK && userData != nullptr)
        static_cast<AudioCustomFilter*>(userData)->SetBehaviourActive(!bypass);
}

void AudioModule::ManagerAfterLoad(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AfterLoad(mode);
}

void RegisterModule_Audio()
{
    RegisterModuleCallbacks(&AudioModuleCallbacks::Empty, &AudioModuleCallbacks::Start, &AudioModuleCallbacks::Stop);
}

namespace AudioModuleCallbacks
{
void Start()
{
    // A second start keeps the module that is already registered.
    if (GetIAudio() == nullptr)
        SetIAudio(QuarnNew<AudioModule>(kMemAudio));
}

void Stop()
{
    IAudio* audio = GetIAudio();
    // The interface is cleared before the module is freed, so GetIAudio cannot hand out a dead
    // object.
    SetIAudio(nullptr);
    QuarnDelete(static_cast<AudioModule*>(audio), kMemAudio);
}

void Empty() {}
} // namespace AudioModuleCallbacks
