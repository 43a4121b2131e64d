/*
 * Declares the script-facing audio classes and the native functions behind them. A script call
 * lands on a wrapper method such as AudioSource::set_volume, whose counterpart in icall takes the
 * wrapper object as an explicit first argument. AudioSource and AudioListener declare no data, so
 * their state is reached through those calls, while AudioClip and AudioSettingsStatics hold the
 * delegates that carry calls the other way, from the engine into scripts. A new native needs three
 * matching pieces here: the wrapper, the icall declaration and an entry in the list.
 */
#pragma once
// QuarnEngine.AudioClip, AudioListener, AudioSource and AudioSettings over
// the engine's audio classes. One list gives both the full managed names the
// wrappers resolve and the registrations of the natives.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
// Script callbacks of a clip that generates its samples.
struct AudioSampleReadCallback : mrt::MulticastDelegate
{
    void Invoke(mrt::ArrayOf<float>* data);
};
struct AudioSamplePositionCallback : mrt::MulticastDelegate
{
    void Invoke(int32_t position);
};
struct AudioConfigurationChangeCallback : mrt::MulticastDelegate
{
    void Invoke(bool deviceWasChanged);
};

// The fixed int32_t base lets a value cross the native boundary as a plain 32-bit integer. The
// numbers are part of the interface: renumbering an entry would change the meaning of values
// already compiled into scripts.
enum class AudioRolloffMode : int32_t
{
    Logarithmic = 0,
    Linear = 1,
    Custom = 2,
};

struct AudioClip : Object
{
    AudioSampleReadCallback* m_PCMReaderCallback;
    AudioSamplePositionCallback* m_PCMSetPositionCallback;

