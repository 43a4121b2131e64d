#include "audio/AudioModule.h"
#include "audio/AudioManager.h"
#include "core/memory/MemoryMacros.h"
#include "shell/player/ModuleInterfaces.h"

void AudioModule::SetPause(bool paused)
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
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void RegisterModule_Audio()
{
    RegisterModuleCallbacks(&AudioModuleCallbacks::Empty, &AudioModuleCallbacks::Start, &AudioModuleCallbacks::Stop);
}

namespace AudioModuleCallbacks
{
void Start()
{
    if (GetIAudio() == nullptr)
        SetIAudio(QuarnNew<AudioModule>(kMemAudio));
}

void Stop()
{
    IAudio* audio = GetIAudio();
    SetIAudio(nullptr);
    QuarnDelete(static_cast<AudioModule*>(audio), kMemAudio);
}

void Empty() {}
} // namespace AudioModuleCallbacks
