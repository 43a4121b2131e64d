// Natives of the audio classes, the managed members that call them, and
// their registration.
#include "scriptapi/audio/AudioBindings.h"
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <cmath>
#include <cstring>
#include <string>

namespace QE = QuarnEngine;
using EngineAudioClip = ::AudioClip;
using EngineAudioSource = ::AudioSource;

namespace
{
// A warning about the source named by the wrapper (0 without a native object).
void WarnAbout(QE::AudioSource* self, const char* message)
{
    // Reads the cached pointer instead of unwrapping with a raise, so that issuing a warning does
    // not itself throw for a wrapper that has lost its native object.
    Object* object = ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self));
    LogOutput(message, 0, "", 0, LogModeWarning, object != nullptr ? object->GetInstanceID() : 0, 0);
}

// Samples of the delay argument of Play count at this rate.
const double kLegacyDelayRate = 44100.0;
} // namespace

namespace icall
{
// UnwrapSelfOrRaise raises a managed exception instead of handing back null, which is why its
// result is dereferenced without a test here and in the natives below.
float AudioClip_get_length(QE::AudioClip* self) { return UnwrapSelfOrRaise<EngineAudioClip>(self)->GetLengthSeconds(); }
int32_t AudioClip_get_samples(QE::AudioClip* self)
{
    return int32_t(UnwrapSelfOrRaise<EngineAudioClip>(self)->GetSampleCount());
}

void AudioListener_set_volume(float value)
{
    // Without an audio manager the value is dropped: nothing is kept to be applied later, and the
    // script gets no error.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerVolume(value);
}

float AudioSource_get_volume(QE::AudioSource* self) { return UnwrapSelfOrRaise<EngineAudioSource>(self)->GetVolume(); }
void AudioSource_set_volume(QE::AudioSource* self, float value) { UnwrapSelfOrRaise<EngineAudioSource>(self)->SetVolume(value); }
float AudioSource_get_pitch(QE::AudioSource* self) { return UnwrapSelfOrRaise<EngineAudioSource>(self)->GetPitch(); }

void AudioSource_set_pitch(QE::AudioSource* self, float value)
{
    // Unwrapped before the value is looked at, so a wrapper without a native source raises even
    // when the pitch would have been ignored.
    EngineAudioSource* source = UnwrapSelfOrRaise<EngineAudioSource>(self);
    // NaN and both infinities leave the current pitch as it was and log a warning against this
    // source. Every finite value, zero and negative ones included, goes on to SetPitch unchanged.
    if (std::isnan(value))
    {
        WarnAbout(self, "Attempt to set pitch to NaN value from script ignored!");
        return;
    }
    if (std::isinf(value))
    {
        WarnAbout(self, "Attempt to set pitch to infinite value from script ignored!");
        return;
    }
    source->SetPitch(value);
}

void AudioSource_set_time(QE::AudioSource* self, float value) { UnwrapSelfOrRaise<EngineAudioSource>(self)->SetTimeSeconds(value); }
int32_t AudioSource_get_timeSamples(QE::AudioSource* self)
{
    return int32_t(UnwrapSelfOrRaise<EngineAudioSource>(self)->GetTimeSamples());
}
void AudioSource_set_timeSamples(QE::AudioSource* self, int32_t value)
{
    UnwrapSelfOrRaise<EngineAudioSource>(self)->SetTimeSamples(uint32_t(value));
}

QE::AudioClip* AudioSource_get_clip(QE::AudioSource* self)
{
    // Scripts hold wrappers, not engine objects, so the engine clip is turned into its managed
    // counterpart before it is returned.
    return WrapperOf<QE::AudioClip>(UnwrapSelfOrRaise<EngineAudioSource>(self)->GetClip());
}

void AudioSource_set_clip(QE::AudioSource* self, QE::AudioClip* value)
{
    EngineAudioSource* source = UnwrapSelfOrRaise<EngineAudioSource>(self);
    // The clip may be missing, unlike the source, so it is unwrapped without a raise. A null
    // result becomes instance ID 0, the null reference, and assigning it clears the source's clip.
    EngineAudioClip* clip = UnwrapOrNull<EngineAudioClip>(value);
    source->SetClip(PPtr<EngineAudioClip>(clip != nullptr ? clip->GetInstanceID() : 0));
}

void AudioSource_Play(QE::AudioSource* self, uint64_t delay)
{
    EngineAudioSource* source = UnwrapSelfOrRaise<EngineAudioSource>(self);
    // Zero is the ordinary case and starts at once, without the deprecation warning that any other
    // delay brings.
    if (delay == 0)
    {
        source->Play(0.0);
        return;
    }
    // The warning does not stop playback. The delay is converted to seconds at the fixed legacy
    // rate, whatever the clip's own rate: 22050 becomes 22050 / 44100 = 0.5, so Play receives
    // -0.5, and 88200 gives -2.0. Dropping the minus sign would change the meaning of the
    // argument, since only negative values are relative to now.
    WarnAbout(self, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // A delay from now: the source takes a negative delay as relative.
    source->Play(-(double(delay) * (1.0 / kLegacyDelayRate)));
}

void AudioSource_Stop(QE::AudioSource* self) { UnwrapSelfOrRaise<EngineAudioSource>(self)->Stop(true); }
int32_t AudioSource_get_isPlaying(QE::AudioSource* self)
{
    // Booleans cross the internal-call boundary as int32_t. ScriptingBool makes the conversion
    // here, and the managed member turns the result back with a comparison against 0.
    return ScriptingBool(UnwrapSelfOrRaise<EngineAudioSource>(self)->IsPlaying());
}

void AudioSource_PlayOneShot(QE::AudioSource* self, QE::AudioClip* clip, float volumeScale)
{
    // The source is unwrapped first, so a missing source raises even if the clip is null as well.
    // A clip that gives no engine object plays nothing and reports nothing.
    EngineAudioSource* source = UnwrapSelfOrRaise<EngineAudioSource>(self);
    if (EngineAudioClip* engineClip = UnwrapOrNull<EngineAudioClip>(clip))
        source->PlayOneShot(*engineClip, volumeScale);
}

int32_t AudioSource_get_loop(QE::AudioSource* self) { return ScriptingBool(UnwrapSelfOrRaise<EngineAudioSource>(self)->GetLoop()); }
// Any nonzero value counts as true, not just 1.
void AudioSource_set_loop(QE::AudioSource* self, int32_t value) { UnwrapSelfOrRaise<EngineAudioSource>(self)->SetLoop(value != 0); }
void AudioSource_set_playOnAwake(QE::AudioSource* self, int32_t value)
{
    UnwrapSelfOrRaise<EngineAudioSource>(self)->SetPlayOnAwake(value != 0);
}
void AudioSource_set_spatialBlend(QE::AudioSource* self, float value)
{
    UnwrapSelfOrRaise<EngineAudioSource>(self)->SetSpatialBlend(value);
}
void AudioSource_set_minDistance(QE::AudioSource* self, float value)
{
    UnwrapSelfOrRaise<EngineAudioSource>(self)->SetMinDistance(value);
}
void AudioSource_set_maxDistance(QE::AudioSource* self, float value)
{
    UnwrapSelfOrRaise<EngineAudioSource>(self)->SetMaxDistance(value);
}
void AudioSource_set_rolloffMode(QE::AudioSource* self, QE::AudioRolloffMode value)
{
    // The managed enum is handed over as its plain integer value, so the numbering of the managed
    // and engine modes has to agree.
    UnwrapSelfOrRaise<EngineAudioSource>(self)->SetRolloffMode(int(value));
}
} // namespace icall

namespace QuarnEngine
{
void AudioSampleReadCallback::Invoke(mrt::ArrayOf<float>* data)
{
    // The array is a reference type, so its object pointer is itself the argument. The value-type
    // callbacks below pass the address of their parameter instead; mixing up the two forms would
    // make the runtime read the wrong memory.
    void* args[1] = {data};
    mrt::InvokeDelegate(this, args);
}
void AudioSamplePositionCallback::Invoke(int32_t position)
{
    // The address of the parameter is valid only until this method returns, which is enough
    // because the delegate is invoked before then.
    void* args[1] = {&position};
    mrt::InvokeDelegate(this, args);
}
void AudioConfigurationChangeCallback::Invoke(bool deviceWasChanged)
{
    // Passed by address like the position above, since bool is a value type too.
    void* args[1] = {&deviceWasChanged};
    mrt::InvokeDelegate(this, args);
}

// The managed members from here on mostly forward to the native of the same name through
// QUARN_ICALL, passing this as self. Checks and conversions belong in the natives, so a change of
// behaviour is made there and not here.
float AudioClip::get_length() { return QUARN_ICALL(AudioClip_get_length)(this); }
int32_t AudioClip::get_samples() { return QUARN_ICALL(AudioClip_get_samples)(this); }
void AudioClip::InvokePCMReaderCallback_Internal(mrt::ArrayOf<float>* data)
{
    // A clip without a reader callback leaves the array untouched. Otherwise the callback receives
    // the same array object, so samples it writes are seen by the caller of this method.
    if (m_PCMReaderCallback != nullptr)
        m_PCMReaderCallback->Invoke(data);
}
void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    // The position callback is optional in the same way and is tested separately, so a clip may
    // have either callback without the other.
    if (m_PCMSetPositionCallback != nullptr)
        m_PCMSetPositionCallback->Invoke(position);
}

// A static member: the volume belongs to the one audio manager, so no self is passed.
void AudioListener::set_volume(float value) { QUARN_ICALL(AudioListener_set_volume)(value); }

float AudioSource::get_volume() { return QUARN_ICALL(AudioSource_get_volume)(this); }
void AudioSource::set_volume(float value) { QUARN_ICALL(AudioSource_set_volume)(this, value); }
float AudioSource::get_pitch() { return QUARN_ICALL(AudioSource_get_pitch)(this); }
void AudioSource::set_pitch(float value) { QUARN_ICALL(AudioSource_set_pitch)(this, value); }
void AudioSource::set_time(float value) { QUARN_ICALL(AudioSource_set_time)(this, value); }
int32_t AudioSource::get_timeSamples() { return QUARN_ICALL(AudioSource_get_timeSamples)(this); }
void AudioSource::set_timeSamples(int32_t value) { QUARN_ICALL(AudioSource_set_timeSamples)(this, value); }
AudioClip* AudioSource::get_clip() { return QUARN_ICALL(AudioSource_get_clip)(this); }
void AudioSource::set_clip(AudioClip* value) { QUARN_ICALL(AudioSource_set_clip)(this, value); }
void AudioSource::Play(uint64_t delay) { QUARN_ICALL(AudioSource_Play)(this, delay); }
void AudioSource::Stop() { QUARN_ICALL(AudioSource_Stop)(this); }
// The native returns an int32_t, and the comparison with 0 makes it a bool again. The setters of
// bool properties go the other way through ScriptingBool.
bool AudioSource::get_isPlaying() { return QUARN_ICALL(AudioSource_get_isPlaying)(this) != 0; }
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) { QUARN_ICALL(AudioSource_PlayOneShot)(this, clip, volumeScale); }
bool AudioSource::get_loop() { return QUARN_ICALL(AudioSource_get_loop)(this) != 0; }
void AudioSource::set_loop(bool value) { QUARN_ICALL(AudioSource_set_loop)(this, ScriptingBool(value)); }
void AudioSource::set_playOnAwake(bool value) { QUARN_ICALL(AudioSource_set_playOnAwake)(this, ScriptingBool(value)); }
void AudioSource::set_spatialBlend(float value) { QUARN_ICALL(AudioSource_set_spatialBlend)(this, value); }
void AudioSource::set_minDistance(float value) { QUARN_ICALL(AudioSource_set_minDistance)(this, value); }
void AudioSource::set_maxDistance(float value) { QUARN_ICALL(AudioSource_set_maxDistance)(this, value); }
void AudioSource::set_rolloffMode(AudioRolloffMode value) { QUARN_ICALL(AudioSource_set_rolloffMode)(this, value); }

