/*
 * Runs the FMOD system that the audio classes share, from start-up through each frame to shutdown.
 * AfterLoad brings the stored settings into range, then starts the kit through InitFMOD and
 * InitOutputDevice, or rebuilds it through ResetFMOD when a start-up setting changed. Update walks
 * the linked lists of mixers, scheduled sources, listeners, active sources and reverb zones, then
 * lets the kit and the sound manager do their frame. The kit's device callback only sets flags;
 * Update acts on them afterwards, so a rebuild does not run inside the kit's own update. CloseFMOD
 * takes everything off the kit but keeps the system object, which ReleaseSystem frees. A null
 * m_FMODSystem means there is no kit, and most entry points return early on it.
 */
#include "audio/AudioManager.h"
#include "audio/AudioEffectWrapper.h"
#include "audio/AudioListener.h"
#include "audio/AudioReverbZone.h"
#include "audio/AudioSource.h"
#include "audio/AudioClip.h"
#include "audio/AudioCustomFilter.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/sound/SoundManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/CommandLine.h"
#include "files/FileAccessor.h"
#include "files/PlayerSettings.h"
#include "files/StreamedResource.h"
#include "platform/fmod/Fmod.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingInvocation.h"
#include "serialize/PersistentManager.h"
#include "playerservices/PlayerPause.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Stored form after the GlobalGameManager part: "m_Volume" (float, meta flag
// 0x800), "Rolloff Scale", "Doppler Factor" (floats), "Default Speaker Mode",
// "m_SampleRate", "m_DSPBufferSize", "m_VirtualVoiceCount",
// "m_RealVoiceCount" (ints), "m_DisableAudio" (bool), then align to 4.
QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioManager)

namespace
{
// Stands in error messages as the place of a failed call, together with the line number that the
// caller passes.
const char kManagerFile[] = "Runtime/Audio/AudioManager";


// Copies the components as they are: no axis is swapped or negated, so engine and kit must agree
// on the handedness of the coordinates.
FMOD::Vector KitVector(const Vector3f& v)
{
    FMOD::Vector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}
} // namespace

bool CheckKitResult(int result, const char* file, int line, const char* callText)
{
    // Failure is logged but changes no state here. Many callers ignore the result and carry on, so
    // a failed call costs one setting and not the whole frame; those that need an output pointer
    // test the result.
    if (result == FMOD::OK)
        return true;
    ReportError(LogModeError, line, "%s(%d) : Error executing %s (%s)", file, line, callText, FMOD::ErrorString(result));
    return false;
}

AudioManager& GetAudioManager() { return static_cast<AudioManager&>(GetManagerFromTable(kAudioManagerSlot)); }
AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerPtrFromTable(kAudioManagerSlot)); }

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

AudioManager::~AudioManager()
{
    // CloseFMOD needs a live system to release groups and sounds, so it runs before ReleaseSystem.
    // After ReleaseBeforeDelete the pointers are already null and these three calls find nothing
    // left to do.
    CloseFMOD();
    ReleaseSystem();
    DestroyScriptBufferManager();
}

ScriptBufferManager& AudioManager::GetScriptBufferManager()
{
    // Made on first use and owned by this manager. The reference holds until
    // DestroyScriptBufferManager runs, so callers should not keep it past the manager's teardown.
    if (m_ScriptBufferManager == nullptr)
        m_ScriptBufferManager = QuarnNew<ScriptBufferManager>(kMemAudio);
    return *m_ScriptBufferManager;
}

void AudioManager::LogChannelCounts() const
{
    PrintConsole("Audio: %llu channels started, %llu ended\n", (unsigned long long)m_ChannelsStarted,
                 (unsigned long long)m_ChannelsEnded);
}

void AudioManager::DestroyScriptBufferManager()
{
    if (m_ScriptBufferManager != nullptr)
        QuarnDelete(m_ScriptBufferManager, kMemAudio);
    m_ScriptBufferManager = nullptr;
}

void AudioManager::ReleaseBeforeDelete()
{
    // The list nodes are members of sources, listeners, zones and mixers, which can outlive this
    // manager. Unlinking them here keeps their nodes from pointing into a deleted list.
    m_ReverbZones.UnlinkAll();
    m_ActiveSources.UnlinkAll();
    m_Listeners.UnlinkAll();
    m_ScheduledSources.UnlinkAll();
    m_Mixers.UnlinkAll();
    CloseFMOD();
    ReleaseSystem();
    DestroyScriptBufferManager();
    Super::ReleaseBeforeDelete();
}

