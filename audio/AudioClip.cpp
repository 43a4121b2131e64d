#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioModule.h"
#include "audio/sound/SoundManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "core/utility/PathNameUtility.h"
#include "scene/ClassRegistry.h"
#include "net/WWW.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PersistentManager.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

// Stored form after the NamedObject part ("m_Name"), for every back end:
// "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample" (ints),
// "m_Length" (float), "m_IsTrackerFormat" (bool, align), "m_SubsoundIndex"
// (int), "m_PreloadAudioData", "m_LoadInBackground", "m_Legacy3D" (bools,
// align), "m_Resource" (StreamedResource), "m_CompressionFormat" (int). No
// meta flags, no version.
QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioClip)

namespace
{
const char kClipFile[] = "Runtime/Audio/AudioClip.cpp";

bool AudioIsOff()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

void LogWithInstance(int mode, int instanceID, const char* message)
{
    LogOutput(message, 0, "", 0, mode, instanceID, 0);
}

// The web clips' queues are guarded by one lock of all clips.
Mutex& ClipQueueLock()
{
    static Mutex lock;
    return lock;
}
} // namespace

// ---------------------------------------------------------------- SampleClip

SampleClip::~SampleClip() { m_ModifiedClipNode.RemoveFromList(); }

void SampleClip::ReleaseBeforeDelete()
{
    m_ModifiedClipNode.RemoveFromList();
    Super::ReleaseBeforeDelete();
}

int SampleClip::GetLoadState() const
{
    if (AudioIsOff())
        return 0;
    return m_Sound.GetLoadState();
}

// ---------------------------------------------------------------- AudioClip

AudioClip::~AudioClip()
{
    if (m_StreamData != nullptr)
    {
        DetachWebRequest();
        delete m_StreamData;
        m_StreamData = nullptr;
    }
}

void AudioClip::ReleaseBeforeDelete()
{
    m_Sound.Release();
    DetachWebRequest();
    m_ModifiedClipNode.RemoveFromList();
    Super::ReleaseBeforeDelete();
}

void AudioClip::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if ((loadMode & 0x20) != 0)
        return;
    CreateSound();
}

uint32_t AudioClip::GetSampleCount() const
{
    if (m_StreamData != nullptr && !AudioIsOff())
        return m_Sound.GetLengthPCM();
    const float samples = m_Length * float(m_Frequency);
    // Lengths that do not fit (negative, NaN, past 32 bits) count no samples.
    if (!(samples >= 0.0f) || samples >= 4294967296.0f)
        return 0;
    return uint32_t(samples);
}

float AudioClip::GetLengthSeconds() const
{
    if (m_StreamData != nullptr && !AudioIsOff())
        return m_Sound.GetLengthMS() * 0.001f;
    return m_Length;
}

uint32_t AudioClip::GetFrequency() const
{
    if (m_StreamData != nullptr && !AudioIsOff())
    {
        const float frequency = m_Sound.GetFrequency();
        return frequency > 0.0f && frequency < 4294967296.0f ? uint32_t(frequency) : 0u;
    }
    return uint32_t(m_Frequency);
}

bool AudioClip::CreateSound()
{
    if (AudioIsOff())
        return false;
    m_Sound.Release();
    if (m_StreamData != nullptr && m_StreamData->externalData)
        m_Sound = CreateWebSound();
    else
        OpenResource();
    return !m_Sound.IsNull();
}

void AudioClip::OpenResource()
{
    if (AudioIsOff() || (!m_PreloadAudioData && !m_LoadedOnDemand) || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManagerPtr();
    if (manager == nullptr)
        return;
    FMOD::MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5) ? (FMOD::HARDWARE | FMOD::_3D | FMOD::LOOP_NORMAL)
                                                                             : (FMOD::SOFTWARE | FMOD::_3D | FMOD::LOOP_NORMAL);
    uint32_t flags = 0;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD::ACCURATETIME;
        flags = m_LoadType == 1 ? kSoundFlagInstancePerChannel : 0u;
        if (m_LoadInBackground)
            LogWithInstance(LogModeError, GetInstanceID(),
                            "At present background loading of tracked music files is not supported and will "
                            "therefore block the system. Consider changing the load type of the AudioClip such that it "
                            "is loaded when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= FMOD::NONBLOCKING;
    int loadType = m_LoadType;
    if (m_Channels >= 3 && m_LoadType == 1 && m_CompressionFormat != 0)
        loadType = 2;
    switch (loadType)
    {
    case 0:
        mode |= FMOD::CREATESAMPLE;
        break;
    case 1:
        mode |= FMOD::CREATECOMPRESSEDSAMPLE;
        break;
    case 2:
        mode |= FMOD::CREATESTREAM;
        flags = kSoundFlagInstancePerChannel;
        break;
    default:
        return;
    }
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, mode, flags, PPtr<SampleClip>(this), false);
}

