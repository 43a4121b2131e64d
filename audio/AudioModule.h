#pragma once
#include "core/utility/ModuleInterfaces.h"

// The audio module's face to the core. The pauses and the updates go to the
// audio manager (the frame update then to the sound manager when there is
// one); the five video-texture hooks walk the process's video-texture list,
// to which nothing is ever added, so they do nothing. Clips from web
// requests read the request's bytes; the script behaviours make, find,
// switch and delete their audio filters here.
class AudioModule : public IAudio
{
public:
    void SetListenerPaused(bool paused) override;
    void SetPlayerPaused(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void VideoTexturesAtQuit() override {}
    void VideoTexturesAfterScripts() override {}
    void VideoTexturesBeforeLevelChange() override {}
    void VideoTexturesHook7() override {}
    void VideoTexturesHook8() override {}
    AudioClip* CreateClipFromWebRequest(WWW* request, bool stream, bool compressed, int audioType) override;
    bool IsAudioTypeSupported(const char* extension) override;
    FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* NewCustomFilter(MonoBehaviour* behaviour) override;
    void DeleteCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    void ManagerAfterLoad(int mode) override;
};

// The kit's sound type of a file extension (compared without regard to ASCII
// case): "ogg" 14, "mp2" and "mp3" 13, "wav" 20, "it" 10, "xm" 21, "s3m" 17,
// "mod" 12, anything else 0.
int GetAudioTypeFromExtension(const char* extension);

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