void AudioManager::CheckConsistency()
{
    // Zero stays allowed for the sample rate and the DSP buffer size, because InitOutputDevice
    // reads it as "keep the kit's own value". The voice counts start at 1. A stored sample rate of
    // 200000, for example, becomes 96000.
    m_Volume = ClampAudioSetting(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = ClampAudioSetting(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = ClampAudioSetting(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = ClampAudioSetting(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = ClampAudioSetting(m_SampleRate, 0, 96000);
    m_DSPBufferSize = ClampAudioSetting(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = ClampAudioSetting(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = ClampAudioSetting(m_RealVoiceCount, 1, 255);
}

void AudioManager::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // The global managers of "mainData" are read without a consistency pass:
    // the settings are brought into their ranges here, before the kit sees
    // them.
    CheckConsistency();
    if (m_DisableAudio)
        return;
    // A first load starts the kit here. InitFMOD copies the wanted settings into m_ActiveSettings,
    // so the comparison below then finds them equal and does not rebuild what was just built.
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // m_ActiveSettings keeps the speaker mode in slot 0, ahead of rate and buffer size, so the
    // second array is put into the order of the first. These five values are applied before or
    // during the kit's init; a change in any one calls for a full reset, while volume, doppler and
    // rolloff can be set on a running kit below.
    const int wanted[5] = {m_SampleRate, m_DSPBufferSize, m_DefaultSpeakerMode, m_VirtualVoiceCount, m_RealVoiceCount};
    const int active[5] = {m_ActiveSettings[1], m_ActiveSettings[2], m_ActiveSettings[0], m_ActiveSettings[3],
                           m_ActiveSettings[4]};
    if (!std::equal(wanted, wanted + 5, active))
    {
        ResetFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    // InitFMOD sets the listener volume to 1, so the stored volume has to be applied after any
    // start or reset. Only the two "UseVol" groups get it; what plays in the "IgnoreVol" groups
    // directly keeps its loudness.
    m_ListenerVolume = m_Volume;
    CheckKitResult(m_ChannelGroup_FX_UseVolume->setVolume(m_ListenerVolume), kManagerFile, __LINE__,
                   "m_ChannelGroup_FX_UseVolume->setVolume(m_ListenerVolume)");
    CheckKitResult(m_ChannelGroup_NoFX_UseVolume->setVolume(m_ListenerVolume), kManagerFile, __LINE__,
                   "m_ChannelGroup_NoFX_UseVolume->setVolume(m_ListenerVolume)");
    CheckKitResult(m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale), kManagerFile, __LINE__,
                   "m_FMODSystem->set3DSettings(m_DopplerFactor, 1, m_RolloffScale)");
}

// ---------------------------------------------------------------- kit callbacks

namespace
{
// The clock the kit's no-sound and WAV outputs follow: the frame's unscaled
// time (virtual time in a headless run, so runs repeat exactly).
double FrameRealtime(void*)
{
    if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
        return static_cast<TimeManager*>(time)->GetRealtime();
    return 0.0;
}

// Kit memory goes to the engine's allocator under the label of its kind.
MemLabelIdentifier KitMemoryLabel(FMOD::MEMORY_TYPE type)
{
    // Only the low 16 bits choose the label. They must equal one kind exactly: a value that
    // combines two kinds falls to the default label.
    switch (type & 0xFFFFu)
    {
    case FMOD::MEMORY_STREAM_FILE:
    case FMOD::MEMORY_STREAM_DECODE:
        return kMemFMODStream;
    case FMOD::MEMORY_SAMPLEDATA:
        return kMemFMODSample;
    case FMOD::MEMORY_DSP_BUFFER:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void* KitAllocate(unsigned int size, FMOD::MEMORY_TYPE type)
{
    return AllocateWithLabel(size, 16, KitMemoryLabel(type), 0, "", __LINE__);
}

void* KitReallocate(void* pointer, unsigned int size, FMOD::MEMORY_TYPE type)
{
    return ReallocateWithLabel(pointer, size, 16, KitMemoryLabel(type), 0, "", __LINE__);
}

// The label is worked out again from the type, so it matches the one used at allocation only if
// the kit passes the same type for the block.
void KitFree(void* pointer, FMOD::MEMORY_TYPE type) { FreeWithLabel(pointer, KitMemoryLabel(type)); }

// Kit files come through the virtual file system. The names are the sound
// sources of clips, read from scene files and downloaded bundles: only a
// file inside the data folder or a loaded bundle is opened, never an
// absolute path or one that climbs out with "..".
FMOD::RESULT KitFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    // On success the accessor belongs to the kit as its file handle until KitFileClose deletes it.
    // On each failing path after the allocation it is deleted here and no handle is written.
    FileAccessor* file = QuarnNew<FileAccessor>(kMemAudio);
    if (file == nullptr)
        return FMOD::ERR_MEMORY;
    StreamedResource resource;
    resource.m_Source = name != nullptr ? name : "";
    std::string path;
    if (resource.ResolveSourcePath(&path) && file->Open(path.c_str(), kFileRead, 0))
    {
        const uint64_t length = file->Length();
        // The kit takes the size as 32 bits. A file of 4 GiB or more would arrive with a truncated
        // length, so it is closed again and reported as not found.
        if (length <= 0xFFFFFFFFull)
        {
            *filesize = unsigned(length);
            *handle = file;
            return FMOD::OK;
        }
        file->Close();
    }
    QuarnDelete(file, kMemAudio);
    return FMOD::ERR_FILE_NOTFOUND;
}

FMOD::RESULT KitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_FILE_BAD;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    // The accessor is deleted even when closing fails, so the handle is dead after this call
    // whatever the result.
    const bool closed = file->Close();
    QuarnDelete(file, kMemAudio);
    return closed ? FMOD::OK : FMOD::ERR_FILE_BAD;
}

FMOD::RESULT KitFileRead(void* handle, void* buffer, unsigned int count, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(count, buffer, &read))
        return FMOD::ERR_FILE_BAD;
    *bytesRead = unsigned(read);
    // A short read still hands over its bytes. When the kit asks for 4096 and 1000 are left,
    // bytesRead is 1000 and the result is the end-of-file code, not a read error.
    return read < count ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT KitFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), kFileOriginBegin) ? FMOD::OK
                                                                                        : FMOD::ERR_FILE_BAD;
}

FMOD::RESULT KitDeviceListChanged(FMOD::System* system, FMOD::SYSTEM_CALLBACKTYPE type, void*, void*)
{
    return AudioManager::DeviceListChangedCallback(system, int(type));
}

// The master unit: counts the mixer's blocks on the host tick and passes the
// signal through.
int MasterDSPProcess(AudioEffectState* state, float* input, float* output, unsigned length, int inputChannels, int)
{
    AudioEffectHostState* host = static_cast<AudioEffectHostState*>(state->effectData);
    // The load and the store are two steps, not one atomic add, so the count holds only while no
    // other thread writes dspTick at the same moment. InitFMOD seeds the value before it creates
    // this unit.
    host->dspTick.store(host->dspTick.load(std::memory_order_relaxed) + length, std::memory_order_relaxed);
    // The length counts frames, so 1024 frames of stereo move 1024 * 2 * 4 = 8192 bytes. memmove
    // allows the two buffers to overlap, and nothing is copied when the unit works in place or has
    // no input.
    if (inputChannels > 0 && input != output)
        std::memmove(output, input, size_t(length) * size_t(inputChannels) * sizeof(float));
    return 0;
}

AudioEffectDefinition MakeMasterDSPDefinition()
{
    AudioEffectDefinition definition;
    // Zeroing first leaves the callbacks and parameter fields that are not set below empty. It
    // also ends the name, since strncpy copies at most one byte less than the array holds.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
}
} // namespace

const AudioEffectDefinition& AudioManager::GetMasterDSPDefinition()
{
    // Built on the first call and kept for the life of the program, so units may hold on to the
    // reference across kit resets.
    static const AudioEffectDefinition definition = MakeMasterDSPDefinition();
    return definition;
}

int AudioManager::DeviceListChangedCallback(FMOD::System* system, int type)
{
    if (type != FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD::OK;
    int drivers = 0;
    FMOD::RESULT result = system->getNumDrivers(&drivers);
    if (result != FMOD::OK)
        return result;
    // With no driver left there is nothing to switch to: the output stays as it is, and scripts
    // are not told of a change.
    if (drivers == 0)
        return FMOD::OK;
    result = system->setDriver(0);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr)
    {
        // Set even when setDriver failed, so that scripts hear of the change either way. Update
        // dispatches the event after the kit's update returns.
        manager->m_ConfigurationChangedPending = true;
        manager->m_DeviceWasChanged = true;
    }
    if (result != FMOD::OK)
    {
        ReportError(LogModeWarning, __LINE__,
                    "Default audio device was changed, but the audio system failed to initialize it (%s). Attempting "
                    "to reset sound system.",
                    FMOD::ErrorString(result));
        // Only a request. Rebuilding closes the system that is calling this function, so the work
        // waits for Update to see the flag.
        if (manager != nullptr)
            manager->m_ResetRequested = true;
    }
    return result;
}

// ---------------------------------------------------------------- start-up

bool AudioManager::CheckFMODResult(int result, const char* message)
{
    if (result == FMOD::OK)
        return true;
    // Unlike CheckKitResult, this keeps the text and code of the failure in the manager, where the
    // cause can still be read after InitFMOD has given up and released the system.
    m_LastErrorString = FMOD::ErrorString(result);
    m_LastErrorCode = result;
    ReportError(LogModeError, __LINE__, "%s%s", message, m_LastErrorString.c_str());
    return false;
}

void AudioManager::ReleaseSystem()
{
    // The channel groups live inside the system, so their pointers are cleared with it. Leaving
    // one set would let a later call reach a group that no longer exists.
    if (m_FMODSystem != nullptr)
        m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_ChannelGroup_FMODMaster = m_ChannelGroup_FX_IgnoreVolume = m_ChannelGroup_FX_UseVolume = nullptr;
    m_ChannelGroup_NoFX_IgnoreVolume = m_ChannelGroup_NoFX_UseVolume = nullptr;
}

bool AudioManager::InitFMOD()
{
    // Returns true only with a running kit. It is used both for the first start and after
    // CloseFMOD, when the closed system object is still there and is initialized again.
    if (m_DisableAudio)
        return false;
    const std::string debugLevel = GetFirstCommandLineArgumentValue("fmoddebuglevel");
    FMOD::Debug_SetLevel(unsigned(std::strtoul(debugLevel.c_str(), nullptr, 10)));

    if (m_FMODSystem == nullptr)
    {
        // FMOD takes its allocator only before it makes any allocation, so this comes ahead of
        // System_Create. The whole block is skipped on a reset, where the system object already
        // exists.
        FMOD::Memory_Initialize(nullptr, 0, &KitAllocate, &KitReallocate, &KitFree, FMOD::MEMORY_ALL);
        FMOD::Host_SetClock(&FrameRealtime, nullptr);
        if (!CheckFMODResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&KitFileOpen, &KitFileClose, &KitFileRead, &KitFileSeek, nullptr, nullptr, -1);
    }

    // A step that fails leaves no half-built kit behind: every later call
    // takes the path without a kit; the last error keeps the cause.
    const auto fail = [this] {
        ReleaseSystem();
        return false;
    };
    // The output device comes first because it ends with the system's init call; the steps below
    // it work on the initialized kit.
    if (!InitOutputDevice())
        return fail();
    if (!CheckFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD::TIMEUNIT_RAWBYTES),
                         "FMOD failed to initialize ... "))
        return fail();
    if (!CheckFMODResult(m_FMODSystem->setCallback(&KitDeviceListChanged), "FMOD failed to setup system callbacks ... "))
        return fail();
    // Each source's own rolloff decides how loud its channels are at a distance.
    if (!CheckFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSourceRolloffCallback),
                         "FMOD failed to setup channel callbacks ... "))
        return fail();
    if (!CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                         "FMOD failed to setup channel groups ... "))
        return fail();

    AudioEffectHostState& host = GetAudioEffectHostState();
    int rate = 0;
    // The rate is asked back from the kit, since it can differ from m_SampleRate when that is 0 or
    // was refused. The tick starts at the kit's present clock, and the master unit adds each block
    // from there.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    host.dspTick.store(GetDSPClock(), std::memory_order_relaxed);

    {
        AudioEffectWrapper master(GetMasterDSPDefinition(), false);
        FMOD::DSP* masterDSP = master.CreateInstance(m_FMODSystem, &host, nullptr);
        // A unit that could not be made goes through the same check as an invalid handle. Either
        // failure is only logged: the kit starts without the unit, and the host tick then does not
        // advance by blocks.
        CheckKitResult(masterDSP != nullptr ? m_ChannelGroup_FMODMaster->addDSP(masterDSP, nullptr)
                                            : FMOD::RESULT(FMOD::ERR_INVALID_HANDLE),
                       kManagerFile, __LINE__, "m_ChannelGroup_FMODMaster->addDSP(masterDSP, NULL)");
    }

    const char* const kGroups = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
    // NoFX_UseVol. Volume set on a "UseVol" group therefore leaves its parent alone, while effects
    // on FX_IgnoreVol also catch what plays in FX_UseVol. The chain stops at the first failing
    // call.
    if (!CheckFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kGroups) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroups) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
                         kGroups) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroups) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroups) ||
        !CheckFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroups) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroups) ||
        !CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroups))
        return fail();

    // Needs the finished group tree, because it finds its target by following the first inputs
    // down from the master group.
    RerouteDSPs();

    // Writes the wanted values over those that InitOutputDevice used. Slot 0 may hold a mode
    // lowered to suit the driver; left like that, AfterLoad would see a difference on every load
    // and reset the kit each time.
    m_ActiveSettings[0] = m_DefaultSpeakerMode;
    m_ActiveSettings[1] = m_SampleRate;
    m_ActiveSettings[2] = m_DSPBufferSize;
    m_ActiveSettings[3] = m_VirtualVoiceCount;
    m_ActiveSettings[4] = m_RealVoiceCount;
    // The kit's clock starts again with it: pauses are measured anew.
    m_AccumulatedPauseDSPClocks = 0;
    m_PauseStartDSPClock = 0;
    m_ListenerVolume = 1.0f;
    // CloseFMOD deletes the sound manager, so a reset gets a new one here.
    if (m_SoundManager == nullptr)
        m_SoundManager = QuarnNew<SoundManager>(kMemAudio);
    return true;
}

