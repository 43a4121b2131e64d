/*
 * Feeds arbitrary bytes through scene loading with audio, mixer and text classes present, and
 * writes a valid scene of those classes as input. A run points the data folder at a prepared sound
 * file, puts an audio manager in its slot, loads the objects, calls into each according to its
 * class, steps three mixing frames and then destroys everything. The sound file is made once per
 * process and shared by later runs, while the manager is new each time. The scene writer names the
 * same sound file, so its clip resolves to real data when loaded.
 */
#include "AudioTextFuzzEntry.h"
#include "platform/fmod/FmodTesting.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "audio/AudioClip.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "audio/mixer/AudioMixer.h"
#include "platform/fmod/Fmod.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/ManagerContext.h"
#include "text/Font.h"
#include "text/TextMesh.h"
#include "audio/sound/SoundManager.h"
#include "files/LocalFileSystem.h"
#include "platform/fmod/FmodSoundBank.h"
#include "tools/make-data/ToneWav.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
// The sound data the fuzzed clips' resources point into: a tone as a WAV
// file, then our container with two sub-sounds, in "sharedassets0.resource"
// of a data folder of the process.
const char kFuzzSoundResource[] = "sharedassets0.resource";

// Used both to fill the resource file and to size the clip in the written scene, so the two
// lengths agree.
std::vector<uint8_t> FuzzToneWav() { return MakeToneWav(8000, 800); }

// Sub-sound 0 is mono at 8000 Hz and sub-sound 1 stereo at 16000 Hz. With 400 frames of two-byte
// samples they take 800 and 1600 bytes.
std::vector<uint8_t> FuzzSoundBank()
{
    std::vector<FMOD::SoundBankPart> parts(2);
    for (int i = 0; i < 2; ++i)
    {
        parts[size_t(i)].entry.format = FMOD::SOUND_FORMAT_PCM16;
        parts[size_t(i)].entry.channels = 1 + i;
        parts[size_t(i)].entry.frequency = 8000 * (i + 1);
        parts[size_t(i)].entry.frames = 400;
        parts[size_t(i)].bytes.assign(size_t(400) * 2 * size_t(1 + i), uint8_t(i));
    }
    return FMOD::WriteSoundBank(parts);
}

// Empty until the folder exists, so it also tells whether the sound file was already prepared.
std::string g_FuzzDataFolder;

void RemoveFuzzDataFolder()
{
    // The error code overload keeps a failed removal from throwing while the process exits.
    std::error_code ec;
    if (!g_FuzzDataFolder.empty())
        std::filesystem::remove_all(g_FuzzDataFolder, ec);
}

// The first successful call creates the folder and registers its removal; later calls only set the
// data folder again. If no folder can be made the name stays empty, so the next call tries again.
void PrepareFuzzSoundData()
{
    if (g_FuzzDataFolder.empty())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarn-fuzz-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so afterwards the pattern holds the real
        // folder name.
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        g_FuzzDataFolder = pattern;
        std::vector<uint8_t> bytes = FuzzToneWav();
        const std::vector<uint8_t> bank = FuzzSoundBank();
        // The WAV starts at offset 0 and the bank directly after it, at an offset equal to the
        // WAV's size.
        bytes.insert(bytes.end(), bank.begin(), bank.end());
        // The stream closes at the end of this block, so the bytes are flushed before the data
        // folder is set.
        std::ofstream out(std::filesystem::path(g_FuzzDataFolder) / kFuzzSoundResource, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::atexit(&RemoveFuzzDataFolder);
    }
    SetDataFolder(g_FuzzDataFolder);
}
} // namespace

int AudioTextFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    AudioTextFuzzRun(data, size);
    return 0;
}