namespace
{
// The event lives in the managed class's static storage, not in a C++ global. The add, remove and
// invoke methods all reach it through here and therefore share one delegate.
AudioSettingsStatics* GetAudioSettingsStatics()
{
    return mrt::StaticFields<AudioSettingsStatics>(mrt::GetClass<AudioSettings>());
}
// Flags for static property and event accessors. Instance accessors use kManagedSpecial alone;
// leaving out the static bit would describe a method that expects a this argument.
const uint16_t kStaticSpecial = kManagedSpecial | mrt::kMethodStatic;
const uint16_t kPublic = mrt::kMethodPublic | mrt::kMethodHideBySig;
} // namespace

void AudioSettings::add_OnAudioConfigurationChanged(AudioConfigurationChangeCallback* value)
{
    AudioSettingsStatics* s = GetAudioSettingsStatics();
    // Delegates are immutable, so combining yields a new delegate that has to be stored back or
    // the subscription is lost. With no subscriber yet the field is null and the result is simply
    // the given callback.
    s->OnAudioConfigurationChanged =
        static_cast<AudioConfigurationChangeCallback*>(mrt::DelegateCombine(s->OnAudioConfigurationChanged, value));
}

void AudioSettings::remove_OnAudioConfigurationChanged(AudioConfigurationChangeCallback* value)
{
    AudioSettingsStatics* s = GetAudioSettingsStatics();
    // Removing also yields a result to be stored. Taking away the last subscriber leaves null, the
    // state that the invoke method tests for, and removing a callback that was not subscribed
    // changes nothing.
    s->OnAudioConfigurationChanged =
        static_cast<AudioConfigurationChangeCallback*>(mrt::DelegateRemove(s->OnAudioConfigurationChanged, value));
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The field is read once into a local, so the delegate that was tested is also the one
    // invoked, even if a subscriber removes itself during the call.
    if (AudioConfigurationChangeCallback* event = GetAudioSettingsStatics()->OnAudioConfigurationChanged)
        event->Invoke(deviceWasChanged);
}