bool AudioManager::InitOutputDevice()
{
    // Chooses the output, then speaker mode, buffer size, mix format and voice count, and calls
    // init last: FMOD accepts these settings only before init. A false result makes InitFMOD
    // release the system.
    int drivers = 0;
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    if (drivers == 0 || m_DisableAudio)
        if (!CheckFMODResult(m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND),
                             "FMOD failed to initialize nosound device ... "))
            return false;

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD::SPEAKERMODE driverMode = FMOD::SPEAKERMODE_STEREO;
    FMOD::CAPS caps = 0;
    if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &caps, nullptr, &driverMode),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverCaps = caps;
    m_DriverSpeakerMode = int(driverMode);

    // From here to the end of InitFMOD, slot 0 carries the mode handed to the kit. With a stored
    // mode of 6 and a driver mode of 2, the test below puts 2 there.
    m_ActiveSettings[0] = m_DefaultSpeakerMode;
    m_ActiveSettings[1] = m_SampleRate;
    m_ActiveSettings[2] = m_DSPBufferSize;
    m_ActiveSettings[3] = m_VirtualVoiceCount;
    m_ActiveSettings[4] = m_RealVoiceCount;
    // A mode above the driver's is lowered to it; mode 7 (a stereo matrix
    // encoding) is kept whatever the driver reports.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != FMOD::SPEAKERMODE_PROLOGIC)
        m_ActiveSettings[0] = m_DriverSpeakerMode;

    FMOD::INITFLAGS flags = HasCommandLineArgument("fmodprofiler") ? FMOD::INIT_ENABLE_PROFILE : FMOD::INIT_NORMAL;

    // The category of output the kit asks the platform for, and whether other
    // applications' audio may mix in.
    uint8_t platform[8] = {};
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool overrideMusic = settings != nullptr && settings->overrideIPodMusic;
    const bool recording = settings != nullptr && settings->prepareIOSForRecording;
    // Recording wins over the music override when both are set, but byte 5 follows the override
    // alone. With only the override set, the category is 2 and byte 5 is 0; without player
    // settings they are 1 and 1.
    const uint32_t category = recording ? 4u : (overrideMusic ? 2u : 1u);
    std::memcpy(platform, &category, 4);
    platform[4] = 0;
    platform[5] = overrideMusic ? 0 : 1;

    if (m_FMODSystem->setSpeakerMode(FMOD::SPEAKERMODE(m_ActiveSettings[0])) != FMOD::OK)
    {
        ReportError(LogModeWarning, __LINE__,
                    "FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                    "stereo.");
        if (!CheckFMODResult(m_FMODSystem->setSpeakerMode(FMOD::SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }

    // Zero keeps the kit's own buffering. The setter takes length and count together, so the
    // present count is read first and passed back unchanged.
    if (m_DSPBufferSize != 0)
    {
        int bufferCount = 0;
        if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &bufferCount),
                             "FMOD failed to get DSP Buffer size ... "))
            return false;
        if (!CheckFMODResult(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), bufferCount),
                             "FMOD failed to set DSP Buffer size ... "))
            return false;
    }

    int rate = 0;
    FMOD::SOUND_FORMAT format = FMOD::SOUND_FORMAT_NONE;
    FMOD::RESAMPLER resampler = FMOD::RESAMPLER_LINEAR;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    // A rate of 0 means the kit's default. A rate the kit rejects as an invalid parameter is
    // replaced by that default as well, so an odd project setting does not stop audio from
    // starting. Format and resampler go back as they were read, because the setter replaces them
    // all at once.
    const int wantedRate = m_ActiveSettings[1] != 0 ? m_ActiveSettings[1] : rate;
    FMOD::RESULT result = m_FMODSystem->setSoftwareFormat(wantedRate, format, 0, 8, resampler);
    if (result == FMOD::ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    // The real voice count limits how many software voices are mixed at once. The virtual count
    // given to init is the number of channels that may exist, including those that are not heard.
    m_FMODSystem->setSoftwareChannels(m_RealVoiceCount);

    result = m_FMODSystem->init(m_VirtualVoiceCount, flags, platform);
    if (result == FMOD::ERR_NET_SOCKET_ERROR)
    {
        // The profiler could not open its port: start without it.
        flags = FMOD::INIT_NORMAL;
        result = m_FMODSystem->init(m_VirtualVoiceCount, flags, platform);
    }
    // Last resort: the no-sound output lets the rest of the engine run with a working kit on a
    // machine whose device cannot be opened. Only if that fails too does start-up give up.
    if (result != FMOD::OK)
    {
        ReportError(LogModeError, __LINE__,
                    "FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
        if (!CheckFMODResult(m_FMODSystem->init(m_VirtualVoiceCount, flags, platform), "FMOD failed to initialize ... "))
            return false;
    }
    // Taken from the flags of the last attempt, so it is false when the profiler was asked for but
    // its port could not be opened.
    m_ProfilerEnabled = (flags & FMOD::INIT_ENABLE_PROFILE) != 0;
    return true;
}

// Moves the kit's reverb units from beside the master group to a point below it, so that their
// output passes through the master's chain. The target is found by position, as the first input of
// the first input of the master's head unit, so it depends on how InitFMOD has built the graph.
void AudioManager::RerouteDSPs()
{
    if (m_FMODSystem == nullptr)
        return;
    CheckKitResult(m_FMODSystem->update(), kManagerFile, __LINE__, "m_FMODSystem->update()");
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    if (!CheckKitResult(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster), kManagerFile, __LINE__,
                        "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)") ||
        dspMaster == nullptr)
        return;
    CheckKitResult(dspMaster->getOutput(0, &dspMasterParent, nullptr), kManagerFile, __LINE__,
                   "dspMaster->getOutput(0, &dspMasterParent, NULL)");
    CheckKitResult(dspMaster->getInput(0, &dspTarget, nullptr), kManagerFile, __LINE__,
                   "dspMaster->getInput(0, &dspTarget, NULL)");
    if (dspTarget != nullptr)
        CheckKitResult(dspTarget->getInput(0, &dspTarget, nullptr), kManagerFile, __LINE__,
                       "dspTarget->getInput(0, &dspTarget, NULL)");
    if (dspMasterParent == nullptr)
        return;
    int numInputs = 0;
    CheckKitResult(dspMasterParent->getNumInputs(&numInputs), kManagerFile, __LINE__,
                   "dspMasterParent->getNumInputs(&numInputs)");
    // From the last input down: moving an input away shifts only the inputs
    // after it, which have been looked at already.
    for (int n = numInputs - 1; n >= 0; --n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        if (!CheckKitResult(dspMasterParent->getInput(n, &dspToBeRerouted, nullptr), kManagerFile, __LINE__,
                            "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)") ||
            dspToBeRerouted == nullptr)
            continue;
        // FMOD writes a unit's name into a buffer of 32 characters, so this size must not shrink.
        char namebuf[32] = {};
        if (!CheckKitResult(dspToBeRerouted->getInfo(namebuf, nullptr, nullptr, nullptr, nullptr), kManagerFile,
                            __LINE__, "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)"))
            continue;
        // Eleven bytes cover the ten letters and the closing zero, which makes this an exact
        // match: a name that merely begins with "SFX Reverb" is passed over.
        if (std::memcmp(namebuf, "SFX Reverb", 11) != 0)
            continue;
        // Cuts the outputs and keeps the inputs, so what feeds the reverb stays connected while
        // the unit changes its place.
        CheckKitResult(dspToBeRerouted->disconnectAll(false, true), kManagerFile, __LINE__,
                       "dspToBeRerouted->disconnectAll(false, true)");
        if (dspTarget != nullptr)
            CheckKitResult(dspTarget->addInput(dspToBeRerouted, nullptr), kManagerFile, __LINE__,
                           "dspTarget->addInput(dspToBeRerouted, NULL)");
    }
}