// Expects SceneFuzzInitialize to have run, as AudioTextFuzzOne ensures. It leaves the manager slot
// empty on return.
void AudioTextFuzzRun(const uint8_t* data, size_t size)
{
    // Loaded clips open their resources through the sound manager, from the
    // data folder's sound file.
    PrepareFuzzSoundData();
    // Stored mixers and their groups are read too.
    RegisterAudioMixerClasses();
    // The manager has to be in its slot before the objects load and awake.
    AudioManager* manager = static_cast<AudioManager*>(Make(ClassID::AudioManager));
    SetManagerInTable(kAudioManagerSlot, manager);
    manager->AfterLoad(0);

    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    // Being volatile, the sum keeps the compiler from dropping the results gathered below.
    volatile uint32_t sum = 0;
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object == nullptr)
            continue;
        if (object->GetClassID() == ClassID::AudioClip)
        {
            AudioClip* clip = static_cast<AudioClip*>(object);
            sum = sum + clip->GetSampleCount() + uint32_t(clip->GetLoadState());
            // A channel is requested only after a successful load. The sound is then created again
            // after the unload, which takes the clip through a second creation.
            if (clip->LoadAudioData())
                clip->CreateChannel(true, 0);
            clip->UnloadAudioData();
            clip->CreateSound();
            sum = sum + clip->m_Sound.GetLengthPCM();
        }
        else if (object->GetClassID() == ClassID::AudioSource)
        {
            AudioSource* source = static_cast<AudioSource*>(object);
            source->CheckConsistency();
            source->Play(0.0);
            source->Play(-0.25);
            source->SetPitch(source->GetPitch());
            if (AudioClip* clip = source->GetClip())
                source->PlayOneShot(*clip, 0.5f);
            source->SetTimeSeconds(0.5f);
            sum = sum + source->GetTimeSamples() + (source->IsPlaying() ? 1u : 0u);
        }
        else if (object->GetClassID() == ClassID::AudioMixer)
        {
            AudioMixer* mixer = static_cast<AudioMixer*>(object);
            mixer->UpdateRouting();
            mixer->TransitionToSnapshot(1, 0.05f);
            const int snapshots[2] = {0, 1};
            const float weights[2] = {0.25f, 0.75f};
            // Only 0.02 of the 0.05 seconds have passed here, so the weighted transition begins
            // while the first is still under way.
            mixer->Update(0.02f);
            mixer->TransitionToSnapshots(snapshots, weights, 2, 0.05f);
            mixer->Update(0.02f);
            mixer->ApplyMuteSolo();
            mixer->WakeChain();
            sum = sum + (mixer->GetRuntime() != nullptr ? 1u : 0u);
        }
        else if (object->GetClassID() == ClassID::AudioMixerGroup)
        {
            AudioMixerGroup* group = static_cast<AudioMixerGroup*>(object);
            if (AudioMixer* mixer = group->GetAudioMixer())
                sum = sum + (mixer->GetGroupChannelGroup(group->m_GUID) != nullptr ? 1u : 0u);
        }
        else if (object->GetClassID() == ClassID::TextMesh)
        {
            TextMesh* text = static_cast<TextMesh*>(object);
            text->SetUpRenderer();
            // The added character guarantees that the new text differs from the stored one.
            text->SetText(text->GetText() + "!");
            sum = sum + (text->GetFont() != nullptr ? 1u : 0u);
        }
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->ProcessScheduledSources();
        if (FMOD::System* system = manager->GetFMODSystem())
        {
            int rate = 0;
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            // Half a second of samples per frame: at a rate of 48000 this pumps 24000, and the
            // three frames together cover 1.5 seconds.
            FMOD::Testing::Pump(system, unsigned(rate / 2), nullptr);
            system->update();
        }
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
    // The objects go first, while the manager is still reachable through its slot. The slot is
    // cleared before the manager is destroyed, so the table never holds a dangling pointer.
    SceneFuzzMessageAndDestroy(instanceIDs);
    SetManagerInTable(kAudioManagerSlot, nullptr);
    DestroySingleObject(manager);
}