// Makes a native copy that owns its name: the caller has to release it with
// FreeWebCamDeviceNative. A null managed name stays null, while an empty one becomes an allocated
// empty string, so the two can still be told apart.
WebCamDeviceNative WebCamDeviceToNative(const WebCamDevice& device)
{
    WebCamDeviceNative native{nullptr, device.m_Flags};
    if (device.m_Name != nullptr)
    {
        const std::string name = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(device.m_Name));
        // One byte more than the length, for the terminator: a name of 3 bytes takes 4. The copy
        // below uses the same size and so brings the terminator along from c_str.
        native.name = static_cast<char*>(QUARN_MALLOC(kMemString, name.size() + 1));
        std::memcpy(native.name, name.c_str(), name.size() + 1);
    }
    return native;
}

// The opposite direction creates a new managed string and leaves the native name alone, so the
// caller still has to free the native struct afterwards. A null name stays null here too.
WebCamDevice WebCamDeviceFromNative(const WebCamDeviceNative& device)
{
    WebCamDevice managed;
    managed.m_Name = device.name != nullptr ? mrt::StringNew(device.name) : nullptr;
    managed.m_Flags = device.flags;
    return managed;
}

void FreeWebCamDeviceNative(WebCamDeviceNative& device)
{
    // Uses the same memory label as the allocation in WebCamDeviceToNative. The pointer is cleared
    // afterwards, so the struct does not keep the address of freed memory and a repeated call
    // passes null.
    QUARN_FREE(kMemString, device.name);
    device.name = nullptr;
}