// ---------------------------------------------------------------- close and reset

void AudioManager::CloseFMOD()
{
    // The system object survives this call; only ReleaseSystem sets the pointer to null. Listeners
    // and reverb zones also stay in their lists, because ResetFMOD walks both to rebuild them.
    if (m_FMODSystem == nullptr)
        return;
    // The script filters keep their bypass flags for the kit that follows.
    std::vector<Object*> behaviours;
    // Has to come before any source or filter gives up its units, since the bypass flag can be
    // read only from a unit that still exists.
    CollectObjectsOfClassVector(ClassID::MonoBehaviour, &behaviours, false);
    for (Object* object : behaviours)
    {
        FMOD::DSP* dsp = static_cast<MonoBehaviour*>(object)->GetAudioCustomFilterDSP();
        if (dsp == nullptr)
            continue;
        void* userData = nullptr;
        if (!CheckKitResult(dsp->getUserData(&userData), kManagerFile, __LINE__,
                            "dsp->getUserData((void**)&customFilter)") ||
            userData == nullptr)
            continue;
        CheckKitResult(dsp->getBypass(&static_cast<AudioCustomFilter*>(userData)->m_SavedBypassState), kManagerFile,
                       __LINE__, "dsp->getBypass(&customFilter->m_SavedBypassState)");
    }
    // Every source and mixer gives up its channels, groups and units before
    // the kit goes.
    std::vector<Object*> sources;
    CollectObjectsOfClassVector(ClassID::AudioSource, &sources, false);
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->ReleaseChannelGroups();
    for (ListNode<AudioMixer>* node = m_Mixers.Begin(); node != m_Mixers.End();)
    {
        ListNode<AudioMixer>* next = node->GetNext();
        node->GetOwner()->ReleaseKitObjects();
        node = next;
    }
    // Filter units that no source released (those of listeners and of
    // objects without a source) go with the kit too.
    for (Object* object : behaviours)
        if (AudioCustomFilter* filter = static_cast<MonoBehaviour*>(object)->GetAudioCustomFilter())
            filter->Cleanup();
    FMOD::ChannelGroup** groups[4] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                      &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            CheckKitResult((*group)->release(), kManagerFile, __LINE__, "channelGroup->release()");
        *group = nullptr;
    }
    // The master group belongs to the system and is not released, only forgotten. InitFMOD fetches
    // it again.
    m_ChannelGroup_FMODMaster = nullptr;
    m_ActiveSources.UnlinkAll();
    m_ScheduledSources.UnlinkAll();
    // Clips let go of their sounds, then the sound manager frees them all
    // (it still answers GetSoundManagerPtr while it does).
    std::vector<Object*> clips;
    CollectObjectsOfClassVector(ClassID::AudioClip, &clips, false);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->m_Sound.Release();
    if (m_SoundManager != nullptr)
    {
        QuarnDelete(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    // Comes last because the releases above are calls into the running kit.
    CheckKitResult(m_FMODSystem->close(), kManagerFile, __LINE__, "m_FMODSystem->close()");
}

// Rebuilds the kit under a live scene. A failed InitFMOD leaves m_FMODSystem null, so a caller
// that goes on to use the kit must test it again, as AfterLoad does.
void AudioManager::ResetFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    // Clips are read again from their files; a clip made at run time has no
    // file to read and keeps what it has.
    std::vector<Object*> clips;
    CollectObjectsOfClassVector(ClassID::AudioClip, &clips, false);
    if (PersistentManager* persistent = GetPersistentManager())
        for (Object* clip : clips)
        {
            // Leaves the list of modified clips before the reload, so the clip is not still queued
            // there for its state from before the reset.
            static_cast<AudioClip*>(clip)->m_ModifiedClipNode.RemoveFromList();
            if (clip->IsPersistent())
                persistent->ReloadFromDisk(clip);
        }
    std::vector<Object*> sources;
    CollectObjectsOfClassVector(ClassID::AudioSource, &sources, false);
    // CloseFMOD took the sources' channel groups and emptied the active and scheduled lists.
    // Sources come before listeners because ApplyFilters leaves alone the script filters that a
    // source on the same object has taken.
    for (Object* source : sources)
        source->AfterLoad(0);
    for (ListNode<AudioListener>* node = m_Listeners.Begin(); node != m_Listeners.End(); node = node->GetNext())
        node->GetOwner()->ApplyFilters();
    // Each script filter gets a unit again, with the bypass flag it had.
    std::vector<Object*> behaviours;
    CollectObjectsOfClassVector(ClassID::MonoBehaviour, &behaviours, false);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        FMOD::DSP* dsp = behaviour->GetOrCreateAudioCustomFilter();
        if (dsp == nullptr)
            continue;
        void* userData = nullptr;
        // A fallback for a filter whose user data cannot be read: a disabled behaviour is
        // bypassed. Normally the flag that CloseFMOD saved replaces it, so a filter bypassed by
        // script while enabled stays bypassed.
        bool bypass = !behaviour->GetEnabled();
        if (CheckKitResult(dsp->getUserData(&userData), kManagerFile, __LINE__,
                           "dsp->getUserData((void**)&customFilter)") &&
            userData != nullptr)
            bypass = static_cast<AudioCustomFilter*>(userData)->m_SavedBypassState;
        CheckKitResult(dsp->setBypass(bypass), kManagerFile, __LINE__, "dsp->setBypass(bypass)");
        if (userData != nullptr)
            static_cast<AudioCustomFilter*>(userData)->SetBehaviourActive(!bypass);
    }
    for (ListNode<AudioReverbZone>* node = m_ReverbZones.Begin(); node != m_ReverbZones.End();)
    {
        ListNode<AudioReverbZone>* next = node->GetNext();
        node->GetOwner()->RecreateReverb();
        node = next;
    }
    // A reset counts as a configuration change even when no device changed. The device flag is
    // left alone, so scripts get true only if the device callback had set it.
    m_ConfigurationChangedPending = true;
    DispatchOnAudioConfigurationChanged();
}