bool AudioClip::LoadAudioData()
{
    if (AudioIsOff())
        return true;
    if (m_LoadedOnDemand || m_PreloadAudioData)
        return false;
    m_LoadedOnDemand = true;
    OpenResource();
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (AudioIsOff())
        return true;
    if (m_PreloadAudioData)
    {
        LogWithInstance(LogModeError, GetInstanceID(),
                        "Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
        return false;
    }
    if (!m_LoadedOnDemand)
        return false;
    if (!m_Sound.IsNull())
    {
        const int state = m_Sound.GetLoadState();
        if (state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
            LogWithInstance(LogModeWarning, GetInstanceID(),
                            "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                            "lot, some scripts may be doing too many dynamic load/unload operations which will "
                            "negatively affect performance.");
    }
    m_LoadedOnDemand = false;
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->UnloadDynamicClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (AudioIsOff())
        return SoundChannel();
    if (m_Sound.IsNull())
        OpenResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (!channel.IsNull() && startTime != 0)
        CheckKitResult(channel.setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, uint32_t(startTime >> 32), uint32_t(startTime)),
                       kClipFile, __LINE__,
                       "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Quarn_HiWord(startTime), "
                       "Quarn_LoWord(startTime))");
    return channel;
}

void AudioClip::ReloadFromDisk()
{
    m_ModifiedClipNode.RemoveFromList();
    if (PersistentManager* persistent = GetPersistentManager())
        persistent->ReloadFromDisk(this);
}

// ---------------------------------------------------------------- web requests

namespace
{
// What one kit file of a web clip reads: the request, the read position and
// the total size estimated when it was opened. The file holds its own
// reference on the request: the kit may still read from a stream thread
// after the clip has let go (a disposed sound is freed at a later update).
struct WebReader
{
    WWW* request;
    uint32_t position;
    uint32_t total;
};

// The total a download will have: received / progress. A progress that is
// not a positive finite number leaves the total unknown; the received count
// stands for it then.
uint32_t EstimatedTotal(uint32_t received, float progress)
{
    if (!(progress > 0.0f) || !std::isfinite(progress))
        return received;
    const double total = (1.0 / double(progress)) * double(received);
    return total >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(total);
}

FMOD::RESULT WebOpen(const char*, int, unsigned int* filesize, void** handle, void** userdata)
{
    WWW* request = userdata != nullptr ? static_cast<WWW*>(*userdata) : nullptr;
    if (request == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    request->LockPartialData();
    const int size = request->GetPartialSize();
    const float progress = request->GetProgress();
    request->UnlockPartialData();
    if (size <= 0)
        return FMOD::ERR_NOTREADY;
    WebReader* reader = QuarnNew<WebReader>(kMemAudio);
    if (reader == nullptr)
        return FMOD::ERR_MEMORY;
    request->Retain();
    reader->request = request;
    reader->position = 0;
    reader->total = EstimatedTotal(uint32_t(size), progress);
    *filesize = reader->total;
    *userdata = reader;
    *handle = request;
    return FMOD::OK;
}

FMOD::RESULT WebClose(void* handle, void* userdata)
{
    if (handle == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    WebReader* reader = static_cast<WebReader*>(userdata);
    if (reader != nullptr && reader->request != nullptr)
        reader->request->Release();
    QuarnDelete(reader, kMemAudio);
    return FMOD::OK;
}

FMOD::RESULT WebRead(void* handle, void* buffer, unsigned int count, unsigned int* bytesRead, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    WebReader* reader = static_cast<WebReader*>(userdata);
    WWW* request = reader->request;
    request->LockPartialData();
    const int size = request->GetPartialSize();
    const uint32_t received = size > 0 ? uint32_t(size) : 0u;
    // Nothing received at the position yet while the download goes on: not
    // ready (the kit reads again later), rather than the end of the data.
    const bool downloading = request->GetProgress() != 1.0f;
    if (received < reader->position || (received == reader->position && count > 0 && downloading))
    {
        request->UnlockPartialData();
        return FMOD::ERR_NOTREADY;
    }
    const uint32_t n = std::min(received - reader->position, count);
    if (n > 0)
        std::memcpy(buffer, request->GetPartialData() + reader->position, n);
    request->UnlockPartialData();
    reader->position += n;
    *bytesRead = n;
    return n < count ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT WebSeek(void* handle, unsigned int position, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    WebReader* reader = static_cast<WebReader*>(userdata);
    WWW* request = reader->request;
    request->LockPartialData();
    const int size = request->GetPartialSize();
    request->UnlockPartialData();
    const uint32_t received = size > 0 ? uint32_t(size) : 0u;
    if (position > received || position > reader->total)
        return FMOD::ERR_FILE_COULDNOTSEEK;
    reader->position = position;
    return FMOD::OK;
}

bool IsTrackerType(int type) { return type == 10 || type == 12 || type == 17 || type == 21; }
} // namespace

// The reader callbacks, for tests.
namespace audioclipweb
{
FMOD::FILE_OPENCALLBACK OpenCallback() { return &WebOpen; }
FMOD::FILE_CLOSECALLBACK CloseCallback() { return &WebClose; }
FMOD::FILE_READCALLBACK ReadCallback() { return &WebRead; }
FMOD::FILE_SEEKCALLBACK SeekCallback() { return &WebSeek; }
} // namespace audioclipweb

bool AudioClip::AttachWebRequest(WWW* request, bool stream, bool compressed, int audioType)
{
    if (request == nullptr)
        return false;
    if (m_StreamData == nullptr)
        m_StreamData = new AudioClipStreamData;
    std::string extension = GetPathNameExtension(request->GetURL());
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (audioType == 0)
        audioType = GetAudioTypeFromExtension(extension.c_str());
    m_StreamData->audioType = audioType;
    if (audioType == 0)
    {
        char message[1200];
        std::snprintf(message, sizeof(message),
                      "Unable to determine the audio type from the URL (%s) . Please specify the type.",
                      request->GetURL().c_str());
        LogWithInstance(LogModeError, GetInstanceID(), message);
        return false;
    }
    if (stream && IsTrackerType(audioType))
    {
        LogWithInstance(LogModeError, GetInstanceID(),
                        "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
        return false;
    }
    if (audioType == 14)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Streaming of '%s' on this platform is not supported",
                      extension.c_str());
        LogWithInstance(LogModeError, GetInstanceID(), message);
        return false;
    }
    m_StreamData->request = request;
    request->SetAudioClip(this);
    request->Retain();
    m_StreamData->externalData = true;
    m_StreamData->stream = stream;
    m_StreamData->compressed = compressed;
    {
        Mutex::AutoLock guard(ClipQueueLock());
        m_StreamData->queue.reserve(65536);
    }
    CreateSound();
    return true;
}

void AudioClip::DetachWebRequest()
{
    if (m_StreamData == nullptr || m_StreamData->request == nullptr)
        return;
    WWW* request = m_StreamData->request;
    m_StreamData->request = nullptr;
    if (request->GetAudioClip() == this)
        request->SetAudioClip(nullptr);
    request->Release();
}

SoundHandle AudioClip::CreateWebSound()
{
    AudioClipStreamData& data = *m_StreamData;
    WWW* request = data.request;
    SoundManager* manager = GetSoundManagerPtr();
    if (request == nullptr || manager == nullptr)
        return SoundHandle();
    if (!data.stream && request->GetProgress() != 1.0f)
        return SoundHandle();
    FMOD::MODE mode = data.audioType == 13 ? (FMOD::MPEGSEARCH | FMOD::SOFTWARE | FMOD::_3D | FMOD::LOOP_NORMAL)
                                           : (FMOD::IGNORETAGS | FMOD::SOFTWARE | FMOD::_3D | FMOD::LOOP_NORMAL);
    mode |= data.stream ? FMOD::CREATESTREAM : (data.compressed ? FMOD::CREATECOMPRESSEDSAMPLE : FMOD::CREATESAMPLE);
    if (data.audioType == 16)
        mode |= FMOD::OPENRAW;
    FMOD::CREATESOUNDEXINFO exinfo;
    exinfo.cbsize = int(sizeof(FMOD::CREATESOUNDEXINFO));
    exinfo.numchannels = m_Channels;
    exinfo.defaultfrequency = m_Frequency;
    exinfo.format = FMOD::SOUND_FORMAT(data.soundFormat);
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = FMOD::SOUND_TYPE(data.audioType);
    exinfo.useropen = &WebOpen;
    exinfo.userclose = &WebClose;
    exinfo.userread = &WebRead;
    exinfo.userseek = &WebSeek;
    exinfo.userdata = request;
    AudioManager& audio = GetAudioManager();
    FMOD::System* system = audio.GetFMODSystem();
    FMOD::Sound* sound = nullptr;
    const FMOD::RESULT result = system != nullptr ? system->createSound(request->GetURL().c_str(), mode, &exinfo, &sound)
                                                  : FMOD::RESULT(FMOD::ERR_UNINITIALIZED);
    if (result != FMOD::OK)
    {
        audio.SetLastError(FMOD::ErrorString(result), result);
        return SoundHandle();
    }
    sound->setMode(FMOD::LOOP_OFF);
    return manager->GetHandleFromFMODSound(sound, 0, PPtr<SampleClip>(this));
}

AudioClip* CreateAudioClipFromWebRequest(WWW* request, bool stream, bool compressed, int audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(ProduceObject(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->m_StreamData = new AudioClipStreamData;
    clip->ResetToDefaults();
    if (!clip->AttachWebRequest(request, stream, compressed, audioType))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}