MRT_VALUETYPE(WebCamDevice, kQuarnEngineImage, "QuarnEngine", "WebCamDevice")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // The fields are registered under their managed names with pointers to the C++ members, so a
    // renamed or retyped member has to be changed here as well.
    c.Field("m_Name", &WebCamDevice::m_Name, mrt::kFieldPrivate);
    c.Field("m_Flags", &WebCamDevice::m_Flags, mrt::kFieldPrivate);
    c.Method<&WebCamDevice::get_name>("get_name", kManagedSpecial);
    c.Method<&WebCamDevice::get_isFrontFacing>("get_isFrontFacing", kManagedSpecial);
}

MRT_CLASS(AudioSampleReadCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine", "AudioSampleReadCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&AudioSampleReadCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    // The signature repeats the parameters of Invoke, because asynchronous calls take the same
    // arguments. If Invoke changes, this has to change with it; the same holds for the two
    // delegates below.
    mrt::RegisterAsyncInvoke<void(mrt::ArrayOf<float>*)>(c);
}

MRT_CLASS(AudioSamplePositionCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "AudioSamplePositionCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&AudioSamplePositionCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(int32_t)>(c);
}

MRT_CLASS(AudioConfigurationChangeCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "AudioConfigurationChangeCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&AudioConfigurationChangeCallback::Invoke>("Invoke",
                                                        mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(bool)>(c);
}