std::vector<uint8_t> AudioTextWriteScene(bool bigEndian, bool typeTrees)
{
    RegisterAudioMixerClasses();
    SceneFuzzObjects objects;
    auto make = [&](int classID) { return objects.Make(classID); };

    AudioClip* clip = static_cast<AudioClip*>(make(ClassID::AudioClip));
    clip->SetName("carve");
    clip->m_Length = 1.5f;
    clip->m_Frequency = 44100;
    clip->m_Channels = 2;
    clip->m_Resource.m_Source = kFuzzSoundResource;
    // This is the length of the WAV alone, not of the whole file, which continues with the bank.
    clip->m_Resource.m_Size = FuzzToneWav().size();

    Quarn::GameObject* skier = objects.MakeGameObject("Skier");
    AudioSource* source = static_cast<AudioSource*>(make(ClassID::AudioSource));
    source->ResetToDefaults();
    source->SetClip(PPtr<AudioClip>(clip));
    source->SetLoop(true);
    source->GetCustomRolloffCurve().AddKey(Keyframe(0.5f, 0.5f));
    skier->AppendComponent(*source);

    // The source plays into the "Skis" group of a mixer whose master ducks
    // nothing and whose second snapshot lowers the group by 6 dB.
    AudioMixer* mixer = static_cast<AudioMixer*>(make(ClassID::AudioMixer));
    mixer->SetName("Slope");
    AudioMixerConstant& constant = mixer->m_StoredConstant;
    // The three parameters are the master's volume at index 0, the volume of "Skis" at 1 and the
    // effect's wet level at 2. Each snapshot needs one value for each, in that order.
    constant.parameterCount = 3;
    constant.groups.resize(2);
    constant.groups[0].volumeIndex = 0;
    constant.groups[1].parentIndex = 0;
    constant.groups[1].volumeIndex = 1;
    constant.groupGUIDs.resize(2);
    constant.groupGUIDs[0].words[0] = 0x5107E000u;
    constant.groupGUIDs[1].words[0] = 0x5107E001u;
    // Names lie back to back, each with its own terminator, 12 characters here. The terminators
    // are added as single characters because appending a literal stops at its null.
    constant.groupNames = std::string("Master") + '\0' + "Skis" + '\0';
    constant.effects.resize(1);
    constant.effects[0].kind = kMixerEffectReceive;
    constant.effects[0].groupIndex = 0;
    constant.effects[0].wetLevelIndex = 2;
    constant.sideChainBufferCount = 1;
    constant.snapshots.resize(2);
    constant.snapshots[0].values = {0.0f, 0.0f, 0.0f};
    constant.snapshots[1].values = {0.0f, -6.0f, 0.0f};
    constant.snapshots[1].overrides = {{1, kMixerTransitionSmoothStep}};
    constant.exposedParameters = {1};
    mixer->m_SuspendThreshold = -60.0f;
    mixer->m_EnableSuspend = true;
    mixer->m_StartSnapshot = 0;
    AudioMixerGroup* group = static_cast<AudioMixerGroup*>(make(ClassID::AudioMixerGroup));
    group->SetName("Skis");
    group->m_AudioMixer = PPtr<Object>(mixer);
    // The identifier must equal the one in the mixer's constant, since a run looks up the group's
    // channel group by it.
    group->m_GUID = constant.groupGUIDs[1];
    source->SetOutputMixerGroup(group);

    AudioListener* listener = static_cast<AudioListener*>(make(ClassID::AudioListener));
    skier->AppendComponent(*listener);

    Font* font = static_cast<Font*>(make(ClassID::Font));
    Quarn::GameObject* label = objects.MakeGameObject("Label");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(make(ClassID::MeshRenderer));
    renderer->SetMaterialCount(1);
    label->AppendComponent(*renderer);
    TextMesh* text = static_cast<TextMesh*>(make(ClassID::TextMesh));
    text->m_Text = "1:02.50";
    text->m_Font = PPtr<Font>(font);
    text->m_Anchor = 4;
    label->AppendComponent(*text);

    skier->SetActive(true);
    label->SetActive(true);
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}