void AudioManager::DispatchOnAudioConfigurationChanged()
{
    if (!m_ConfigurationChangedPending)
        return;
    // Both flags are cleared before the script runs. A handler that causes another reset then
    // raises a fresh event, and the dispatch at the end of Update finds nothing pending after a
    // reset has already sent one.
    m_ConfigurationChangedPending = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // A handler can change the settings, which resets the kit and arrives here again. Starting
    // from depth 0, the first call and one nested call run the script; the next level sees 2 and
    // only logs. The increment happens on both branches, so the single decrement at the end
    // balances it.
    if (m_ConfigurationChangedDepth++ < 2)
    {
        ScriptingInvocation invocation("QuarnEngine.dll", "QuarnEngine", "AudioSettings",
                                       "InvokeOnAudioConfigurationChanged");
        // When the scripting side has no such method, the event is dropped without a message; the
        // flags are cleared already.
        if (!invocation.method.IsNull())
        {
            invocation.object = GetCachedScriptingObject();
            invocation.arguments.AddBoolean(deviceWasChanged);
            // An exception of a handler is caught here and dropped.
            invocation.logsException = false;
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    else
        ReportError(LogModeError, __LINE__,
                    "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationChangedDepth;
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    uint32_t high = 0, low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return (uint64_t(high) << 32) | low;
}

int AudioManager::GetSampleRate() const
{
    int rate = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Gives 0 without a kit or when the query leaves the rate unset, so a caller must not divide
    // by it unchecked.
    return rate;
}

void AudioManager::SetListenerPause(bool pause)
{
    // Listener pause and player pause are separate flags, and sound runs only while both are off.
    // A call that changes nothing returns early and spares the walk over all active sources.
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseAccounting();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    m_PlayerPause = pause;
    UpdatePauseAccounting();
}

void AudioManager::UpdatePauseAccounting()
{
    if (m_FMODSystem == nullptr)
        return;
    // Measures overlapping pauses as one. If the listener pauses at clock 48000, the player at
    // 60000, the listener resumes at 72000 and the player at 96000, the start stays 48000 and
    // 48000 ticks are added once, at the last resume.
    const uint64_t now = GetDSPClock();
    if (m_ListenerPause || m_PlayerPause)
    {
        if (m_PauseStartDSPClock == 0)
            m_PauseStartDSPClock = now;
    }
    else if (m_PauseStartDSPClock != 0)
    {
        m_AccumulatedPauseDSPClocks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
    }
    // Each active source is told even when the other flag already held the pause, since a source
    // may treat the two kinds differently.
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->UpdatePauseState();
        node = next;
    }
}

void AudioManager::SetListenerVolume(float volume)
{
    if (m_FMODSystem != nullptr)
    {
        CheckKitResult(m_ChannelGroup_FX_UseVolume->setVolume(volume), kManagerFile, __LINE__,
                       "m_ChannelGroup_FX_UseVolume->setVolume(volume)");
        CheckKitResult(m_ChannelGroup_NoFX_UseVolume->setVolume(volume), kManagerFile, __LINE__,
                       "m_ChannelGroup_NoFX_UseVolume->setVolume(volume)");
    }
    // Kept even without a kit, so the getter agrees with the last request. m_Volume, the stored
    // project value, is not touched, and AfterLoad returns to it.
    m_ListenerVolume = volume;
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                         const Vector3f& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    // The kit expects forward before up, while this method takes up before forward; the order in
    // the call below is deliberate. Listener 0 is the only one used.
    const FMOD::Vector p = KitVector(position), v = KitVector(velocity), f = KitVector(forward), u = KitVector(up);
    CheckKitResult(m_FMODSystem->set3DListenerAttributes(0, &p, &v, &f, &u), kManagerFile, __LINE__,
                   "m_FMODSystem->set3DListenerAttributes(0, &pos, &vel, &forward, &up)");
}

void AudioManager::AddListener(AudioListener& listener) { m_Listeners.PushBack(listener.m_ListenerNode); }
void AudioManager::RemoveListener(AudioListener& listener) { listener.m_ListenerNode.RemoveFromList(); }

AudioListener* AudioManager::GetAudioListener()
{
    if (m_Listeners.IsEmpty())
        return nullptr;
    // The newest listener wins: AddListener appends, so the last node is the one that joined most
    // recently. When it leaves, the one before it takes over.
    return m_Listeners.End()->GetPrev()->GetOwner();
}

void AudioManager::ScheduleSource(AudioSource& source, double delay)
{
    // Scheduling again replaces the earlier request: the source moves to the end of the list with
    // the new delay, and does not stand in it twice.
    source.m_ScheduledNode.RemoveFromList();
    source.m_PendingDelay = delay;
    m_ScheduledSources.PushBack(source.m_ScheduledNode);
}

void AudioManager::AddActiveSource(AudioSource& source) { m_ActiveSources.PushBack(source.m_ActiveNode); }

void AudioManager::RemoveSource(AudioSource& source)
{
    // A source can wait in one list and play from the other at the same time, so both nodes are
    // taken out.
    source.m_ScheduledNode.RemoveFromList();
    source.m_ActiveNode.RemoveFromList();
}

void AudioManager::UnscheduleSource(AudioSource& source) { source.m_ScheduledNode.RemoveFromList(); }

bool AudioManager::IsSourceActive(const AudioSource& source) const { return source.m_ActiveNode.IsInList(); }
bool AudioManager::IsSourceScheduled(const AudioSource& source) const { return source.m_ScheduledNode.IsInList(); }

void AudioManager::AddMixer(AudioMixer& mixer)
{
    // Adding a mixer twice keeps its first place in the list, so the update order of mixers does
    // not change.
    if (!mixer.m_MixerNode.IsInList())
        m_Mixers.PushBack(mixer.m_MixerNode);
}
void AudioManager::RemoveMixer(AudioMixer& mixer) { mixer.m_MixerNode.RemoveFromList(); }

void AudioManager::ReapplySourceRouting()
{
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        // Sources are routed before mixers, and the next node is read ahead because routing may
        // take the current one out of its list.
        node->GetOwner()->ApplyGroupRouting();
        node = next;
    }
    for (ListNode<AudioMixer>* node = m_Mixers.Begin(); node != m_Mixers.End();)
    {
        ListNode<AudioMixer>* next = node->GetNext();
        node->GetOwner()->ApplyRouting();
        node = next;
    }
}

int AudioManager::GetVelocityUpdateMode(const Quarn::GameObject* gameObject)
{
    // Answers with 1 for the fixed step or 2 for the frame, and not with 0, which a listener uses
    // for "not yet known".
    if (gameObject == nullptr)
        return 2;
    // Looks at the object and all its ancestors, since a child of a moving body moves with it. A
    // listener on a camera under a car with a Rigidbody gets 1, although the camera has no body
    // itself.
    for (Transform* transform = gameObject->GetTransformPtr(); transform != nullptr; transform = transform->GetParent())
    {
        const Quarn::GameObject* owner = transform->GetGameObjectPtr();
        if (owner != nullptr && owner->QueryComponentExactClass(ClassID::Rigidbody) != nullptr)
            return 1;
    }
    return 2;
}

void AudioManager::ProcessScheduledSources()
{
    // Read once for the whole pass, so that sources scheduled with the same relative delay in one
    // frame start on the same sample.
    const uint64_t now = GetDSPClock();
    for (ListNode<AudioSource>* node = m_ScheduledSources.Begin(); node != m_ScheduledSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        AudioSource& source = *node->GetOwner();
        const double delay = source.m_PendingDelay;
        SoundChannelInstance* channel = source.GetChannel().GetInstance();
        // A delay of 0 means start without a set time. A source without a channel skips the delay
        // too, but still becomes active below.
        if (delay != 0.0 && channel != nullptr)
        {
            const double rate = double(GetSampleRate());
            // A positive delay is a point on a clock that leaves out pauses; a negative one counts
            // from now. At 48000 Hz with 24000 paused ticks, 2.5 gives 120000 + 24000 = 144000.
            // With the clock at 100000, -0.5 gives 24000 + 100000 = 124000.
            const uint64_t start = delay > 0.0 ? uint64_t(delay * rate) + m_AccumulatedPauseDSPClocks
                                               : uint64_t(-delay * rate) + now;
            // The record sends it now, or buffers it until its kit channel
            // exists (a failure is logged there).
            channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, uint32_t(start >> 32), uint32_t(start));
            source.m_HasStartDelay = true;
        }
        m_ActiveSources.PushBack(source.m_ActiveNode);
        // Runs after the source has joined the active list, so one that starts during a pause
        // takes on the paused state at once.
        source.UpdatePauseState();
        node = next;
    }
    // Active and scheduled lists use separate nodes of the source, which is why all of them can
    // leave this list in one step after the walk.
    m_ScheduledSources.UnlinkAll();
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    Object* time = GetManagerPtrFromTable(kTimeManagerSlot);
    // Without a time manager the mixers get a step of 0 and so do not advance.
    const float deltaTime = time != nullptr ? static_cast<TimeManager*>(time)->GetDeltaTime() : 0.0f;
    // Each walk reads the next node first: an update may leave its list.
    for (ListNode<AudioMixer>* node = m_Mixers.Begin(); node != m_Mixers.End();)
    {
        ListNode<AudioMixer>* next = node->GetNext();
        node->GetOwner()->Update(deltaTime);
        node = next;
    }
    // Comes before the walk over the active sources, so a source scheduled since the last frame
    // gets its first Update in this one.
    ProcessScheduledSources();
    for (ListNode<AudioListener>* node = m_Listeners.Begin(); node != m_Listeners.End();)
    {
        ListNode<AudioListener>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
    for (ListNode<AudioReverbZone>* node = m_ReverbZones.Begin(); node != m_ReverbZones.End();)
    {
        ListNode<AudioReverbZone>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
    AudioEffectHostState& host = GetAudioEffectHostState();
    host.sampleRate.store(uint32_t(GetSampleRate()), std::memory_order_relaxed);
    // Keeps the other host bits and rewrites only these two. The paused bit follows the player's
    // pause, not the listener's.
    uint32_t flags = host.flags.load(std::memory_order_relaxed) | kAudioEffectHostFlagUpdated;
    flags = GetPlayerPause() != 0 ? (flags | kAudioEffectHostFlagPaused) : (flags & ~uint32_t(kAudioEffectHostFlagPaused));
    host.flags.store(flags, std::memory_order_relaxed);
    // The kit's output plays the time that passed on the frame clock, then
    // the kit reports device changes and the channels that ended.
    CheckKitResult(m_FMODSystem->update(), kManagerFile, __LINE__, "m_FMODSystem->update()");
    // The sound layer's frame: positions retried, loads polled, waiting
    // channels started, disposed sounds freed.
    if (m_SoundManager != nullptr)
        m_SoundManager->Update();
    // Waits until the kit and the sound manager have finished their frame, because the reset
    // deletes that sound manager and makes a new one. The flag is cleared first, so a request made
    // during the reset is kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetFMOD();
    }
    DispatchOnAudioConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // Gives listeners and sources the fixed step as well as the frame. A listener that moves with
    // a rigid body updates its position and velocity here, in time with the physics.
    for (ListNode<AudioListener>* node = m_Listeners.Begin(); node != m_Listeners.End();)
    {
        ListNode<AudioListener>* next = node->GetNext();
        node->GetOwner()->FixedUpdate();
        node = next;
    }
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->FixedUpdate();
        node = next;
    }
}

