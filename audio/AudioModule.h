#pragma once
#include "core/utility/ModuleInterfaces.h"

// The audio module's face to the core: the pause, the fixed-step and frame
// updates go to the audio manager; the three audio-component passes walk the
// process's video-texture list, to which nothing is ever added, so they do
// nothing.
class AudioModule : public IAudio
{
public:
    void SetPause(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void ProcessAudioComponentsAtQuit() override {}
    void ProcessAudioComponentsAfterScripts() override {}
    void ProcessAudioComponentsBeforeLevelChange() override {}
};

// Puts the module's start (allocates the module, label "Audio", and
// registers it with SetIAudio) and stop (frees it, SetIAudio(null)) into the
// module callback table.
void RegisterModule_Audio();

namespace AudioModuleCallbacks
{
void Start();
void Stop();
void Empty();
} // namespace AudioModuleCallbacks