    float get_length();
    int32_t get_samples();
    // The managed ends of the clip's sample callbacks: each calls its
    // callback when one is set.
    void InvokePCMReaderCallback_Internal(mrt::ArrayOf<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

struct AudioListener : Behaviour
{
    // The audio manager's listener volume.
    static void set_volume(float value);
};

struct AudioSource : Behaviour
{
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    void set_time(float value);
    int32_t get_timeSamples();
    void set_timeSamples(int32_t value);
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    // A delay in samples at 44100 Hz; a non-zero one is deprecated.
    void Play(uint64_t delay);
    // The short overloads of Play and PlayOneShot are completed here in the header and end in the
    // full forms, so the list needs just one native for each.
    void Play() { Play(0); }
    void Stop();
    bool get_isPlaying();
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShot(AudioClip* clip) { PlayOneShot(clip, 1.0f); }
    bool get_loop();
    void set_loop(bool value);
    void set_playOnAwake(bool value);
    void set_spatialBlend(float value);
    void set_minDistance(float value);
    void set_maxDistance(float value);
    void set_rolloffMode(AudioRolloffMode value);
};

// A camera of the device (kept beside the audio API): its name and a flags
// word whose bit 0 marks a front-facing camera.
struct WebCamDevice
{
    // Both fields are plain data read without an internal call, and their order is repeated in
    // WebCamDeviceNative.
    mrt::String* m_Name;
    int32_t m_Flags;

    mrt::String* get_name() { return m_Name; }
    // Only bit 0 is tested, so other bits do not disturb the answer: flags of 3 give 3 & 1 = 1 and
    // true, flags of 2 give 0 and false.
    bool get_isFrontFacing() { return (m_Flags & 1) != 0; }
};

// The native form of a WebCamDevice: the name as a UTF-8 string (null for a
// null name), the flags unchanged.
struct WebCamDeviceNative
{
    // Owned by whoever called WebCamDeviceToNative and to be freed once. Copying the struct copies
    // just the pointer, not the text.
    char* name;
    int32_t flags;
};
// Marshals to the native form (the name allocated; FreeWebCamDeviceNative
// frees it) and back.
WebCamDeviceNative WebCamDeviceToNative(const WebCamDevice& device);
// Takes the native form by const reference, so the caller still has the name to free afterwards.
WebCamDevice WebCamDeviceFromNative(const WebCamDeviceNative& device);
void FreeWebCamDeviceNative(WebCamDeviceNative& device);

struct AudioSettingsStatics
{
    // Static storage of the class: one slot for all scripts, not one per AudioSettings object.
    // Being multicast, the delegate in it can hold several subscribers.
    AudioConfigurationChangeCallback* OnAudioConfigurationChanged;
};

struct AudioSettings : mrt::Object
{
    static void add_OnAudioConfigurationChanged(AudioConfigurationChangeCallback* value);
    static void remove_OnAudioConfigurationChanged(AudioConfigurationChangeCallback* value);
    // Called by the engine by name when the output configuration changed.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};
} // namespace QuarnEngine

// Each entry pairs a native's name, which is also the name of a function in icall, with the
// managed signature that serves as its key. Parameter types are written with their full .NET names
// and no space after a comma, as in PlayOneShot(QuarnEngine.AudioClip,System.Single), and the
// instance itself is not listed. A parameter changed in a wrapper has to be changed here as well.
#define QUARN_AUDIO_INTERNAL_CALLS(X)                                                                                  \
    X(AudioClip_get_length, "QuarnEngine.AudioClip::get_length()")                                                     \
    X(AudioClip_get_samples, "QuarnEngine.AudioClip::get_samples()")                                                   \
    X(AudioListener_set_volume, "QuarnEngine.AudioListener::set_volume(System.Single)")                                \
    X(AudioSource_get_volume, "QuarnEngine.AudioSource::get_volume()")                                                 \
    X(AudioSource_set_volume, "QuarnEngine.AudioSource::set_volume(System.Single)")                                    \
    X(AudioSource_get_pitch, "QuarnEngine.AudioSource::get_pitch()")                                                   \
    X(AudioSource_set_pitch, "QuarnEngine.AudioSource::set_pitch(System.Single)")                                      \
    X(AudioSource_set_time, "QuarnEngine.AudioSource::set_time(System.Single)")                                        \
    X(AudioSource_get_timeSamples, "QuarnEngine.AudioSource::get_timeSamples()")                                       \
    X(AudioSource_set_timeSamples, "QuarnEngine.AudioSource::set_timeSamples(System.Int32)")                           \
    X(AudioSource_get_clip, "QuarnEngine.AudioSource::get_clip()")                                                     \
    X(AudioSource_set_clip, "QuarnEngine.AudioSource::set_clip(QuarnEngine.AudioClip)")                                \
    X(AudioSource_Play, "QuarnEngine.AudioSource::Play(System.UInt64)")                                                \
    X(AudioSource_Stop, "QuarnEngine.AudioSource::Stop()")                                                             \
    X(AudioSource_get_isPlaying, "QuarnEngine.AudioSource::get_isPlaying()")                                           \
    X(AudioSource_PlayOneShot, "QuarnEngine.AudioSource::PlayOneShot(QuarnEngine.AudioClip,System.Single)")            \
    X(AudioSource_get_loop, "QuarnEngine.AudioSource::get_loop()")                                                     \
    X(AudioSource_set_loop, "QuarnEngine.AudioSource::set_loop(System.Boolean)")                                       \
    X(AudioSource_set_playOnAwake, "QuarnEngine.AudioSource::set_playOnAwake(System.Boolean)")                         \
    X(AudioSource_set_spatialBlend, "QuarnEngine.AudioSource::set_spatialBlend(System.Single)")                        \
    X(AudioSource_set_minDistance, "QuarnEngine.AudioSource::set_minDistance(System.Single)")                          \
    X(AudioSource_set_maxDistance, "QuarnEngine.AudioSource::set_maxDistance(System.Single)")                          \
    X(AudioSource_set_rolloffMode, "QuarnEngine.AudioSource::set_rolloffMode(QuarnEngine.AudioRolloffMode)")

namespace icall
{
float AudioClip_get_length(QuarnEngine::AudioClip* self);
int32_t AudioClip_get_samples(QuarnEngine::AudioClip* self);
void AudioListener_set_volume(float value);
float AudioSource_get_volume(QuarnEngine::AudioSource* self);
void AudioSource_set_volume(QuarnEngine::AudioSource* self, float value);
float AudioSource_get_pitch(QuarnEngine::AudioSource* self);
void AudioSource_set_pitch(QuarnEngine::AudioSource* self, float value);
void AudioSource_set_time(QuarnEngine::AudioSource* self, float value);
int32_t AudioSource_get_timeSamples(QuarnEngine::AudioSource* self);
void AudioSource_set_timeSamples(QuarnEngine::AudioSource* self, int32_t value);
QuarnEngine::AudioClip* AudioSource_get_clip(QuarnEngine::AudioSource* self);
void AudioSource_set_clip(QuarnEngine::AudioSource* self, QuarnEngine::AudioClip* value);
// The delay keeps the unit described at AudioSource::Play: 22050 samples at 44100 Hz is half a
// second.
void AudioSource_Play(QuarnEngine::AudioSource* self, uint64_t delay);
void AudioSource_Stop(QuarnEngine::AudioSource* self);
// Booleans cross the boundary as int32_t, here and in the loop and playOnAwake calls, while the
// wrappers show bool. The fixed width avoids depending on the size of bool.
int32_t AudioSource_get_isPlaying(QuarnEngine::AudioSource* self);
void AudioSource_PlayOneShot(QuarnEngine::AudioSource* self, QuarnEngine::AudioClip* clip, float volumeScale);
int32_t AudioSource_get_loop(QuarnEngine::AudioSource* self);
void AudioSource_set_loop(QuarnEngine::AudioSource* self, int32_t value);
void AudioSource_set_playOnAwake(QuarnEngine::AudioSource* self, int32_t value);
void AudioSource_set_spatialBlend(QuarnEngine::AudioSource* self, float value);
void AudioSource_set_minDistance(QuarnEngine::AudioSource* self, float value);
void AudioSource_set_maxDistance(QuarnEngine::AudioSource* self, float value);
void AudioSource_set_rolloffMode(QuarnEngine::AudioSource* self, QuarnEngine::AudioRolloffMode value);
} // namespace icall

// Runs the list through the slot macro, so a file that includes this header sees a slot for each
// entry.
QUARN_AUDIO_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterAudioInternalCalls();