// The body is empty: the type is registered without any further entries for its values.
MRT_ENUM(AudioRolloffMode, kQuarnEngineImage, "QuarnEngine", "AudioRolloffMode") {}

MRT_CLASS(AudioClip, Object, kQuarnEngineImage, "QuarnEngine", "AudioClip")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // These two fields are what the InvokePCM methods read, and each stays null for a clip without
    // that callback.
    c.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, mrt::kFieldPrivate);
    c.Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, mrt::kFieldPrivate);
    c.Method<&AudioClip::get_length>("get_length", kManagedSpecial);
    c.Method<&AudioClip::get_samples>("get_samples", kManagedSpecial);
    c.Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal",
                                                           mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal",
                                                                mrt::kMethodPrivate | mrt::kMethodHideBySig);
}

MRT_CLASS(AudioListener, Behaviour, kQuarnEngineImage, "QuarnEngine", "AudioListener")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // Needs the static flags because set_volume has no instance argument.
    c.Method<&AudioListener::set_volume>("set_volume", kStaticSpecial);
}

MRT_CLASS(AudioSource, Behaviour, kQuarnEngineImage, "QuarnEngine", "AudioSource")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&AudioSource::get_volume>("get_volume", kManagedSpecial);
    c.Method<&AudioSource::set_volume>("set_volume", kManagedSpecial);
    c.Method<&AudioSource::get_pitch>("get_pitch", kManagedSpecial);
    c.Method<&AudioSource::set_pitch>("set_pitch", kManagedSpecial);
    c.Method<&AudioSource::set_time>("set_time", kManagedSpecial);
    c.Method<&AudioSource::get_timeSamples>("get_timeSamples", kManagedSpecial);
    c.Method<&AudioSource::set_timeSamples>("set_timeSamples", kManagedSpecial);
    c.Method<&AudioSource::get_clip>("get_clip", kManagedSpecial);
    c.Method<&AudioSource::set_clip>("set_clip", kManagedSpecial);
    // The cast spells out the exact signature, which a template argument needs when a member
    // function is overloaded. It binds the form that takes the delay; managed code sees an
    // ordinary public method, not an accessor.
    c.Method<static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play)>("Play", kPublic);
    c.Method<&AudioSource::Stop>("Stop", kPublic);
    c.Method<&AudioSource::get_isPlaying>("get_isPlaying", kManagedSpecial);
    // Selects the form with an explicit volume scale in the same way.
    c.Method<static_cast<void (AudioSource::*)(AudioClip*, float)>(&AudioSource::PlayOneShot)>("PlayOneShot", kPublic);
    c.Method<&AudioSource::get_loop>("get_loop", kManagedSpecial);
    c.Method<&AudioSource::set_loop>("set_loop", kManagedSpecial);
    c.Method<&AudioSource::set_playOnAwake>("set_playOnAwake", kManagedSpecial);
    c.Method<&AudioSource::set_spatialBlend>("set_spatialBlend", kManagedSpecial);
    c.Method<&AudioSource::set_minDistance>("set_minDistance", kManagedSpecial);
    c.Method<&AudioSource::set_maxDistance>("set_maxDistance", kManagedSpecial);
    c.Method<&AudioSource::set_rolloffMode>("set_rolloffMode", kManagedSpecial);
}

MRT_CLASS(AudioSettings, mrt::Object, kQuarnEngineImage, "QuarnEngine", "AudioSettings")
{
    // Abstract together with sealed is how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed | mrt::kTypeAttrAbstract);
    // Registers the storage that GetAudioSettingsStatics returns. The field is private, so scripts
    // subscribe through the add and remove accessors.
    c.StaticField("OnAudioConfigurationChanged", &AudioSettingsStatics::OnAudioConfigurationChanged, mrt::kFieldPrivate);
    c.Method<&AudioSettings::add_OnAudioConfigurationChanged>("add_OnAudioConfigurationChanged", kStaticSpecial);
    c.Method<&AudioSettings::remove_OnAudioConfigurationChanged>("remove_OnAudioConfigurationChanged", kStaticSpecial);
    // Public and static but without the accessor flags, because this is a plain method that raises
    // the event.
    c.Method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged",
                                                                mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

// The list macro applies the registration macro to its entries, so a new native is registered by
// adding it to the list, with no change here.
void RegisterAudioInternalCalls() { QUARN_AUDIO_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