// Approximates 1 - (1 - a)^(1/b): the share to move per step so that b steps together cover a. For
// a = 0.75 and b = 2, log2 of 0.25 is -2, half of it is -1, and the result is 0.5; two such steps
// leave a quarter. It is meaningful for a from 0 to 1.
float AudioSmoothingFactor(float a, float b)
{
    // Written as a negated test so that NaN, like zero or a negative b, jumps the whole way at
    // once and does not reach the division.
    if (!(b > 0.0f))
        return 1.0f;
    // log2 of x from its exponent and a cubic in its mantissa.
    const float x = 1.0f - a;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const float exponent = float(int((bits >> 23) & 0xFF) - 127);
    // Puts the mantissa under the exponent of 1.0, which gives a number from 1 up to 2; taking 1
    // off leaves the fraction for the cubic. The cubic's coefficients add up to 1, so the curve
    // meets the next exponent without a jump.
    const uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, 4);
    m -= 1.0f;
    const float log2x = exponent + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
    float y = log2x / b;
    // Keeps the exponent field below from going negative. At -127 the field is 0, the power is
    // exactly 0 and the result is 1, which is also what a = 1 with b = 1 gives.
    if (y < -127.0f)
        y = -127.0f;
    // 2^y from 2^floor(y) and a quadratic in the fraction.
    const float whole = std::floor(y);
    const float fraction = y - whole;
    const uint32_t powerBits = uint32_t(int(whole) + 127) << 23;
    float power;
    std::memcpy(&power, &powerBits, 4);
    return 1.0f - power * (1.0f + 0.6822701f * fraction + 0.31772992f * fraction * fraction);
}
